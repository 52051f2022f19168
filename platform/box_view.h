#pragma once
// What can be seen of an open message or input box: the runtime shows it to
// tests, and the box keeps it up to date.

#include <string>
#include <vector>

namespace platform {

struct BoxView {
    std::string title;
    std::string text;    // the message or the prompt
    bool input = false;  // an input box
    std::string field;   // the input box's field
    std::vector<std::string> buttons;
};

}  // namespace platform
