// The probe: the table of figures against their goals, and the medians of
// several runs.

#include "bench/probe/figures.h"

namespace bench {

namespace {

// ---- The table ------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string value;
    // Text for display only: the limit that is judged is passed separately to under or atMost, so
    // a changed goal has to be edited in both places.
    std::string goal;
    // Three states: empty for a row without a goal, which prints a blank result, otherwise true
    // for PASS and false for MISS.
    std::optional<bool> pass;
};

// Negative values count as not measured, just like NaN, so a figure that may rightly be negative
// needs its sign put on by the caller. With 2 decimals and " ms", 1.234 becomes "1.23 ms".
std::string fixed(double value, int decimals, std::string_view unit) {
    if (std::isnan(value) || value < 0) return "n/a";
    char text[64];
    // The unit is copied into a std::string because a string_view need not end in a null byte,
    // which %s relies on.
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, std::string(unit).c_str());
    return text;
}

std::vector<Row> tableRows(const Figures& f) {
    // An absent figure becomes NaN, which runs through sums and ratios and ends as "n/a" in the
    // text, so no row has to test for presence itself.
    auto v = [&](const std::string& key) { return f.get(key).value_or(std::nan("")); };
    // Strictly below the limit. A figure that was not measured gives false rather than an empty
    // result, so a goal that could not be checked shows as MISS instead of going unnoticed.
    auto under = [](double value, double limit) -> std::optional<bool> {
        if (std::isnan(value) || value < 0) return false;
        return value < limit;
    };
    // The same with the limit included: 16 bytes against a limit of 16 passes. A NaN limit fails
    // too, since a comparison with NaN is false.
    auto atMost = [](double value, double limit) -> std::optional<bool> {
        if (std::isnan(value) || value < 0) return false;
        return value <= limit;
    };
    // Joins the two figures of one answer: for "altg" with altg_last_ms 0.42 and altg_bytes 555 it
    // gives "0.42 ms (555 B)".
    auto answer = [&](const std::string& prefix) {
        return fixed(v(prefix + "_last_ms"), 2, " ms") + " (" +
               fixed(v(prefix + "_bytes"), 0, " B") + ")";
    };
    const double pgdn10 = v("load10_pgdn_last_ms");
    const double pgdn10000 = v("load10000_pgdn_last_ms");
    // The goal for the long list is derived from the short one, so it tests growth with the number
    // of saves, not raw speed. The constant part keeps very small times from being judged on
    // noise: 0.40 ms for 10 saves allows 0.70 ms for 10,000.
    const double pgdnLimit = pgdn10 * 1.5 + 0.1;

    // The order of the pushes is the order of the printed table.
    std::vector<Row> rows;
    rows.push_back({"first byte", fixed(v("first_byte_ms"), 2, " ms"), "-", std::nullopt});
    rows.push_back(
        {"first whole frame",
         fixed(v("first_frame_ms"), 2, " ms") + " (" + fixed(v("first_frame_bytes"), 0, " B") + ")",
         "< 10 ms", under(v("first_frame_ms"), 10)});
    rows.push_back({"first clock tick (caption replaced)", fixed(v("first_tick_bytes"), 0, " B"),
                    "-", std::nullopt});
    // A tick: a move to the clock, its digits, and the move back to the focus,
    // where the cursor rests.
    rows.push_back({"bytes per clock tick, idle", fixed(v("bytes_per_tick"), 1, " B"), "<= 16 B",
                    atMost(v("bytes_per_tick"), 16)});
    // Both parts are rates that cannot go below zero, so a limit of 0 on their sum demands that
    // each be zero. Without a single tick both are NaN and the row misses.
    rows.push_back({"SGR + cursor show/hide per tick",
                    fixed(v("sgr_per_tick") + v("cursor_visibility_per_tick"), 1, ""), "0",
                    atMost(v("sgr_per_tick") + v("cursor_visibility_per_tick"), 0)});
    rows.push_back(
        {"write bursts per 10 s idle", fixed(v("idle_bursts"), 0, ""), "-", std::nullopt});
    // The idle window is laid to hold ten clock ticks, so this goal leaves one wake-up for each
    // tick and none for anything else.
    rows.push_back({"wake-ups per 10 s idle", fixed(v("idle_wakeups"), 0, ""), "<= 10",
                    atMost(v("idle_wakeups"), 10)});
    rows.push_back({"CPU per 10 s idle", fixed(v("idle_cpu_ms"), 3, " ms"), "< 5 ms",
                    under(v("idle_cpu_ms"), 5)});
    // The figure is in kB and judged unrounded, while the text shows it divided by 1024: 4095 kB
    // prints as "4.00 MB" and still passes.
    rows.push_back({"peak RSS", fixed(v("peak_rss_kb") / 1024, 2, " MB"), "< 4 MB",
                    under(v("peak_rss_kb"), 4096)});
    rows.push_back({"peak RSS, 10,000 saves", fixed(v("peak_rss_kb_10000") / 1024, 2, " MB"),
                    "< 4 MB", under(v("peak_rss_kb_10000"), 4096)});
    rows.push_back({"Alt+G answered", answer("altg"), "<= 1 ms", atMost(v("altg_last_ms"), 1)});
    // The 25 ms escape delay plus the same 1 ms that Alt+G is allowed.
    rows.push_back({"Esc answered (25 ms escape delay)", answer("esc"), "<= 26 ms",
                    atMost(v("esc_last_ms"), 26)});
    rows.push_back(
        {"load dialog, 10 saves", answer("load10"), "< 30 ms", under(v("load10_last_ms"), 30)});
    rows.push_back({"load dialog, 10,000 saves", answer("load10000"), "< 30 ms",
                    under(v("load10000_last_ms"), 30)});
    rows.push_back({"PgDn, 10 saves",
                    fixed(pgdn10, 2, " ms") + " (" + fixed(v("load10_pgdn_bytes"), 0, " B") + ")",
                    "<= 1 ms", atMost(pgdn10, 1)});
    rows.push_back(
        {"PgDn, 10,000 saves",
         fixed(pgdn10000, 2, " ms") + " (" + fixed(v("load10000_pgdn_bytes"), 0, " B") + ")",
         "<= " + fixed(pgdnLimit, 2, " ms") + " (10 saves x1.5 +0.1)",
         atMost(pgdn10000, pgdnLimit)});
    // Adds the queries of two sessions; if either count is absent the sum is NaN and the row
    // misses, so zero has to be proven for both.
    rows.push_back({"terminal queries sent", fixed(v("queries") + v("saves10000_queries"), 0, ""),
                    "0", atMost(v("queries") + v("saves10000_queries"), 0)});

    // Against the floors measured in the same runs.
    const auto overFloor = [&](const std::string& figure, double value, double floor,
                               double limit) {
        // A floor of zero, or one not measured, gives a NaN ratio and so a MISS, not a division by
        // zero. 6 ms over a floor of 4 ms is x1.50 and just passes a limit of 1.5. The ratio is
        // taken between the two medians, not per round.
        const double ratio = floor > 0 ? value / floor : std::nan("");
        rows.push_back(
            {figure,
             fixed(value, 2, " ms") + " / " + fixed(floor, 2, " ms") + " = x" + fixed(ratio, 2, ""),
             "<= x" + fixed(limit, 2, ""), atMost(ratio, limit)});
    };
    overFloor("exec -> first frame / floor", v("start_ms"), v("floor_start_ms"), 1.5);
    overFloor("exec -> first frame, packaged / C++ floor", v("packaged_start_ms"),
              v("packaged_floor_start_ms"), 1.25);
    overFloor("SIGTERM -> exit / floor", v("sigterm_exit_ms"), v("floor_sigterm_exit_ms"), 1.5);
    // 143 is 128 plus 15, the number of SIGTERM, as shells report a death by that signal. An
    // absent status compares unequal and misses.
    rows.push_back({"status after SIGTERM", fixed(v("sigterm_status"), 0, ""), "143",
                    v("sigterm_status") == 143});
    // Both first frames measured the same way, in a session; less is better.
    const double savesCost = v("saves100000_first_frame_ms") - v("first_frame_ms");
    // The difference may fall below zero through jitter, and fixed would print that as "n/a", so
    // the minus is added by hand: 8.20 - 8.50 gives "-0.30 ms", which passes. NaN fails the < 0
    // test and reaches fixed unchanged.
    rows.push_back(
        {"first frame, 100,000 saves - none",
         (savesCost < 0 ? "-" + fixed(-savesCost, 2, " ms") : fixed(savesCost, 2, " ms")),
         "<= 2 ms", std::isnan(savesCost) ? false : savesCost <= 2});
    // value_or turns each optional into its bool before the &&; used directly, an optional would
    // count as true merely for holding a value, even false.
    rows.push_back({"writes: first frame / Alt+G",
                    fixed(v("first_frame_writes"), 0, "") + " / " + fixed(v("altg_writes"), 0, ""),
                    "<= 3 / <= 1",
                    atMost(v("first_frame_writes"), 3).value_or(false) &&
                        atMost(v("altg_writes"), 1).value_or(false)});
    overFloor("Alt+G answered / raw floor", v("altg_last_ms"), v("floor_key_ms"), 2);
    overFloor("load dialog, 100,000 saves / getdents64", v("load100000_last_ms"),
              v("readdir100000_ms"), 1.25);
    rows.push_back({"readdir, 100,000 saves, warm in the probe",
                    fixed(v("readdir100000_warm_ms"), 2, " ms"), "-", std::nullopt});
    rows.push_back({"first letter jump, 100,000 saves", answer("load100000_letter"), "<= 3 ms",
                    atMost(v("load100000_letter_last_ms"), 3)});
    rows.push_back({"peak RSS, 100,000 saves", fixed(v("peak_rss_kb_100000") / 1024, 2, " MB"),
                    "<= 6 MB", atMost(v("peak_rss_kb_100000"), 6 * 1024)});
    overFloor("load dialog, 1,000,000 saves / getdents64", v("load1000000_last_ms"),
              v("readdir1000000_ms"), 1.25);
    rows.push_back(
        {"first letter jump, 1,000,000 saves", answer("load1000000_letter"), "-", std::nullopt});
    rows.push_back({"peak RSS, 1,000,000 saves (names 12 MB)",
                    fixed(v("peak_rss_kb_1000000") / 1024, 2, " MB"), "<= 20 MB",
                    atMost(v("peak_rss_kb_1000000"), 20 * 1024)});
    rows.push_back({"writes that carry the title screen", fixed(v("title_writes"), 0, ""), "<= 2",
                    atMost(v("title_writes"), 2)});
    rows.push_back({"system calls, exec -> first frame",
                    fixed(v("start_syscalls"), 0, "") + " (floor " +
                        fixed(v("floor_start_syscalls"), 0, "") + ")",
                    "<= 60", atMost(v("start_syscalls"), 60)});
    // Judged on the median of the rounds' own ratios, each round's two figures
    // taken a few seconds apart; the medians of the times are shown beside.
    const auto ratioOfRounds = [&](const std::string& figure, double value, double floor,
                                   double ratio, std::optional<double> limit) {
        // The ratio comes in ready-made and need not equal the two times shown. Rounds of 100/100,
        // 130/100 and 120/125 have medians 120 and 100, yet the median of their ratios is 1.00.
        // Without a limit the row is for information only.
        rows.push_back(
            {figure,
             fixed(value, 1, " ms") + " / " + fixed(floor, 1, " ms") + ", x" + fixed(ratio, 2, ""),
             limit ? "<= x" + fixed(*limit, 2, "") + " (median of the rounds)" : "-",
             limit ? atMost(ratio, *limit) : std::nullopt});
    };
    ratioOfRounds("COPY 100 MB / cp", v("copy100_ms"), v("cp100_ms"), v("copy100_ratio"), 1.1);
    ratioOfRounds("COPY 100 MB / cp + sync", v("copy100_ms"), v("cp_sync100_ms"),
                  v("copy100_sync_ratio"), std::nullopt);
    ratioOfRounds("TYPE 256 MB / cat, through a pty", v("type256_ms"), v("cat256_ms"),
                  v("type256_ratio"), 1.05);
    rows.push_back(
        {"TYPE 256 MB: CPU of TYPE / of cat",
         fixed(v("type256_cpu_ms"), 0, " ms") + " / " + fixed(v("cat256_cpu_ms"), 0, " ms"), "-",
         std::nullopt});
    rows.push_back(
        {"TYPE 256 MB: fastest round / cat's",
         fixed(v("type256_fastest_ms"), 0, " ms") + " / " + fixed(v("cat256_fastest_ms"), 0, " ms"),
         "-", std::nullopt});
    // An absent final-frame figure is NaN, not 1, so it reads WRONG and fails the row however good
    // the two times are.
    rows.push_back({"1,000 resizes in 1 s: CPU / settle",
                    fixed(v("resizes_cpu_ms"), 2, " ms") + " / " +
                        fixed(v("resizes_settle_ms"), 2, " ms") +
                        (v("resizes_final_frame_right") == 1 ? ", right" : ", WRONG"),
                    "<= 25 ms / <= 20 ms, right",
                    atMost(v("resizes_cpu_ms"), 25).value_or(false) &&
                        atMost(v("resizes_settle_ms"), 20).value_or(false) &&
                        v("resizes_final_frame_right") == 1});
    return rows;
}

