#pragma once
// A window's design is a table in code: one row a control, as a form designer
// would store it, plus a table of menu entries and a table binding handlers to
// (control, event). Handlers are free functions named control_event that take
// the runtime. Code names a window, a control or a menu entry through a typed
// name made while compiling from the design, so a misspelt name stops the build.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/forms/layout.h"

namespace platform {

class Runtime;
using Handler = void (*)(Runtime&);

enum class ControlKind {
    Label,
    CommandButton,
    ListBox,
    ComboBox,
    FileList,
    TextBox,
    Timer,
    EditField,
};
enum class EventKind { Click, GotFocus, Load, Timer };

// A colour the window layer chooses (a command button's foreground).
inline constexpr int LayerColour = -1;

struct ControlSettings {
    bool border = false;  // a single-line border; the text area is one cell in
    Align align = Align::Left;
    bool sorted = false;     // list boxes
    bool tabStop = false;    // can take the focus by Tab
    bool multiLine = false;  // text boxes
    bool enabled = true;
    bool visible = true;
    int interval = 0;               // timers, in milliseconds
    std::string_view pattern = {};  // file lists, such as "*.SAV"
    bool accessKey = true;          // labels: "&" marks an access key; false shows it as it is
    bool selected = false;          // edit fields: the text starts selected, so typing replaces it
};

struct ControlDesign {
    int no = 0;
    std::string_view name;
    ControlKind kind = ControlKind::Label;
    int top = 0;  // in cells of the window's client area
    int left = 0;
    int height = 0;
    int width = 0;
    int bg = 0;
    int fg = 0;
    int tab = 0;               // position in the tab order
    std::string_view caption;  // caption, text, or a combo box's edit text
    ControlSettings settings = {};
};

enum class MenuLevel { Title, Item };

// Menu entries in bar order: each title followed by its items.
struct MenuDesign {
    int no = 0;
    std::string_view name;
    MenuLevel level = MenuLevel::Title;
    std::string_view caption;  // may be empty: an untitled title
    bool checked = false;
};

struct WindowDesign {
    std::string_view name;
    std::string_view caption;  // drawn as the title only in a border
    int top = 0;               // screen cells
    int left = 0;
    int height = 25;
    int width = 80;
    bool border = false;
    bool controlBox = false;
    int bg = 0;
    int fg = 7;
    int titleFg = LayerColour;  // the title's foreground; LayerColour: the window's own
    // A modal window (a box) takes these keys besides every form's: Esc presses
    // its cancel button, Enter where no button has the focus presses its default
    // button, and while a button has the focus Left and Right move as Shift+Tab
    // and Tab do, and a button's access key presses it without Alt.
    bool modal = false;
    std::string_view defaultButton = {};
    std::string_view cancelButton = {};
};

// A name of a window, a control or a menu entry. Made only while compiling: from
// a window's design (Design below), which stops the build at a name it does not
// hold, or declared once for names that code below the window must know and
// checked against the window's design there.
template <typename Of>
class DesignName {
  public:
    consteval explicit DesignName(std::string_view text) : text_(text) {}
    constexpr std::string_view text() const { return text_; }
    friend constexpr bool operator==(DesignName, DesignName) = default;

  private:
    std::string_view text_;
};
using WindowName = DesignName<WindowDesign>;
using ControlName = DesignName<ControlDesign>;
using MenuName = DesignName<MenuDesign>;

// Not constexpr: calling one while compiling stops the build at the name asked for.
inline void noControlOfThisNameInTheWindow() {}
inline void noMenuEntryOfThisNameInTheWindow() {}

// A window's design, the window and the tables of its controls and menu entries,
// gives the names that its code uses.
struct Design {
    WindowDesign window;
    std::span<const ControlDesign> controls;
    std::span<const MenuDesign> menus = {};

    consteval WindowName windowName() const { return WindowName(window.name); }
    consteval ControlName control(std::string_view name) const {
        if (!hasControl(name)) noControlOfThisNameInTheWindow();
        return ControlName(name);
    }
    consteval MenuName menu(std::string_view name) const {
        if (!hasMenu(name)) noMenuEntryOfThisNameInTheWindow();
        return MenuName(name);
    }
    constexpr bool hasControl(std::string_view name) const {
        for (const ControlDesign& c : controls)
            if (c.name == name) return true;
        return false;
    }
    constexpr bool hasMenu(std::string_view name) const {
        for (const MenuDesign& m : menus)
            if (m.name == name) return true;
        return false;
    }
};

// A handler bound to (control, event). Code names the control, menu entry or
// window by its typed name; a name given as text is still checked against the
// window by FormDefinition below.
struct HandlerBinding {
    constexpr HandlerBinding(std::string_view name, EventKind on = EventKind::Click,
                             Handler call = nullptr)
        : control(name), event(on), handler(call) {}
    template <typename Of>
    constexpr HandlerBinding(DesignName<Of> name, EventKind on, Handler call)
        : HandlerBinding(name.text(), on, call) {}

    std::string_view control;  // a control, a menu entry, or the window itself (Load)
    EventKind event = EventKind::Click;
    Handler handler = nullptr;
};

// The first handler binding that names nothing in its window, -1 when there is
// none. A Load binding names the window; any other names one of its controls or
// menu entries, spelt exactly.
constexpr int firstUnboundHandler(const WindowDesign& window,
                                  std::span<const ControlDesign> controls,
                                  std::span<const MenuDesign> menus,
                                  std::span<const HandlerBinding> handlers) {
    const Design design{window, controls, menus};
    const auto names = [&](const HandlerBinding& b) {
        if (b.event == EventKind::Load) return b.control == window.name;
        return design.hasControl(b.control) || design.hasMenu(b.control);
    };
    for (size_t i = 0; i < handlers.size(); ++i)
        if (!names(handlers[i])) return static_cast<int>(i);
    return -1;
}

// Not constexpr: calling it stops the compiler at a window whose binding is misspelt.
inline void aHandlerBindingNamesNothingInItsWindow() {}

struct FormDefinition {
    // Made while compiling, so that a handler bound to a misspelt name, which
    // would never be called, stops the build instead.
    consteval FormDefinition(const WindowDesign& w, std::span<const ControlDesign> c,
                             std::span<const MenuDesign> m, std::span<const HandlerBinding> h)
        : window(w), controls(c), menus(m), handlers(h) {
        if (firstUnboundHandler(w, c, m, h) >= 0) aHandlerBindingNamesNothingInItsWindow();
    }
    consteval FormDefinition(const Design& d, std::span<const HandlerBinding> h)
        : FormDefinition(d.window, d.controls, d.menus, h) {}
    // A window the window layer builds while running (a message or input box):
    // it binds no handler, so there is no name to check.
    struct BuiltIn {};
    FormDefinition(BuiltIn, const WindowDesign& w, std::span<const ControlDesign> c)
        : window(w), controls(c) {}

    WindowDesign window;
    std::span<const ControlDesign> controls;
    std::span<const MenuDesign> menus;
    std::span<const HandlerBinding> handlers;
};

}  // namespace platform
