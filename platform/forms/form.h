#pragma once
// A loaded form: its window, its controls made from the design table, its menu
// bar, its timers and which control has its focus. The form keeps that state to
// itself: it answers what a key, a click or the time asks of it, and the runtime
// runs the handlers. A form never calls a handler.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/design.h"
#include "platform/forms/menu_bar.h"
#include "platform/forms/screen.h"
#include "platform/forms/timer_queue.h"

namespace platform {

// What an input on a form asks the runtime to do once the form is done with it.
struct FormAction {
    enum class Kind {
        None,    // nothing, or the form handled it alone
        Choose,  // a menu entry was chosen: run its Click handler
        Click,   // the control was clicked: run its Click handler
        Focus,   // give the control the focus
        Press,   // give the command button the focus, then run its Click handler
        Touch,   // a click on the control: give it the focus, then let it take the click
    };
    Kind kind = Kind::None;
    Control* control = nullptr;
    std::string entry;    // the menu entry chosen
    bool redraw = false;  // what the form shows changed
};

// Carries out an action for whoever runs the form: focus(control) gives the
// control the focus and answers whether the form is still there after it,
// click(name) clicks a control or a menu entry. Answers whether a touched
// control changed what it shows (an edit field's cursor moved by the click).
template <class Focus, class Click>
bool carryOut(const FormAction& action, const MouseClick* click, Focus&& focus, Click&& clickOn) {
    switch (action.kind) {
        case FormAction::Kind::None:
            return false;
        case FormAction::Kind::Choose:
            clickOn(std::string_view(action.entry));
            return false;
        case FormAction::Kind::Click:
            clickOn(action.control->name());
            return false;
        case FormAction::Kind::Focus:
            focus(*action.control);
            return false;
        case FormAction::Kind::Press:
            if (focus(*action.control)) clickOn(action.control->name());
            return false;
        case FormAction::Kind::Touch: {
            // The control takes the click once it has the focus.
            if (!focus(*action.control)) return false;
            const Reaction reaction = action.control->onClick(*click);
            if (reaction == Reaction::Clicked) clickOn(action.control->name());
            return reaction == Reaction::Handled;
        }
    }
    return false;
}

enum class NameMatch { Exact, IgnoringCase };

// What setting a caption did.
enum class CaptionChange { NotFound, Same, Changed };

class Form {
  public:
    Form(const FormDefinition& definition, std::int64_t now);

    std::string_view name() const { return def_.window.name; }
    bool contains(int row, int col) const { return rect_.contains(row, col); }
    bool onControlBox(const MouseClick& click) const;
    Handler handler(std::string_view control, EventKind event) const;

    Control* find(std::string_view controlName) const;
    Control* focused() const { return focus_ >= 0 ? controls_[focus_].get() : nullptr; }

    // ---- Focus ---------------------------------------------------------------
    // Gives the control the focus; false when it had it already. The control
    // that had it is told it lost it.
    bool focusTo(const Control& control);
    // Where Tab (step 1) or Shift+Tab (step -1) moves the focus, wrapping round;
    // without a focus, the first or the last in the tab order. nullptr when no
    // control is in the tab order.
    Control* tabNeighbour(int step) const;
    // Alt+letter: opens the menu title with that access key (Kind::None), or
    // presses the command button (Kind::Press), or focuses the control after the
    // label (Kind::Focus) with it. nullopt when the key names nothing here.
    std::optional<FormAction> accessKey(char32_t ch);

    // ---- Input ---------------------------------------------------------------
    // A key on the active form (F6 is the runtime's).
    FormAction onKey(const KeyPress& key);
    // A left click on the form, which is already in front.
    FormAction onClick(const MouseClick& click);
    // Goes to the focused control, unless a menu is open; true when that
    // changed what the control shows.
    bool onPaste(const Paste& piece);
    // The wheel scrolls the list under the pointer; nothing else answers it.
    // True when the list moved.
    bool onWheel(const MouseClick& click);

    // ---- Menu ----------------------------------------------------------------
    bool menuOpen() const { return menu_ && menu_->isOpen(); }
    void closeMenu();
    std::optional<bool> menuChecked(std::string_view item) const;
    // False when there is no such item.
    bool setMenuChecked(std::string_view item, bool checked);

    // ---- Captions --------------------------------------------------------------
    // The caption of the control or, failing that, the menu entry of this name;
    // nullptr when there is neither. Matched ignoring case, a name must still
    // have the same length.
    const std::string* caption(std::string_view name, NameMatch match = NameMatch::Exact) const;
    CaptionChange setCaption(std::string_view name, std::string_view text,
                             NameMatch match = NameMatch::Exact);

    // ---- Timers ----------------------------------------------------------------
    // When the next of its ticking timers is due; nullopt when none waits.
    std::optional<std::int64_t> nextTimerDue() const;
    // A timer due at now, its tick taken (timer_queue.h); it does not tick again
    // until timerFinished. The name is the timer control's own; nullopt when
    // none is due.
    std::optional<std::string_view> takeDueTimer(std::int64_t now);
    void timerFinished(std::string_view timer);

    void draw(Screen& screen, bool active, bool takesInput) const;
    // Where the cursor rests while the form is active: on the open menu's
    // highlighted entry, else on the focused control; nullopt when neither.
    std::optional<CellPos> focusCell() const;

  private:
    int indexOf(const Control* control) const;
    // The topmost control under a cell: a dropped-down list first.
    Control* controlAt(int row, int col) const;
    // The controls that Tab visits, in tab order.
    std::vector<int> tabOrder() const;
    Control* focusableAfterLabel(int labelTab) const;
    // The control or, failing that, the menu entry whose caption a name reaches.
    struct CaptionOwner {
        Control* control = nullptr;
        MenuBar::Entry* entry = nullptr;
        bool found() const { return control || entry; }
    };
    CaptionOwner findCaption(std::string_view name, NameMatch match);
    static FormAction chosen(std::optional<std::string> entry);
    FormAction keyAction(const KeyPress& key);
    // The keys of a modal window (design.h) that its focused control left.
    std::optional<FormAction> modalKey(const KeyPress& key, const Control& focus);
    std::optional<FormAction> press(std::string_view button);
    FormAction clickAction(const MouseClick& click);
    MenuBar::Place menuPlace() const { return menu_ ? menu_->place() : MenuBar::Place{}; }

    const FormDefinition def_;  // a copy: the registry may grow while it is loaded
    Rect rect_;
    Rect client_;
    std::optional<MenuBar> menu_;
    std::vector<std::unique_ptr<Control>> controls_;
    TimerQueue timers_;  // its ticking timers
    int focus_ = -1;
};

}  // namespace platform
