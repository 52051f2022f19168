#pragma once
// For tests: a region of the screen as a picture, written in the test the way
// the screen looks. The text a row a line (each line ends in "\n"), as cells()
// shows a row; and where colour matters, the colours a letter a cell, from a
// legend the test gives ('?' for a colour the legend does not name):
//
//     EXPECT_EQ(pictureText(screen, {2, 0, 3, 8}),
//               "┌──────┐\n"
//               "│apple │\n"
//               "└──────┘\n");
//     EXPECT_EQ(pictureColours(screen, {3, 1, 1, 6}, {{'h', attribute(9, 0)}}),
//               "hhhhhh\n");

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/forms/screen.h"
#include "tests/support/screen_cells.h"

namespace testing_support {

inline std::string pictureText(const platform::Screen& screen, const platform::Rect& region) {
    std::string out;
    for (int r = region.top; r <= region.bottom(); ++r)
        out += cells(screen, r, region.left, region.width) + "\n";
    return out;
}

struct ColourLetter {
    char letter;
    std::uint8_t attr;
};

inline std::string pictureColours(const platform::Screen& screen, const platform::Rect& region,
                                  std::initializer_list<ColourLetter> legend) {
    std::string out;
    for (int r = region.top; r <= region.bottom(); ++r) {
        for (int c = region.left; c <= region.right(); ++c) {
            char letter = '?';
            for (const ColourLetter& l : legend)
                if (l.attr == screen.at(r, c).attr) letter = l.letter;
            out += letter;
        }
        out += "\n";
    }
    return out;
}

}  // namespace testing_support
