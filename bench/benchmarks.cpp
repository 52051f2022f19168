// korvante_bench: the hot paths behind the probe's figures, headless.
//
// Start-up and frame composition run the real program under a ScriptedTerminal
// and a FakeClock; the file list runs over a SAVES of 10,000 saves made once in
// a temporary directory. Run briefly by `make bench`; never by CI.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/game_dir.h"

#include "app/korvante.h"
#include "dialogs/fjet.h"
#include "dialogs/fload.h"
#include "platform/boxes.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/layout.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "platform/scripted_terminal.h"

namespace {

using bench::GameDir;
using bench::saveRecord;
using bench::writeFile;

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
};

// ---- Start-up and frame composition ---------------------------------------------

// INTRO.BAT, Fmain's load and its first frame, as the real start-up does them,
// less the terminal.
void startUp(benchmark::State& state, const fs::path& dir) {
    for (auto _ : state) {
        Headless h(dir);
        h.run();
        benchmark::DoNotOptimize(h.rt.screen());
    }
}

// One whole frame: every form drawn into the screen model, then presented.
void renderMainWindow(benchmark::State& state, const fs::path& dir) {
    Headless h(dir);
    h.run();
    for (auto _ : state) {
        h.rt.render();
        benchmark::DoNotOptimize(h.rt.screen());
    }
}

void renderLoadDialog(benchmark::State& state, const fs::path& dir) {
    Headless h(dir);
    h.term.alt('g').type("l");
    h.run();
    if (h.rt.activeForm() != "Fload") throw std::runtime_error("the load dialog did not open");
    for (auto _ : state) {
        h.rt.render();
        benchmark::DoNotOptimize(h.rt.screen());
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
    return h.rt.screen();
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

// The load dialog's own file list, from its design table.
const platform::ControlDesign& fileSavesDesign() {
    for (const platform::ControlDesign& d : fload::form().controls) {
        if (d.name == "File_Saves") return d;
    }
    throw std::runtime_error("the load dialog has no File_Saves");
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
        benchmark::DoNotOptimize(list.items().data());
    }
    state.counters["items"] = static_cast<double>(list.items().size());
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
    const int last = static_cast<int>(list.items().size()) - 1;
    for (auto _ : state) {
        list.onKey(list.selected() == last ? home : pageDown);
        list.draw(screen, focused);
        benchmark::DoNotOptimize(screen);
    }
}

// ---- Floods of input ------------------------------------------------------------

// A paste reaches a control as one key per character, each followed by a frame
// of that control. Each run times the whole flood and the key after it: what a
// player waits for between pasting and seeing that key answered.
constexpr int PasteLength = 100000;
constexpr int LetterFlood = 20000;
constexpr int FloodListItems = 50000;

platform::KeyPress charKey(char32_t ch) {
    return {platform::Key::Char, ch};
}

// Letters with an accented one among them, as a pasted text would have.
char32_t pastedChar(int i) {
    return i % 10 == 9 ? U'\u00e9' : static_cast<char32_t>(U'a' + i % 26);
}

const platform::ControlDesign& comboLocationDesign() {
    for (const platform::ControlDesign& d : fjet::form().controls) {
        if (d.name == "Combo_Location") return d;
    }
    throw std::runtime_error("the travel dialog has no Combo_Location");
}

void comboPaste(benchmark::State& state) {
    const platform::ControlDesign& design = comboLocationDesign();
    platform::Screen screen;
    const platform::DrawState focused{true, true, true};
    for (auto _ : state) {
        platform::ComboControl combo(design, screenRect(design));
        for (int i = 0; i < PasteLength; ++i) {
            combo.onKey(charKey(pastedChar(i)));
            combo.draw(screen, focused);
        }
        combo.onKey({platform::Key::Home});
        combo.draw(screen, focused);
        benchmark::DoNotOptimize(screen);
    }
}

void inputBoxPaste(benchmark::State& state) {
    platform::Screen screen;
    for (auto _ : state) {
        platform::ModalBox box("Name of the saved game:", "Save", {"OK", "Cancel"}, true, "MYGAME");
        for (int i = 0; i < PasteLength; ++i) {
            box.onKey(charKey(pastedChar(i)));
            box.draw(screen);
        }
        box.onKey({platform::Key::Home});
        box.draw(screen);
        benchmark::DoNotOptimize(screen);
    }
}

// Letters that start no item, typed into a file list of 50,000 saves.
void listLetterFlood(benchmark::State& state) {
    const platform::ControlDesign& design = fileSavesDesign();
    std::vector<std::string> names;
    for (int i = 0; i < FloodListItems; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SAVE%05d.SAV", i);
        names.emplace_back(name);
    }
    platform::Screen screen;
    const platform::DrawState focused{true, true, true};
    for (auto _ : state) {
        platform::FileListControl list(design, screenRect(design));
        list.setItems(names);
        for (int i = 0; i < LetterFlood; ++i) {
            list.onKey(charKey(i % 2 == 0 ? U'x' : U'Z'));
            list.draw(screen, focused);
        }
        list.onKey({platform::Key::Down});
        list.draw(screen, focused);
        benchmark::DoNotOptimize(screen);
    }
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

    benchmark::RegisterBenchmark("flood/combo_paste_100000", comboPaste)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("flood/input_box_paste_100000", inputBoxPaste)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("flood/list_letters_20000_in_50000", listLetterFlood)
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
