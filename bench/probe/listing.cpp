// The probe: the load dialog over a very large SAVES, against reading the directory alone.

#include <memory>

#include "bench/probe/figures.h"

namespace bench {

namespace {

// Reading the directory alone, names counted, a few times over in the probe,
// which by then has the kernel's caches for it warm.
double readdirMs(const fs::path& dir, long& names) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const Nanos start = nowNs();
        DIR* d = opendir(dir.c_str());
        names = 0;
        if (d != nullptr) {
            while (readdir(d) != nullptr)
                ++names;
            closedir(d);
        }
        times.push_back(toMs(nowNs() - start));
    }
    return median(times);
}

// The floor of a listing: the directory read once by a program that has just
// started, as the program's listing is (korvante_floor --list), names counted.
double freshReaddirMs(const std::string& floor, const fs::path& dir, long& names) {
    names = 0;
    int out[2];
    if (pipe(out) != 0) return std::nan("");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(floor.c_str(), floor.c_str(), "--list", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[128];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    long long ns = 0;
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lld %ld", &ns, &names) != 2) {
        return std::nan("");
    }
    return static_cast<double>(ns) / 1e6;
}

}  // namespace

// The load dialog over a large SAVES against reading SAVES alone, the first
// letter typed in its list, and the memory it takes. The directory read and
// the program take turns, a few rounds, so that both meet the machine in the
// same state; each figure is the median of its rounds, the memory the largest.
// 100,000 saves are records named SAVE0000.SAV and on; a million are empty
// files of twelve-byte names (making them takes most of the round's time).
void measureLargeListing(const std::string& binary, const std::string& floor, Run& run, int saves) {
    const bool million = saves > 100000;
    const int rounds = million ? 3 : 5;
    const std::string count = std::to_string(saves);
    const std::string prefix = "saves" + count + "_";
    const std::unique_ptr<GameDir> dir =
        million ? std::make_unique<GameDir>(saves, "korvante-probe", GameDir::NamesOnly{})
                : std::make_unique<GameDir>(saves, "korvante-probe");
    // The new files' write-back would otherwise fall into what is measured.
    sync();
    std::vector<double> floors;
    std::vector<double> warmFloors;
    std::vector<double> opens;
    std::vector<double> letters;
    std::vector<double> firstFrames;
    double peakRssKb = 0;
    for (int round = 0; round < rounds; ++round) {
        long names = 0;
        warmFloors.push_back(readdirMs(dir->path() / "SAVES", names));
        floors.push_back(freshReaddirMs(floor, dir->path() / "SAVES", names));
        if (names < saves) run.errors.push_back("readdir: SAVES holds fewer names than made");
        Session s(binary, dir->path());
        if (!measureStartUp(s, run, prefix)) return;
        firstFrames.push_back(run.figures.get(prefix + "first_frame_ms").value_or(std::nan("")));
        const Answer open = openLoadDialog(s);
        recordAnswer(run.figures, "load" + count, open);
        opens.push_back(open.lastMs);
        if (!s.vt().shows(LoadDialogText))
            run.errors.push_back("load" + count + ": the file list was not drawn");
        s.settle();
        const Answer letter = s.answer("s");
        recordAnswer(run.figures, "load" + count + "_letter", letter);
        letters.push_back(letter.lastMs);
        recordMemory(s, run, "_" + count);
        peakRssKb = std::max(peakRssKb, run.figures.get("peak_rss_kb_" + count).value_or(0));
        quit(s, run, prefix);
    }
    run.figures.set("readdir" + count + "_ms", median(floors));
    run.figures.set("readdir" + count + "_warm_ms", median(warmFloors));
    run.figures.set("load" + count + "_last_ms", median(opens));
    run.figures.set("load" + count + "_letter_last_ms", median(letters));
    run.figures.set(prefix + "first_frame_ms", median(firstFrames));
    run.figures.set("peak_rss_kb_" + count, peakRssKb);
}

}  // namespace bench
