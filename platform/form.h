#pragma once
// A loaded form: its window, its controls made from the design table, its menu
// bar, and which control has its focus.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/menu_bar.h"
#include "platform/screen.h"

namespace platform {

class Form {
  public:
    Form(const FormDefinition& definition, std::int64_t now);

    std::string_view name() const { return def.window.name; }

    Control* find(std::string_view controlName) const;
    // The name matched ignoring case; it must have the same length.
    Control* findIgnoringCase(std::string_view controlName) const;
    int indexOf(const Control* control) const;
    Control* focused() const { return focus >= 0 ? controls[focus].get() : nullptr; }
    // The topmost control under a cell: a dropped-down list first.
    Control* controlAt(int row, int col) const;

    // The controls that Tab visits, in tab order.
    std::vector<int> tabOrder() const;
    Handler handler(std::string_view control, EventKind event) const;

    void draw(Screen& screen, bool active, bool takesInput) const;
    bool onControlBox(const MouseClick& click) const;

    const FormDefinition def;  // a copy: the registry may grow while it is loaded
    Rect rect;
    Rect client;
    std::optional<MenuBar> menu;
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<TimerControl*> timers;  // among the controls, found once at load
    int focus = -1;
};

}  // namespace platform