// ---- Medians of several runs ----------------------------------------------------

// The numeric fields of a flat JSON object line.
std::vector<std::pair<std::string, double>> parseJsonLine(const std::string& line) {
    std::vector<std::pair<std::string, double>> out;
    size_t pos = 0;
    // Each pass starts outside a value, so the next quote opens a key. {"a": 1.5, "b": null}
    // yields a = 1.5 and b = NaN.
    while ((pos = line.find('"', pos)) != std::string::npos) {
        const size_t end = line.find('"', pos + 1);
        if (end == std::string::npos) break;
        const std::string key = line.substr(pos + 1, end - pos - 1);
        size_t value = line.find(':', end);
        if (value == std::string::npos) break;
        ++value;
        const char* start = line.c_str() + value;
        char* stop = nullptr;
        const double number = std::strtod(start, &stop);
        // strtod leaves stop at start when it finds no number, as for null or a string; the key is
        // still returned, with NaN.
        out.emplace_back(key, stop == start ? std::nan("") : number);
        // Moving to the comma or brace after the value also steps over a string value, whose
        // quotes would otherwise be taken for a key. This relies on values that hold no comma or
        // brace themselves.
        pos = line.find_first_of(",}", value);
        if (pos == std::string::npos) break;
    }
    return out;
}

}  // namespace

