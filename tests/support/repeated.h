#pragma once
// For tests: a text made of one piece again and again.

#include <string>
#include <string_view>

namespace testing_support {

inline std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace testing_support
