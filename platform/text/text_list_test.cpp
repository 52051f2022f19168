// The list of texts kept back to back in one buffer that grows in place.
#include "platform/text/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A text of the list itself, added while the buffer has to move to grow, is
// read from where it was moved to.
TEST(TextList, AddsItsOwnTextsWhileItGrows) {
    TextList list;
    list.push_back("first");
    std::vector<std::string> expected{"first"};
    for (int i = 0; i < 2000; ++i) {
        const std::size_t middle = list.size() / 2;
        const std::string text = expected[middle];
        if (i % 2 == 0) {
            list.push_back(list[middle]);
            expected.push_back(text);
        } else {
            list.insert(0, list[middle]);
            expected.insert(expected.begin(), text);
        }
        list.push_back("text " + std::to_string(i));
        expected.push_back("text " + std::to_string(i));
    }
    EXPECT_EQ(list.strings(), expected);
}

// Texts up to fifteen bytes lie in their slots, longer ones apart: each size
// around that edge comes back whole, also when the text is one of the list's
// own, and when it is taken in by insert.
TEST(TextList, KeepsTextsOfEverySizeAroundTheSlots) {
    TextList list;
    std::vector<std::string> expected;
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string numbered(size, 'x');
        if (size > 0) numbered.back() = static_cast<char>('a' + size % 26);
        list.push_back(numbered);
        expected.push_back(numbered);
        list.insert(0, list[list.size() - 1]);
        expected.insert(expected.begin(), numbered);
        list.push_back(list[0].substr(0, size / 2));
        expected.push_back(numbered.substr(0, size / 2));
    }
    EXPECT_EQ(list.strings(), expected);
    list.compact();
    list.shrinkToFit();
    EXPECT_EQ(list.strings(), expected);
}

TEST(TextList, CopiesAndLaidOutListsKeepTheirTexts) {
    TextList list(std::vector<std::string>{"b", "", "ccc"});
    list.insert(1, "a");
    TextList copy = list;
    copy.push_back("changed");
    list.compact();
    EXPECT_EQ(list.strings(), (std::vector<std::string>{"b", "a", "", "ccc"}));
    EXPECT_EQ(copy.strings(), (std::vector<std::string>{"b", "a", "", "ccc", "changed"}));

    TextList moved = std::move(copy);
    copy = list;  // a moved-from list takes new texts
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(copy.strings(), list.strings());
    EXPECT_TRUE(TextList().strings().empty());
}

}  // namespace
}  // namespace platform
