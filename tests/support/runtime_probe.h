#pragma once
// For tests: what a running program shows, its forms, controls and menu items
// named by their text. The program's own code reads its controls through their
// typed names (Runtime::caption and the others); these calls take any text and
// fail only at run time, so only tests reach them, through this probe (the
// include check keeps tests/support/ out of the program).

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace platform {

class RuntimeProbe {
  public:
    explicit RuntimeProbe(Runtime& runtime) : rt_(runtime) {}

    const Screen& screen() const { return rt_.screen(); }
    // Draws the screen now, as the loop does before it waits.
    void render() { rt_.render(); }
    bool isLoaded(std::string_view form) const { return rt_.isLoaded(form); }
    // Of any loaded form.
    bool menuChecked(std::string_view item) const { return rt_.menuChecked(item); }
    bool menuOpen() const { return rt_.menuOpen(); }
    std::string activeForm() const { return rt_.activeForm(); }
    // Of the active form; "" when none has the focus.
    std::string focusedControl() const { return rt_.focusedControl(); }
    // A control's or a menu entry's caption on a loaded form.
    std::string caption(std::string_view form, std::string_view control) const {
        return rt_.caption(form, control);
    }
    std::vector<std::string> listItems(std::string_view form, std::string_view control) const {
        return rt_.listItems(form, control);
    }
    int listSelection(std::string_view form, std::string_view control) const {
        return rt_.listSelection(form, control);
    }
    std::string editText(std::string_view form, std::string_view control) const {
        return rt_.editText(form, control);
    }
    // The message or input box in front; nullptr when none is open.
    const BoxView* topBox() const { return rt_.topBox(); }

  private:
    Runtime& rt_;
};

}  // namespace platform
