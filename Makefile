# The two commands of the README: `make run` to play, `make test` to test.
# `make` alone builds build/korvante.

BUILD      := build
ASAN_BUILD := build-asan
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS       := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps run test test-fast format bench fuzz clean

all: $(BUILD)/build.ninja-or-make
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja-or-make:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	@bash scripts/install-deps.sh

# Plays in play/, a game directory seeded from data/KEEP the first time.
run: deps all
	@test -d play || { mkdir -p play && cp -R data/KEEP play/KEEP; }
	cd play && ../$(BUILD)/korvante

# Every test, in a normal build and in a build under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: deps all
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKORVANTE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

# Only the normal build's tests, for a quick round while working.
test-fast: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# What the program costs: benchmarks, then the probe in a pseudo-terminal, with
# the medians against their goals (see "Measuring cost" in the README). Not run by CI.
bench: deps
	BUILD=$(BUILD) bash bench/run.sh

# Every fuzz target for FUZZ_SECONDS seconds each, after its saved crashers
# (see fuzz/run.sh).
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
