// korvante_bench: the hot paths behind the probe's figures, headless.
//
// Start-up and frame composition run the real program under a ScriptedTerminal
// and a FakeClock; the file list runs over a SAVES of 10,000 saves made once in
// a temporary directory. Run briefly by `make bench`; never by CI.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench/game_dir.h"

#include "app/korvante.h"
#include "dialogs/fjet.h"
#include "dialogs/fload.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "platform/forms/boxes.h"
#include "platform/forms/controls.h"
#include "platform/forms/layout.h"
#include "platform/forms/screen.h"
#include "platform/runtime.h"
#include "platform/text/text.h"
#include "tests/support/runtime_probe.h"
#include "tests/support/scripted_terminal.h"

namespace {

using bench::GameDir;

namespace fs = std::filesystem;

// The whole program, headless, in a game directory.
struct Headless {
    explicit Headless(const fs::path& dir) : rt(term, clock, dir) { app::registerForms(rt); }
    // Runs start-up and the script; the program then waits, still running.
    void run() {
        if (platform::runScripted(rt, app::StartModule, &app::Intro_Main) !=
            platform::StillRunning) {
            throw std::runtime_error("the program ended during the benchmark's script");
        }
    }
    platform::FakeClock clock;
    platform::ScriptedTerminal term{clock};
    platform::Runtime rt;
    platform::RuntimeProbe probe{rt};
};

// ---- Start-up and frame composition ---------------------------------------------

// INTRO.BAT, Fmain's load and its first frame, as the real start-up does them,
// less the terminal.
void startUp(benchmark::State& state, const fs::path& dir) {
    for (auto _ : state) {
        Headless h(dir);
        h.run();
        benchmark::DoNotOptimize(h.probe.screen());
    }
}

// One whole frame: every form drawn into the screen model, then presented.
void renderMainWindow(benchmark::State& state, const fs::path& dir) {
    Headless h(dir);
    h.run();
    for (auto _ : state) {
        h.probe.render();
        benchmark::DoNotOptimize(h.probe.screen());
    }
}

void renderLoadDialog(benchmark::State& state, const fs::path& dir) {
    Headless h(dir);
    h.term.alt('g').type("l");
    h.run();
    if (h.probe.activeForm() != "Fload") throw std::runtime_error("the load dialog did not open");
    for (auto _ : state) {
        h.probe.render();
        benchmark::DoNotOptimize(h.probe.screen());
    }
}

// ---- The frame diff -------------------------------------------------------------

// The terminal backend keeps no pure function for its diff: it walks the screen
// against the frame it sent last and hands each changed cell to curses. This is
// that walk, collecting the changed cells instead.
struct ChangedCell {
    int row = 0;
    int col = 0;
    platform::Cell cell;
};

void changedCells(const platform::Screen& sent, const platform::Screen& screen,
                  std::vector<ChangedCell>& out) {
    out.clear();
    for (int r = 0; r < platform::ScreenRows; ++r) {
        for (int c = 0; c < platform::ScreenColumns; ++c) {
            const platform::Cell& cell = screen.at(r, c);
            if (cell == sent.at(r, c)) continue;
            out.push_back({r, c, cell});
        }
    }
}

platform::Screen mainWindowScreen(const fs::path& dir) {
    Headless h(dir);
    h.run();
    return h.probe.screen();
}

enum class Change { None, ClockTick, Everything };

void frameDiff(benchmark::State& state, const fs::path& dir, Change change) {
    const platform::Screen before = mainWindowScreen(dir);
    platform::Screen after = before;
    if (change == Change::ClockTick) {
        // The two digits of the seconds in the clock title.
        after.put(0, 62, U'1', after.at(0, 62).attr);
        after.put(0, 63, U'0', after.at(0, 63).attr);
    } else if (change == Change::Everything) {
        after.clear(platform::attribute(1, 15));
    }
    std::vector<ChangedCell> cells;
    cells.reserve(platform::ScreenRows * platform::ScreenColumns);
    for (auto _ : state) {
        changedCells(before, after, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["cells"] = static_cast<double>(cells.size());
}

// ---- Caption layout -------------------------------------------------------------

std::u32string longCaption() {
    std::u32string text;
    const std::u32string word = U"distro ";
    while (text.size() < 2000)
        text += word;
    text += U"\r\nThe end of a long caption.";
    return text;
}

void layoutCaption(benchmark::State& state, std::u32string text, int width, int height) {
    for (auto _ : state) {
        auto lines = platform::layoutCaption(text, width, height);
        benchmark::DoNotOptimize(lines.data());
    }
}

// ---- The file list over SAVES ---------------------------------------------------

void listFiles(benchmark::State& state, const fs::path& dir) {
    const platform::Files files(dir);
    size_t count = 0;
    for (auto _ : state) {
        const auto names = files.listFiles("SAVES", "*.SAV");
        count = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["files"] = static_cast<double>(count);
}

// A control of a window as its design table has it.
const platform::ControlDesign& designNamed(const platform::FormDefinition& form,
                                           std::string_view name) {
    for (const platform::ControlDesign& d : form.controls) {
        if (d.name == name) return d;
    }
    throw std::runtime_error(std::string(form.window.name) + " has no " + std::string(name));
}

// The load dialog's own file list.
const platform::ControlDesign& fileSavesDesign() {
    return designNamed(fload::form(), "File_Saves");
}

platform::Rect screenRect(const platform::ControlDesign& d) {
    return {d.top, d.left, d.height, d.width};  // Fload's client area is the screen
}

void fileListRefresh(benchmark::State& state, const fs::path& dir) {
    const platform::Files files(dir);
    const platform::ControlDesign& design = fileSavesDesign();
    platform::FileListControl list(design, screenRect(design));
    list.setDirectory(files, "SAVES");
    for (auto _ : state) {
        list.refresh(files);
        benchmark::DoNotOptimize(list.itemList()->item(0).data());
    }
    state.counters["items"] = static_cast<double>(list.itemList()->count());
}

// PgDn in the focused file list and the list drawn again, back to the top at the
// end: what the dialog does for each PgDn, less the rest of the frame.
void fileListPageDown(benchmark::State& state, const fs::path& dir) {
    const platform::Files files(dir);
    const platform::ControlDesign& design = fileSavesDesign();
    platform::FileListControl list(design, screenRect(design));
    list.setDirectory(files, "SAVES");
    platform::Screen screen;
    const platform::DrawState focused{true, true};
    const platform::KeyPress pageDown{platform::Key::PageDown};
    const platform::KeyPress home{platform::Key::Home};
    const int last = list.itemList()->count() - 1;
    for (auto _ : state) {
        list.onKey(list.itemList()->selected() == last ? home : pageDown);
        list.draw(screen, focused);
        benchmark::DoNotOptimize(screen);
    }
}

// ---- Floods of input ------------------------------------------------------------

// A paste reaches a control as one key per character. Each run makes the control,
// sends it the whole flood and then one key more, and draws it after that key:
// what a player waits for between pasting and seeing the next key answered.
// "keys" times the control's own work; "drawn" draws the control after every key
// of the flood too: the worst case, keys that arrive one at a time, each after
// the frame of the one before (the program draws only when no input waits).
constexpr int PasteLength = 100000;
constexpr int LetterFlood = 20000;
constexpr int FloodListItems = 50000;

enum class Frames { AtTheEnd, EveryKey };

template <typename Make, typename KeyAt, typename Draw>
void flood(benchmark::State& state, Make make, int keys, KeyAt keyAt, Draw draw, Frames frames) {
    platform::Screen screen;
    std::optional<decltype(make())> target;
    for (auto _ : state) {
        // Making the control (50,000 items for the list) is not the flood.
        state.PauseTiming();
        target.reset();
        target.emplace(make());
        state.ResumeTiming();
        for (int i = 0; i < keys; ++i) {
            target->onKey(keyAt(i));
            if (frames == Frames::EveryKey) draw(*target, screen);
        }
        target->onKey({platform::Key::Home});
        draw(*target, screen);
        benchmark::DoNotOptimize(screen);
    }
}

platform::KeyPress charKey(char32_t ch) {
    return {platform::Key::Char, ch};
}

// Letters with an accented one among them, as a pasted text would have.
platform::KeyPress pastedKey(int i) {
    return charKey(i % 10 == 9 ? U'\u00e9' : static_cast<char32_t>(U'a' + i % 26));
}

// One letter and then marks only, all joining it: the longest character a
// field can hold.
platform::KeyPress markKey(int i) {
    return charKey(i == 0 ? U'e' : U'\u0301');
}

// Letters that start none of the saves' names.
platform::KeyPress unmatchedLetter(int i) {
    return charKey(i % 2 == 0 ? U'x' : U'Z');
}

const platform::ControlDesign& comboLocationDesign() {
    return designNamed(fjet::form(), "Combo_Location");
}

const platform::DrawState Focused{true, true, true};

void comboPaste(benchmark::State& state, Frames frames) {
    const platform::ControlDesign& design = comboLocationDesign();
    flood(
        state, [&] { return platform::ComboControl(design, screenRect(design)); }, PasteLength,
        pastedKey, [](auto& combo, platform::Screen& screen) { combo.draw(screen, Focused); },
        frames);
}

void inputBoxPaste(benchmark::State& state, Frames frames, platform::KeyPress (*keyAt)(int)) {
    flood(
        state,
        [] {
            return platform::ModalBox("Name of the saved game:", "Save", {"OK", "Cancel"}, true,
                                      "MYGAME");
        },
        PasteLength, keyAt, [](auto& box, platform::Screen& screen) { box.draw(screen); }, frames);
}

void listLetterFlood(benchmark::State& state, Frames frames) {
    const platform::ControlDesign& design = fileSavesDesign();
    std::vector<std::string> names;
    for (int i = 0; i < FloodListItems; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SAVE%05d.SAV", i);
        names.emplace_back(name);
    }
    flood(
        state,
        [&] {
            platform::FileListControl list(design, screenRect(design));
            list.itemList()->setItems(names);
            return list;
        },
        LetterFlood, unmatchedLetter,
        [](auto& list, platform::Screen& screen) { list.draw(screen, Focused); }, frames);
}

// The floods through the whole program, headless, as the real event loop handles
// them: the keys that are waiting first, then one frame. Timed from the frame
// before the flood to the frame that answers the key after it; the way there
// (start-up, a new game, opening the window) is not timed.
std::string floodText(int length, platform::KeyPress (*keyAt)(int)) {
    std::string text;
    for (int i = 0; i < length; ++i)
        platform::appendUtf8(text, keyAt(i).ch);
    return text;
}

using Script = void (*)(platform::ScriptedTerminal&);

// A flood comes as keys typed one after another, or as one paste that the
// terminal brackets (decoded into its pieces before the timing starts).
enum class Arrives { Typed, Pasted };

void programFlood(benchmark::State& state, const fs::path& dir, Script wayThere,
                  const std::string& flood, std::string_view window,
                  Arrives arrives = Arrives::Typed) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Headless h(dir);
        Clock::time_point start;
        std::string reached;
        wayThere(h.term);
        h.term.then([&] {
            reached = h.probe.topBox() ? h.probe.topBox()->title : h.probe.activeForm();
            start = Clock::now();
        });
        if (arrives == Arrives::Pasted) {
            h.term.bytes("\x1b[200~" + flood + "\x1b[201~");
        } else {
            h.term.type(flood);
        }
        h.term.key(platform::Key::Home);
        h.run();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (reached != window) throw std::runtime_error("the flood went to " + reached);
        benchmark::DoNotOptimize(h.probe.screen());
    }
}

void toTheTravelDialog(platform::ScriptedTerminal& term) {
    term.alt('g').type("n").key(platform::Key::Enter).alt('j');
}

void toTheSavePrompt(platform::ScriptedTerminal& term) {
    term.alt('g').type("n").key(platform::Key::Enter).alt('g').type("s");
}

void toTheLoadDialogsList(platform::ScriptedTerminal& term) {
    term.alt('g').type("l").key(platform::Key::Down);
}

// ---- Save and COPY: what the disk makes the player wait for ----------------------

// Game > Save... of a new game under the name offered, through the whole
// program: from the name confirmed to the box that says it was saved. Each save
// after the first replaces the one before, as a player saving again does.
void saveGame(benchmark::State& state, const fs::path& dir) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Headless h(dir);
        Clock::time_point start;
        Clock::time_point end;
        std::string box;
        toTheSavePrompt(h.term);
        h.term.then([&] { start = Clock::now(); }).key(platform::Key::Enter).then([&] {
            end = Clock::now();
            box = h.probe.topBox() ? h.probe.topBox()->title : "";
        });
        h.run();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (box != "Game was saved") throw std::runtime_error("the save ended in " + box);
    }
}

