// korvante_probe: what the built program costs on a real terminal.
//
// Starts the program in a pseudo-terminal of 80x25 (TERM=xterm-256color) in a
// freshly seeded game directory, reads everything it writes with a timestamp,
// follows it with libvterm, and measures start-up, the idle clock, the
// answers to a few keys and the load dialog over 10 to 1,000,000 saves. The
// figures come from what arrives on the pty master and from /proc; nothing is
// assumed.
//
//     korvante_probe [--json-only] [--bytes] [--screens] [--large-listing [--saves N]] [--console]
//                    [--starts] [--packaged KORVANTE CXX_FLOOR] [path/to/korvante]
//     korvante_probe --summarize FILE     (medians of the JSON lines in FILE)
//
// Prints one line of JSON with every figure, then a table against the goals.
// --bytes adds the exact bytes (escaped) of the first and of a typical clock
// tick and of the Alt+G, Esc and PgDn answers; --screens the screen as the
// terminal read it after start-up and in the load dialog; --large-listing
// measures only the load dialog over 100,000 and 1,000,000 saves and their
// floor (--saves N: over that many only); --console only
// the title screen's writes, the start's system calls, resizes, COPY and TYPE;
// --starts only the starts against their floors. --packaged adds the start of
// a second build of the program (the packaged one) against its own floor, a
// dynamically linked C++ program built with the same flags.

#include <cstdlib>

#include "bench/probe/figures.h"

#ifndef KORVANTE_BINARY
#define KORVANTE_BINARY "build/korvante"
#endif
#ifndef KORVANTE_FLOOR
#define KORVANTE_FLOOR "build/bench/korvante_floor"
#endif

namespace {

using namespace bench;

// The packaged build and its floor, measured when both are given.
struct Packaged {
    std::string binary;
    std::string floor;
};

// The packaged start's goal leaves half a millisecond over its floor, about
// what one start differs from the next on a busy machine: over 11 rounds the
// ratio of the medians moved by +-0.12 from run to run, over 31 by +-0.04.
constexpr int PackagedRounds = 31;

void measureAllStarts(const std::string& binary, const std::string& floor, const Packaged& packaged,
                      Run& run) {
    measureStarts(binary, floor, 11, run, "");
    if (!packaged.binary.empty())
        measureStarts(packaged.binary, packaged.floor, PackagedRounds, run, "packaged_");
}

Run probe(const std::string& binary, const std::string& floor, const Packaged& packaged) {
    Run run;
    measureAllStarts(binary, floor, packaged, run);
    measureStops(binary, floor, run);
    {
        GameDir dir(10, "korvante-probe");
        Session s(binary, dir.path());
        if (!measureStartUp(s, run, "")) return run;
        run.samples.mainScreen = s.vt().dump();
        measureFirstTick(s, run);
        measureIdle(s, run);
        measureKeys(s, run);
        measureLoadDialog(s, run, "load10");
        recordMemory(s, run, "");
        measureQueries(s, run, "");
        quit(s, run, "");
    }
    {
        GameDir dir(10000, "korvante-probe");
        Session s(binary, dir.path());
        if (!measureStartUp(s, run, "saves10000_")) return run;
        measureLoadDialog(s, run, "load10000");
        run.samples.loadScreen = s.vt().dump();
        recordMemory(s, run, "_10000");
        measureQueries(s, run, "saves10000_");
        quit(s, run, "saves10000_");
    }
    measureFloorKey(floor, run);
    measureLargeListing(binary, floor, run, 100000);
    measureLargeListing(binary, floor, run, 1000000);
    measureConsoleAndResizes(binary, floor, run);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = KORVANTE_BINARY;
    bool jsonOnly = false;
    bool showBytes = false;
    bool showScreens = false;
    bool largeListingOnly = false;
    bool consoleOnly = false;
    bool startsOnly = false;
    Packaged packaged;
    int largeSaves = 0;  // both sizes
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json-only") {
            jsonOnly = true;
        } else if (arg == "--bytes") {
            showBytes = true;
        } else if (arg == "--screens") {
            showScreens = true;
        } else if (arg == "--large-listing") {
            largeListingOnly = true;
        } else if (arg == "--saves" && i + 1 < argc) {
            largeSaves = std::atoi(argv[++i]);
        } else if (arg == "--console") {
            consoleOnly = true;
        } else if (arg == "--starts") {
            startsOnly = true;
        } else if (arg == "--packaged" && i + 2 < argc) {
            packaged.binary = argv[++i];
            packaged.floor = argv[++i];
        } else if (arg == "--summarize" && i + 1 < argc) {
            return summarize(argv[i + 1]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                         "usage: korvante_probe [--json-only] [--bytes] [--screens] "
                         "[--large-listing [--saves 100000|1000000]] [--console] "
                         "[--starts] [--packaged KORVANTE CXX_FLOOR] [KORVANTE]\n"
                         "       korvante_probe --summarize FILE\n");
            return 2;
        } else {
            binary = arg;
        }
    }
    if (access(binary.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "korvante_probe: %s is not an executable program\n", binary.c_str());
        return 2;
    }
    for (const std::string* program : {&packaged.binary, &packaged.floor}) {
        if (!packaged.binary.empty() && access(program->c_str(), X_OK) != 0) {
            std::fprintf(stderr, "korvante_probe: %s is not an executable program\n",
                         program->c_str());
            return 2;
        }
    }
    // The programs start in the game directory.
    binary = fs::absolute(binary).string();
    if (!packaged.binary.empty()) {
        packaged.binary = fs::absolute(packaged.binary).string();
        packaged.floor = fs::absolute(packaged.floor).string();
    }
    signal(SIGPIPE, SIG_IGN);

    Run run;
    try {
        if (largeListingOnly) {
            const std::string floor = fs::absolute(KORVANTE_FLOOR).string();
            for (const int saves : {100000, 1000000}) {
                if (largeSaves == 0 || largeSaves == saves)
                    measureLargeListing(binary, floor, run, saves);
            }
        } else if (consoleOnly) {
            measureConsoleAndResizes(binary, fs::absolute(KORVANTE_FLOOR).string(), run);
        } else if (startsOnly) {
            measureAllStarts(binary, fs::absolute(KORVANTE_FLOOR).string(), packaged, run);
        } else {
            run = probe(binary, fs::absolute(KORVANTE_FLOOR).string(), packaged);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvante_probe: %s\n", e.what());
        return 1;
    }
    run.figures.set("errors", static_cast<double>(run.errors.size()));
    std::printf("%s\n", run.figures.json().c_str());
    for (const std::string& error : run.errors)
        std::fprintf(stderr, "korvante_probe: %s\n", error.c_str());
    if (!jsonOnly) printTable(run.figures, "one run");
    if (showBytes) printSamples(run.samples);
    if (showScreens) {
        std::printf("\nthe main window, as the probe read it:\n%s", run.samples.mainScreen.c_str());
        std::printf("\nthe load dialog over 10,000 saves after 3 x PgDn:\n%s",
                    run.samples.loadScreen.c_str());
    }
    std::fflush(stdout);
    return run.errors.empty() ? 0 : 1;
}
