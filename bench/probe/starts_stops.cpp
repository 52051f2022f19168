// The probe: starts and stops of the program and of the floor, one after the other.

#include "bench/probe/figures.h"

namespace bench {

// ---- The floors: what the same work costs at the least ----------------------

// The program and the floor in turn, a few rounds, each started in the same
// game directory up to its first frame; measure gives one figure of each start,
// kept in program or least. False after a start that failed, its errors in run.
template <typename Measure>
bool inTurns(const std::string& binary, const std::string& floor, int rounds, Run& run,
             std::vector<double>& program, std::vector<double>& least, Measure measure) {
    GameDir dir(0, "korvante-probe");
    for (int i = 0; i < rounds; ++i) {
        for (const bool isFloor : {false, true}) {
            Session s(isFloor ? floor : binary, dir.path());
            Run one;
            if (!measureStartUp(s, one, "")) {
                run.errors.insert(run.errors.end(), one.errors.begin(), one.errors.end());
                return false;
            }
            (isFloor ? least : program).push_back(measure(s, one, isFloor));
        }
    }
    return true;
}

// Start-up of the program and of the floor: from just before the fork to the
// last byte of the first frame, as prefix + "start_ms" and prefix + "floor_start_ms".
void measureStarts(const std::string& binary, const std::string& floor, int rounds, Run& run,
                   const std::string& prefix) {
    std::vector<double> program;
    std::vector<double> least;
    const bool measured =
        inTurns(binary, floor, rounds, run, program, least, [](Session& s, Run& one, bool) {
            const double ms = *one.figures.get("first_frame_ms");
            s.terminate();
            return ms;
        });
    if (!measured) return;
    run.figures.set(prefix + "start_ms", median(program));
    run.figures.set(prefix + "floor_start_ms", median(least));
}

// SIGTERM -> the parent's waitpid returns, the main window up and quiet: the
// program and the floor (ended by the signal's default action) in turn.
void measureStops(const std::string& binary, const std::string& floor, Run& run) {
    std::vector<double> program;
    std::vector<double> least;
    const bool measured =
        inTurns(binary, floor, 11, run, program, least, [&run](Session& s, Run&, bool isFloor) {
            s.settle();
            int status = 0;
            const double ms = s.endBySignal(SIGTERM, status);
            if (!isFloor) run.figures.set("sigterm_status", status);
            return ms;
        });
    if (!measured) return;
    run.figures.set("sigterm_exit_ms", median(program));
    run.figures.set("floor_sigterm_exit_ms", median(least));
}

// The floor answering a key with as many bytes as the program's Alt+G answer.
void measureFloorKey(const std::string& floor, Run& run) {
    GameDir dir(0, "korvante-probe");
    const double bytes = run.figures.get("altg_bytes").value_or(555);
    Session s(floor, dir.path(), std::to_string(static_cast<long>(bytes)));
    if (!measureStartUp(s, run, "floor_")) return;
    std::vector<double> lastMs;
    for (int i = 0; i < 5; ++i) {
        s.settle();
        lastMs.push_back(s.answer("g").lastMs);
    }
    run.figures.set("floor_key_ms", median(lastMs));
    s.send("q");
    if (!s.waitForExit(2000)) s.terminate();
}

}  // namespace bench
