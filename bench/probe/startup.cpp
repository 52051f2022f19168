// The probe: one session of the program, from its start through the idle clock,
// a few keys and the load dialog to Quit.

#include "bench/probe/figures.h"

namespace bench {

// Waits for the first byte and for the main window drawn whole and gone quiet.
bool measureStartUp(Session& s, Run& run, const std::string& prefix) {
    const Nanos deadline = s.started() + StartTimeoutMs * NanosPerMs;
    size_t from = 0;
    for (;;) {
        if (!s.readUntilQuiet(from, QuietMs, deadline)) {
            run.errors.push_back(prefix + "start-up: no whole main window within " +
                                 std::to_string(StartTimeoutMs) + " ms; " + whatArrived(s));
            return false;
        }
        if (mainWindowShown(s.vt())) break;
        from = s.log().size();  // quiet, but not drawn yet: wait for more
    }
    const size_t bytes = s.arrivedSince(0).size();
    run.figures.set(prefix + "first_byte_ms", toMs(s.log().front().at - s.started()));
    run.figures.set(prefix + "first_frame_ms", toMs(s.log().back().at - s.started()));
    run.figures.set(prefix + "first_frame_bytes", static_cast<double>(bytes));
    run.figures.set(prefix + "first_frame_writes", static_cast<double>(readProc(s.pid()).writes));
    return true;
}

// The first tick replaces the clock title's design caption: a one-off, kept out
// of the idle figures. The idle window then starts half-way between two ticks, so
// that it holds ten of them whatever the jitter.
void measureFirstTick(Session& s, Run& run) {
    const size_t from = s.log().size();
    s.settleAfterTick();
    const std::string raw = s.arrivedSince(from);
    run.figures.set("first_tick_bytes", static_cast<double>(raw.size()));
    run.samples.firstTick = raw;
    if (s.log().size() > from) s.readUntil(s.log().back().at + 500 * NanosPerMs);
}

// Ten idle seconds: bytes, bursts, clock ticks, wake-ups and CPU.
void measureIdle(Session& s, Run& run) {
    const ProcFigures before = readProc(s.pid());
    const Vt::Counts countsBefore = s.vt().counts();
    const size_t from = s.log().size();
    const std::string topBefore = s.log().empty() ? "" : s.log().back().topRow;
    s.readFor(IdleSeconds * 1000);
    const ProcFigures after = readProc(s.pid());
    const Vt::Counts countsAfter = s.vt().counts();

    const size_t bytes = s.arrivedSince(from).size();
    const auto groups = bursts(s.log(), from);
    // A tick is a burst after which the clock row reads differently.
    int ticks = 0;
    std::string top = topBefore;
    std::vector<std::string> tickBytes;
    for (const auto& group : groups) {
        std::string raw;
        for (const Chunk* c : group)
            raw += c->bytes;
        if (group.back()->topRow != top) {
            ++ticks;
            tickBytes.push_back(raw);
        }
        top = group.back()->topRow;
    }
    const double perTick = ticks ? 1.0 / ticks : std::nan("");
    auto& f = run.figures;
    f.set("idle_bytes", static_cast<double>(bytes));
    f.set("idle_bursts", static_cast<double>(groups.size()));
    f.set("idle_ticks", ticks);
    f.set("bytes_per_tick", ticks ? static_cast<double>(bytes) / ticks : std::nan(""));
    f.set("sgr_per_tick", static_cast<double>(countsAfter.sgr - countsBefore.sgr) * perTick);
    f.set("cursor_visibility_per_tick",
          static_cast<double>(countsAfter.visibility - countsBefore.visibility) * perTick);
    f.set("cursor_moves_per_tick",
          static_cast<double>(countsAfter.moves - countsBefore.moves) * perTick);
    f.set("text_per_tick", static_cast<double>(countsAfter.text - countsBefore.text) * perTick);
    const bool alive = before.alive && after.alive;
    const auto difference = [&](long long a, long long b) {
        return alive ? static_cast<double>(a - b) : std::nan("");
    };
    f.set("idle_wakeups", difference(after.voluntary, before.voluntary));
    f.set("idle_involuntary_switches", difference(after.involuntary, before.involuntary));
    f.set("idle_cpu_ns", difference(after.cpuNs, before.cpuNs));
    f.set("idle_cpu_ms", difference(after.cpuNs, before.cpuNs) / static_cast<double>(NanosPerMs));
    if (!alive) run.errors.push_back("idle: the program ended during the idle window");
    if (ticks == 0) run.errors.push_back("idle: the clock did not tick on screen");

    // The typical tick: the one of median size.
    std::sort(tickBytes.begin(), tickBytes.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (!tickBytes.empty()) run.samples.tick = tickBytes[tickBytes.size() / 2];
}

void measureKeys(Session& s, Run& run) {
    s.settleAfterTick();
    const long writesBefore = readProc(s.pid()).writes;
    const Answer altG = s.answer("\x1bg");
    recordAnswer(run.figures, "altg", altG);
    run.figures.set("altg_writes", static_cast<double>(readProc(s.pid()).writes - writesBefore));
    run.samples.altG = altG.raw;
    run.samples.altGReads = altG.reads;
    if (altG.bytes == 0) run.errors.push_back("Alt+G: no answer");

    s.settleAfterTick();
    const Answer esc = s.answer("\x1b");
    recordAnswer(run.figures, "esc", esc);
    run.samples.esc = esc.raw;
    if (esc.bytes == 0) run.errors.push_back("Esc: no answer");
}

// Game > Load... (Alt+G, then L) after the next clock tick; the answer to the L.
Answer openLoadDialog(Session& s) {
    s.settleAfterTick();
    s.answer("\x1bg");
    return s.answer("l");
}

// Opens the load dialog and pages down in its file list.
void measureLoadDialog(Session& s, Run& run, const std::string& prefix) {
    const Answer open = openLoadDialog(s);
    recordAnswer(run.figures, prefix, open);
    const bool drawn = s.vt().shows(LoadDialogText) && s.vt().shows(FirstSaveName);
    run.figures.set(prefix + "_drawn", drawn ? 1 : 0);
    if (!drawn) run.errors.push_back(prefix + ": the file list was not drawn");

    std::vector<double> lastMs;
    std::vector<double> bytes;
    for (int i = 0; i < 3; ++i) {
        s.settle();
        const Answer pageDown = s.answer("\x1b[6~");
        lastMs.push_back(pageDown.lastMs);
        bytes.push_back(static_cast<double>(pageDown.bytes));
        if (i == 0) run.samples.pageDown = pageDown.raw;
    }
    run.figures.set(prefix + "_pgdn_last_ms", median(lastMs));
    run.figures.set(prefix + "_pgdn_bytes", median(bytes));
}

// Cancel (Alt+C) out of the load dialog, then Game > Quit... > Yes.
void quit(Session& s, Run& run, const std::string& prefix) {
    s.settle();
    s.answer(
        "\x1b"
        "c");
    s.answer("\x1bg");
    s.answer("q");
    s.send("y");
    const std::optional<int> status = s.waitForExit(3000);
    run.figures.set(prefix + "quit_status", status ? *status : -1);
    if (!status) {
        run.errors.push_back(prefix + "quit: the program did not end after Quit, Yes");
        s.terminate();
    }
}

void measureQueries(const Session& s, Run& run, const std::string& prefix) {
    run.figures.set(prefix + "queries", static_cast<double>(s.vt().counts().queries));
}

// Peak RSS, and what the resident memory is made of now.
void recordMemory(const Session& s, Run& run, const std::string& suffix) {
    const ProcFigures f = readProc(s.pid());
    const auto kb = [&](long value) { return f.alive ? static_cast<double>(value) : std::nan(""); };
    run.figures.set("peak_rss_kb" + suffix, kb(f.peakRssKb));
    run.figures.set("rss_anon_kb" + suffix, kb(f.rssAnonKb));
    run.figures.set("rss_file_kb" + suffix, kb(f.rssFileKb));
    if (!f.alive) run.errors.push_back("memory" + suffix + ": the program had gone");
}

}  // namespace bench
