// Caption layout and drawing on any text, in any area.
//
// Input: five bytes for the area (width, height, top, left; the fifth picks the
// alignment and whether "&" marks an access key), then the caption as UTF-8,
// valid or not. Widths run from -1 to 98 and heights from -1 to 28, so 0, 1 and
// areas wider or taller than the screen all come up; the area may stick out of
// the screen on any side.
//
// Checks: every laid-out line fits the width, measured in cells (a wide
// character two, a mark none), and is a faithful piece of the text; there are
// no more lines than rows; wrapping keeps every character but the blanks it
// breaks at; drawing touches no cell outside the area, at most one character
// takes the access-key colour, no control character reaches a cell, and every
// wide character has its right half beside it, in its colour.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "platform/forms/layout.h"
#include "platform/forms/screen.h"
#include "platform/text/text.h"

namespace {

using platform::Align;
using platform::CaptionLine;
using platform::Rect;
using platform::Screen;

constexpr std::uint8_t Untouched = platform::attribute(0, 7);
constexpr std::uint8_t TextColour = platform::attribute(1, 14);
constexpr std::uint8_t KeyColour = platform::attribute(1, 15);

struct Case {
    Rect area;
    Align align = Align::Left;
    bool accessKeys = false;
    std::string_view caption;
};

int byteAt(std::string_view input, size_t i) {
    return static_cast<unsigned char>(input[i]);
}

Case caseOf(std::string_view input) {
    Case c;
    c.area.width = byteAt(input, 0) % 100 - 1;
    c.area.height = byteAt(input, 1) % 30 - 1;
    c.area.top = byteAt(input, 2) % 32 - 3;
    c.area.left = byteAt(input, 3) % 96 - 8;
    static constexpr Align aligns[] = {Align::Left, Align::Right, Align::Center};
    c.align = aligns[byteAt(input, 4) % 3];
    c.accessKeys = (byteAt(input, 4) & 4) != 0;
    c.caption = input.substr(5);
    return c;
}

bool isLineEnd(char32_t ch) {
    return ch == U'\r' || ch == U'\n';
}

void checkLayout(std::u32string_view text, int width, int height) {
    const std::vector<CaptionLine> lines = platform::layoutCaption(text, width, height);
    if (width <= 0 || height <= 0) {
        fuzz::check(lines.empty(), "lines laid out in an area without room");
        return;
    }
    fuzz::check(!lines.empty(), "a caption laid out as no line at all");
    fuzz::check(lines.size() <= static_cast<size_t>(height), "more lines than the area has rows");
    size_t next = 0;
    for (const CaptionLine& line : lines) {
        fuzz::check(platform::textWidth(line.text) <= width, "a line wider than the area");
        fuzz::check(line.start >= next && line.start <= text.size(),
                    "a line that starts before the line above it ends");
        fuzz::check(line.start + line.text.size() <= text.size(), "a line past the text's end");
        for (size_t i = 0; i < line.text.size(); ++i) {
            const char32_t source = text[line.start + i];
            fuzz::check(!isLineEnd(source), "a line that runs over a line end");
            fuzz::check(line.text[i] == (source == U'\t' ? U' ' : source),
                        "a line that differs from the text it was laid out from");
        }
        next = line.start + line.text.size();
    }
}

// What wrapping must keep: everything but the blanks and the line ends.
std::u32string withoutBreaks(std::u32string_view text) {
    std::u32string kept;
    for (const char32_t ch : text)
        if (ch != U' ' && !isLineEnd(ch)) kept.push_back(ch);
    return kept;
}

void checkWrap(std::u32string_view text, int width) {
    const std::vector<std::u32string> lines = platform::wrapText(text, width);
    if (width <= 0) {
        fuzz::check(lines.empty(), "text wrapped into no width at all");
        return;
    }
    fuzz::check(!lines.empty(), "a text wrapped into no line at all");
    std::u32string shown;
    for (const std::u32string& line : lines) {
        // A character wider than the whole width stands alone on its line.
        const int cells = platform::textWidth(line);
        fuzz::check(cells <= width || cells == platform::displayWidth(line[0]),
                    "a wrapped line wider than asked");
        shown += line;
    }
    fuzz::check(withoutBreaks(shown) == withoutBreaks(text), "wrapping lost or added characters");
}

void checkAccessKey(std::string_view caption) {
    const platform::AccessCaption parsed = platform::parseAccessKey(caption);
    fuzz::check(parsed.text.size() <= platform::decodeUtf8(caption).size(),
                "taking out the markers made the caption longer");
    fuzz::check(parsed.keyIndex >= -1 && parsed.keyIndex < static_cast<int>(parsed.text.size()),
                "an access key outside the caption");
}

// A cell holds no control character, and the two halves of a wide character
// stand side by side in one colour.
void checkCell(const Screen& screen, int row, int col) {
    const platform::Cell& cell = screen.at(row, col);
    for (const char32_t mark : cell.marks)
        fuzz::check(mark == 0 || !platform::isControlCharacter(mark),
                    "a control character as a mark");
    if (cell.continuation()) {
        fuzz::check(col > 0 && platform::displayWidth(screen.at(row, col - 1).ch) == 2,
                    "the right half of a wide character without its left one");
        fuzz::check(col > 0 && screen.at(row, col - 1).attr == cell.attr,
                    "the halves of a wide character in different colours");
        return;
    }
    fuzz::check(!platform::isControlCharacter(cell.ch), "a control character in a cell");
    fuzz::check(platform::displayWidth(cell.ch) != 0, "a mark in a cell of its own");
    if (platform::displayWidth(cell.ch) == 2)
        fuzz::check(col + 1 < platform::ScreenColumns && screen.at(row, col + 1).continuation(),
                    "a wide character without its right half");
}

void checkDrawing(const Case& c) {
    Screen screen;
    screen.clear(Untouched);
    platform::drawCaption(screen, c.area, c.caption, c.align, TextColour, KeyColour, c.accessKeys);
    int keyCells = 0;
    for (int row = 0; row < platform::ScreenRows; ++row) {
        for (int col = 0; col < platform::ScreenColumns; ++col) {
            const platform::Cell& cell = screen.at(row, col);
            checkCell(screen, row, col);
            if (c.area.width > 0 && c.area.height > 0 && c.area.contains(row, col)) {
                keyCells += cell.attr == KeyColour && !cell.continuation() ? 1 : 0;
            } else {
                fuzz::check(cell == platform::Cell{U' ', Untouched},
                            "a cell drawn outside the area");
            }
        }
    }
    fuzz::check(keyCells <= (c.accessKeys ? 1 : 0), "more than one access key drawn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 5) return -1;
    const Case c = caseOf(input);
    const std::u32string text = platform::decodeUtf8(c.caption);
    checkLayout(text, c.area.width, c.area.height);
    checkWrap(text, c.area.width);
    checkAccessKey(c.caption);
    checkDrawing(c);
    return 0;
}
