#pragma once
// What a message box offers and answers, and what can be seen of an open message
// or input box: the runtime shows it to tests, and the box keeps it up to date.

#include <string>
#include <vector>

namespace platform {

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct BoxView {
    std::string title;
    std::string text;    // the message or the prompt
    bool input = false;  // an input box
    std::string field;   // the input box's field
    std::vector<std::string> buttons;
};

}  // namespace platform