void printTable(const Figures& f, const std::string& heading) {
    std::printf("\n%s\n", heading.c_str());
    std::printf("%-42s %-28s %-34s %s\n", "figure", "value", "goal", "result");
    for (const Row& row : tableRows(f)) {
        // The first test asks whether there is a verdict at all, the second what it is.
        const char* result = !row.pass ? "" : (*row.pass ? "PASS" : "MISS");
        std::printf("%-42s %-28s %-34s %s\n", row.figure.c_str(), row.value.c_str(),
                    row.goal.c_str(), result);
    }
    std::printf(
        "Esc includes the program's escape delay: a lone ESC waits ~25 ms for the rest "
        "of a key.\n");
}

void printSamples(const Samples& samples) {
    auto show = [](const char* what, const std::string& raw, size_t limit) {
        std::string text = escaped(raw);
        // The limit counts escaped characters, where one ESC byte takes two, while the size
        // printed beside it is that of the whole raw answer.
        if (text.size() > limit) text = text.substr(0, limit) + "...";
        std::printf("%s (%zu bytes): %s\n", what, raw.size(), text.c_str());
    };
    std::printf("\n");
    show("the first clock tick", samples.firstTick, 2000);
    show("a typical clock tick", samples.tick, 2000);
    show("Alt+G answer", samples.altG, 4000);
    std::printf("Alt+G answer, read by read: %s\n", samples.altGReads.c_str());
    show("Esc answer", samples.esc, 4000);
    show("PgDn answer, 10,000 saves", samples.pageDown, 2000);
}

// Returns 2 when the file cannot be read or holds no results, and 0 otherwise, even if goals in
// the table are missed.
int summarize(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "korvante_probe: cannot read %s\n", file.c_str());
        return 2;
    }
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> values;
    std::string line;
    int runs = 0;
    while (std::getline(in, line)) {
        // Only lines that begin with a brace are results, so the table and samples printed among
        // them can stay in the file.
        if (line.empty() || line[0] != '{') continue;
        ++runs;
        for (const auto& [key, value] : parseJsonLine(line)) {
            if (!values.count(key)) order.push_back(key);
            // Unmeasured values are left out, so each median covers just the runs that did measure
            // the figure.
            if (!std::isnan(value)) values[key].push_back(value);
        }
    }
    if (runs == 0) {
        std::fprintf(stderr, "korvante_probe: no results in %s\n", file.c_str());
        return 2;
    }
    Figures medians;
    for (const std::string& key : order)
        medians.set(key, median(values[key]));
    medians.set("runs", runs);
    // The medians go out as JSON first, then as the same table a single run gets; its floor ratios
    // are therefore worked out from the medians.
    std::printf("%s\n", medians.json().c_str());
    printTable(medians, "median of " + std::to_string(runs) + " runs");
    return 0;
}

}  // namespace bench
