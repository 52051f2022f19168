#pragma once
// For tests: the key presses a script or a control is given.

#include "platform/forms/input.h"

namespace testing_support {

inline platform::KeyPress key(platform::Key k) {
    return platform::KeyPress{.key = k};
}

inline platform::KeyPress ch(char32_t c) {
    return platform::KeyPress{.key = platform::Key::Char, .ch = c};
}

}  // namespace testing_support