constexpr std::size_t CopyBytes = 100 << 20;

// A 100 MB file in the game directory, written once.
void writeCopySource(const fs::path& dir) {
    std::FILE* out = std::fopen((dir / "BIG.DAT").c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write BIG.DAT");
    const std::string block(1 << 20, 'k');
    for (std::size_t written = 0; written < CopyBytes; written += block.size())
        std::fwrite(block.data(), 1, block.size(), out);
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write BIG.DAT");
}

// COPY of 100 MB over a copy made before, as the command interpreter does it.
void copyLargeFile(benchmark::State& state, const fs::path& dir) {
    const platform::Files files(dir);
    for (auto _ : state)
        files.copyFile("BIG.DAT", "BIG.CPY");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CopyBytes));
}

// The same copy by cp, the peer the COPY is held against (its start and a shell's
// included); "and_sync" also waits, as COPY does, for the copy to reach the disk.
void copyLargeFileByCp(benchmark::State& state, const fs::path& dir, bool andSync) {
    const std::string copy = (dir / "BIG.CP").string();
    const std::string command = "cp " + (dir / "BIG.DAT").string() + " " + copy +
                                (andSync ? " && sync " + copy : std::string());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CopyBytes));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const GameDir few(10, "korvante-bench");
    const GameDir many(10000, "korvante-bench");
    const fs::path& fewDir = few.path();
    const fs::path& manyDir = many.path();

    benchmark::RegisterBenchmark("startup/headless", startUp, fewDir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("render/main_window", renderMainWindow, fewDir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("render/load_dialog/10", renderLoadDialog, fewDir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("render/load_dialog/10000", renderLoadDialog, manyDir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("frame_diff/unchanged", frameDiff, fewDir, Change::None);
    benchmark::RegisterBenchmark("frame_diff/clock_tick", frameDiff, fewDir, Change::ClockTick);
    benchmark::RegisterBenchmark("frame_diff/everything", frameDiff, fewDir, Change::Everything);
    benchmark::RegisterBenchmark("layout_caption/typical", layoutCaption,
                                 std::u32string(U"Location: United States"), 29, 1);
    benchmark::RegisterBenchmark("layout_caption/long", layoutCaption, longCaption(), 45, 18);
    benchmark::RegisterBenchmark("files/list_files/10000", listFiles, manyDir)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file_list/refresh/10000", fileListRefresh, manyDir)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("file_list/page_down/10", fileListPageDown, fewDir);
    benchmark::RegisterBenchmark("file_list/page_down/10000", fileListPageDown, manyDir);

    for (const auto& [name, frames] :
         {std::pair{"keys", Frames::AtTheEnd}, std::pair{"drawn", Frames::EveryKey}}) {
        const std::string suffix = std::string("/") + name;
        benchmark::RegisterBenchmark(("flood/combo_paste_100000" + suffix).c_str(), comboPaste,
                                     frames)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("flood/input_box_paste_100000" + suffix).c_str(),
                                     inputBoxPaste, frames, pastedKey)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("flood/input_box_marks_100000" + suffix).c_str(),
                                     inputBoxPaste, frames, markKey)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("flood/list_letters_20000_in_50000" + suffix).c_str(),
                                     listLetterFlood, frames)
            ->Unit(benchmark::kMillisecond);
    }

    // A SAVES of 50,000 for the letters, made only when that benchmark runs.
    const std::string paste = floodText(PasteLength, pastedKey);
    const std::string letters = floodText(LetterFlood, unmatchedLetter);
    std::optional<GameDir> huge;
    const auto hugeDir = [&]() -> const fs::path& {
        if (!huge) huge.emplace(FloodListItems, "korvante-bench");
        return huge->path();
    };
    benchmark::RegisterBenchmark(
        "flood/program/combo_paste_100000",
        [&](benchmark::State& s) { programFlood(s, fewDir, toTheTravelDialog, paste, "Fjet"); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "flood/program/input_box_paste_100000",
        [&](benchmark::State& s) { programFlood(s, fewDir, toTheSavePrompt, paste, "Save Game"); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, wayThere, window] :
         {std::tuple{"flood/program/combo_bracketed_paste_100000", &toTheTravelDialog, "Fjet"},
          std::tuple{"flood/program/input_box_bracketed_paste_100000", &toTheSavePrompt,
                     "Save Game"}}) {
        benchmark::RegisterBenchmark(
            name,
            [&, wayThere = wayThere, window = window](benchmark::State& s) {
                programFlood(s, fewDir, wayThere, paste, window, Arrives::Pasted);
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("flood/program/list_letters_20000_in_50000",
                                 [&](benchmark::State& s) {
                                     programFlood(s, hugeDir(), toTheLoadDialogsList, letters,
                                                  "Fload");
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    const GameDir saves(10, "korvante-bench");
    benchmark::RegisterBenchmark("save/program", saveGame, saves.path())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    const GameDir copies(0, "korvante-bench");
    writeCopySource(copies.path());
    benchmark::RegisterBenchmark("copy/100MB/korvante", copyLargeFile, copies.path())
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("copy/100MB/cp", copyLargeFileByCp, copies.path(), false)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("copy/100MB/cp_and_sync", copyLargeFileByCp, copies.path(), true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
