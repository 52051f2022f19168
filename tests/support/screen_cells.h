#pragma once
// For tests: a row of screen cells as text, one cell a step: its character with
// its marks, "_" for the right half of a wide character.

#include <string>

#include "platform/forms/screen.h"
#include "platform/text/text.h"

namespace testing_support {

inline std::string cells(const platform::Screen& screen, int row, int col, int width) {
    std::string out;
    for (int c = col; c < col + width; ++c) {
        const platform::Cell& cell = screen.at(row, c);
        if (cell.continuation()) {
            out += '_';
            continue;
        }
        platform::appendUtf8(out, cell.ch);
        for (const char32_t mark : cell.marks)
            if (mark != 0) platform::appendUtf8(out, mark);
    }
    return out;
}

}  // namespace testing_support
