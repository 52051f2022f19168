#pragma once
// For tests: a paste comes in one piece for each read it arrived in, so the
// pieces depend on how its bytes were fed; joined, they are the paste.

#include <variant>
#include <vector>

#include "platform/forms/input.h"

namespace testing_support {

inline std::vector<platform::InputEvent> joinedPastes(
    const std::vector<platform::InputEvent>& events) {
    std::vector<platform::InputEvent> out;
    for (const platform::InputEvent& e : events) {
        const auto* piece = std::get_if<platform::Paste>(&e);
        auto* last = out.empty() ? nullptr : std::get_if<platform::Paste>(&out.back());
        if (piece && piece->continued && last) {
            last->text += piece->text;
        } else {
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace testing_support
