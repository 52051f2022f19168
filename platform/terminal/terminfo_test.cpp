// Our expansion of parameterised terminfo strings against the terminfo
// library's own, over the strings the program uses of several terminals.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

// Last: <term.h> defines a macro for every capability name.
#include <term.h>

namespace platform {
namespace {

// Feeds the same string and numbers to expandParameters() and to the library's tiparm() and
// expects equal bytes, so no expected output is written here. It depends on the terminal entries
// installed on the machine.
TEST(Terminfo, ParametersAreExpandedAsTheLibraryDoesIt) {
    struct Use {
        const char* capability;
        // Each inner list is one call: the first parameter and, for cup, the second.
        std::vector<std::vector<int>> parameters;
    };
    const std::vector<Use> uses = {
        {"cup", {{0, 0}, {24, 79}, {9, 10}, {99, 199}}},
        {"hpa", {{0}, {9}, {79}}},
        {"cub", {{1}, {12}}},
        {"cuf", {{1}, {100}}},
        {"setaf", {{0}, {7}, {8}, {15}, {255}, {0xAA5500}, {0xFFFFFF}}},
        {"setab", {{0}, {7}, {8}, {15}, {255}, {0x0000AA}, {0x555555}}},
        {"setf", {{0}, {1}, {3}, {4}, {6}, {7}}},
        {"setb", {{1}, {6}}},
    };
    int compared = 0;
    for (const char* term : {"xterm", "xterm-256color", "xterm-direct", "screen", "linux",
                             "tmux-256color", "vt100", "rxvt", "putty-256color", "ansi"}) {
        int status = 0;
        if (setupterm(term, STDOUT_FILENO, &status) != 0) continue;  // not installed here
        for (const Use& use : uses) {
            const char* raw = tigetstr(use.capability);
            if (raw == nullptr || raw == reinterpret_cast<char*>(-1)) continue;
            // Both expansions get the string without padding, as the program keeps it.
            const std::string cap = withoutPadding(raw);
            for (const std::vector<int>& p : use.parameters) {
                const int p2 = p.size() > 1 ? p[1] : 0;
                // Copied into a std::string at once, because the library reuses its result buffer.
                const std::string expected = tiparm(cap.c_str(), p[0], p2);
                EXPECT_EQ(expandParameters(cap, p[0], p2), expected)
                    << term << " " << use.capability << " " << p[0] << "," << p2;
                ++compared;
            }
        }
        // Each terminal's entry is freed before the next setupterm() loads another.
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    // Keeps the test from passing on a machine with hardly any entries. One terminal gives at most
    // 33 comparisons, so three reach only 99 and at least four are needed.
    EXPECT_GT(compared, 100);
}

// Runs without the database: results worked out by hand for single operators, nested conditions
// and strings that break off early.
TEST(Terminfo, TheStackLanguage) {
    struct Case {
        const char* cap;
        // Also carries characters: 'x' is passed as its number, and %c turns it back.
        int p1, p2;
        const char* expected;
    };
    const Case cases[] = {
        {"%p1%d;%p2%d", 3, 4, "3;4"},
        {"%i%p1%d;%p2%d", 3, 4, "4;5"},
        {"%p1%02d|%p1%x|%p1%X|%p1%o", 10, 0, "10|a|A|12"},
        {"%p1%c%'A'%c", 'x', 0, "xA"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 3, 0, "<"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 12, 0, ">"},
        {"%?%p1%{8}%<%t<%e%p1%{16}%<%t>%e=%;", 99, 0, "="},
        {"%?%p1%t%?%p2%tboth%eone%;%eneither%;", 1, 0, "one"},
        {"%?%p1%t%?%p2%tboth%eone%;%eneither%;", 0, 1, "neither"},
        {"%p1%Pa%ga%ga%*%d", 7, 0, "49"},
        {"%p1%{0}%/%d %p1%{0}%m%d", 7, 0, "0 0"},  // no division by zero
        {"%p1%!%d%p1%~%d", 0, 0, "1-1"},
        {"100%%", 0, 0, "100%"},
        {"%", 0, 0, "%"},
        {"%?%p1%t", 0, 0, ""},  // an unfinished condition ends the string
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandParameters(c.cap, c.p1, c.p2), c.expected) << c.cap;
}

}  // namespace
}  // namespace platform
