# The two commands of the README: `make run` to play, `make test` to test.
# `make` alone builds build/korvante. Each target installs only the packages its
# job needs (scripts/install-deps.sh) and builds only what it uses.

BUILD         := build
ASAN_BUILD    := build-asan
RELEASE_BUILD := build-release
INSTALL_BUILD := build-install
PACKAGED_BUILD := build-packaged
PREFIX        ?= /usr/local
GENERATOR     := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS          := $(shell nproc 2>/dev/null || echo 2)

# Our builds treat warnings as errors; build/ links the program statically for
# its faster start and smaller footprint.
BUILD_OPTIONS := $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTE_WERROR=ON -DKORVANTE_STATIC=ON

# $(call configure,dir,options,switch): configures dir the first time with the
# options, the tests and benchmarks off and the switch (if any) on; after that
# only turns the switch on when it is still off. A switch once on stays on.
define configure
	@if [ ! -f $(1)/CMakeCache.txt ]; then \
	    cmake -S . -B $(1) $(2) -DBUILD_TESTING=OFF $(if $(3),-D$(3)=ON); \
	elif [ -n "$(3)" ] && ! grep -qx '$(3):BOOL=ON' $(1)/CMakeCache.txt; then \
	    cmake -S . -B $(1) -D$(3)=ON; \
	fi
endef

.PHONY: all run test test-fast bench fuzz package install uninstall format clean

all:
	@bash scripts/install-deps.sh play
	$(call configure,$(BUILD),$(BUILD_OPTIONS))
	cmake --build $(BUILD) -j $(JOBS) --target korvante

# Plays in play/, a game directory seeded from data/KEEP the first time.
run: all
	@test -d play || { mkdir -p play && cp -R data/KEEP play/KEEP; }
	cd play && ../$(BUILD)/korvante

# Every test, in a normal build and in a build under AddressSanitizer and
# UndefinedBehaviorSanitizer (which leaves out the end-to-end tests in tmux).
test:
	@bash scripts/install-deps.sh test
	$(call configure,$(BUILD),$(BUILD_OPTIONS),BUILD_TESTING)
	$(call configure,$(ASAN_BUILD),$(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKORVANTE_WERROR=ON -DKORVANTE_SANITIZE=ON,BUILD_TESTING)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE 'e2e|compile'

# Only the normal build's tests, for a quick round while working.
test-fast:
	@bash scripts/install-deps.sh test
	$(call configure,$(BUILD),$(BUILD_OPTIONS),BUILD_TESTING)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# What the program costs: benchmarks, then the probe in a pseudo-terminal, with
# the medians against their goals (see "Measuring cost" in the README); the
# packaged start in a build of its own, configured by bench/run.sh with the
# package's flags. Not run by CI.
bench:
	@bash scripts/install-deps.sh bench
	$(call configure,$(BUILD),$(BUILD_OPTIONS),KORVANTE_BENCH)
	BUILD=$(BUILD) PACKAGED_BUILD=$(PACKAGED_BUILD) bash bench/run.sh

# Every fuzz target for FUZZ_SECONDS seconds each, after its saved crashers
# (see fuzz/run.sh).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

# korvante_<version>_<arch>.deb in build-release/, built by dpkg-buildpackage
# from debian/ in a scratch copy of the tree, then checked by lintian,
# desktop-file-validate and appstreamcli and started in tmux (see scripts/package.sh).
package:
	@bash scripts/install-deps.sh package
	BUILD=$(RELEASE_BUILD) bash scripts/package.sh

# The program as a user installs it: a Release build for PREFIX (/usr/local
# unless told; /usr puts the program in /usr/games), installed under DESTDIR.
# uninstall removes what install put there, the directories it made included.
install:
	@bash scripts/install-deps.sh play
	$(call configure,$(INSTALL_BUILD),$(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKORVANTE_WERROR=ON -DCMAKE_INSTALL_PREFIX='$(PREFIX)')
	@grep -qxF 'CMAKE_INSTALL_PREFIX:PATH=$(PREFIX)' $(INSTALL_BUILD)/CMakeCache.txt || \
	    cmake -S . -B $(INSTALL_BUILD) -DCMAKE_INSTALL_PREFIX='$(PREFIX)' >/dev/null
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target korvante korvante_docs
	DESTDIR='$(DESTDIR)' bash scripts/install.sh install $(INSTALL_BUILD)

uninstall:
	bash scripts/install.sh uninstall $(INSTALL_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(INSTALL_BUILD) $(PACKAGED_BUILD)
