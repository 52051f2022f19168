/*
 * Runs one window: it builds the controls, menu bar and timers from a design, turns input into
 * actions and draws the whole. Keys and clicks do not run handlers here; they come back as a
 * FormAction naming what should happen and to which control, and the caller carries it out with
 * the help of handler(). A change of focus is likewise proposed first and takes effect in focusTo.
 * An open menu comes before the controls for keys, clicks and pastes. The controls stay in design
 * order, which decides both what is drawn on top and what focus_, an index into them, refers to.
 */
#include "platform/forms/form.h"

#include <algorithm>

#include "platform/forms/layout.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {

// The definition holds its tables as spans and the controls refer to their design rows, so those
// tables must outlive the form.
Form::Form(const FormDefinition& definition, std::int64_t now) : def_(definition) {
    const WindowDesign& w = def_.window;
    rect_ = {w.top, w.left, w.height, w.width};
    client_ = w.border ? rect_.inner() : rect_;
    if (!def_.menus.empty()) {
        menu_.emplace(def_.menus, client_.top);
        // The menu bar was just given this row, so the client area starts one lower. In a bordered
        // window at row 0 with height 25 the client area is rows 1 to 23, and with a menu 2 to 23;
        // a control designed at top 0 then lands in row 2.
        client_.top += 1;
        client_.height -= 1;
    }
    for (const ControlDesign& d : def_.controls) {
        const Rect r{client_.top + d.top, client_.left + d.left, d.height, d.width};
        controls_.push_back(makeControl(d, r));
        // A timer that is disabled or has no interval still becomes a control, but gets no entry
        // in the queue and so does not come due.
        if (auto* timer = dynamic_cast<TimerControl*>(controls_.back().get());
            timer && timer->ticks())
            timers_.add(timer->name(), d.settings.interval, now);
    }
}

// The three cells after the top left corner, where draw starts the control box text: columns 1 to
// 3 for a window at column 0.
bool Form::onControlBox(const MouseClick& click) const {
    return def_.window.border && def_.window.controlBox && click.row == rect_.top &&
           click.col >= rect_.left + 1 && click.col <= rect_.left + 3;
}

// The first matching row wins if a pair is bound twice. A null result means that there is nothing
// to call, so callers must test it.
Handler Form::handler(std::string_view control, EventKind event) const {
    for (const HandlerBinding& b : def_.handlers)
        if (b.control == control && b.event == event) return b.handler;
    return nullptr;
}

Control* Form::find(std::string_view controlName) const {
    for (const auto& c : controls_)
        if (c->name() == controlName) return c.get();
    return nullptr;
}

// Compares addresses, not names; a control that is not this form's gives -1.
int Form::indexOf(const Control* control) const {
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].get() == control) return static_cast<int>(i);
    return -1;
}

// Finds what the user sees at a cell. Dropped-down lists are drawn over everything else, so they
// are asked first; the rest are searched backwards because draw paints later controls over earlier
// ones. Labels and disabled controls are returned as well, so callers check canFocus themselves.
Control* Form::controlAt(int row, int col) const {
    for (const auto& c : controls_)
        if (c->overlayContains(row, col)) return c.get();
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const Control& c = **it;
        if (c.design().kind == ControlKind::Timer || !c.design().settings.visible) continue;
        if (c.rect().contains(row, col)) return it->get();
    }
    return nullptr;
}

// ---- Focus ------------------------------------------------------------------------

std::vector<int> Form::tabOrder() const {
    std::vector<int> order;
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->inTabOrder()) order.push_back(static_cast<int>(i));
    // The sort must be stable so that controls with equal tab numbers keep their design order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return controls_[a]->design().tab < controls_[b]->design().tab;
    });
    return order;
}

bool Form::focusTo(const Control& control) {
    const int index = indexOf(&control);
    if (focus_ == index) return false;
    // The old control is told before focus_ changes, since focused() goes by it; a combo box
    // closes its list at this point.
    if (Control* old = focused()) old->onBlur();
    focus_ = index;
    return true;
}

Control* Form::tabNeighbour(int step) const {
    const auto order = tabOrder();
    if (order.empty()) return nullptr;
    auto at = std::find(order.begin(), order.end(), focus_);
    // The focus may be on a control outside the tab order, for instance one that was clicked but
    // is no tab stop. Starting at -1 going forward then gives the first stop, and 0 going back
    // gives the last.
    int pos = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
    const int n = static_cast<int>(order.size());
    // The added n keeps the index from being negative: with three stops, one step back from 0
    // gives -1 % 3 = -1, then 2, and one step on from 2 gives 0.
    return controls_[order[static_cast<size_t>(((pos + step) % n + n) % n)]].get();
}

// An empty action and nullopt differ: the first says that the key was used and nothing is left to
// do, the second lets keyAction offer the key to the focused control.
std::optional<FormAction> Form::accessKey(char32_t ch) {
    const char32_t key = upperCaseChar(ch);
    if (menu_ && menu_->openByKey(key)) return FormAction{};
    for (const auto& owned : controls_) {
        Control& c = *owned;
        if (!c.design().settings.visible || !c.design().settings.accessKey ||
            parseAccessKey(c.caption()).key != key)
            continue;
        const ControlKind kind = c.design().kind;
        // A disabled button does not end the search, so a later control with the same letter can
        // still answer.
        if (kind == ControlKind::CommandButton && c.canFocus())
            return FormAction{FormAction::Kind::Press, &c, {}};
        if (kind == ControlKind::Label) {
            // A label cannot take the focus, so its key leads to the control that follows it in
            // tab numbers. When none follows, the key still counts as used.
            Control* next = focusableAfterLabel(c.design().tab);
            return next ? FormAction{FormAction::Kind::Focus, next, {}} : FormAction{};
        }
    }
    return std::nullopt;
}

// Looks for the smallest tab number above the label's, without wrapping round: for a label at 3
// and controls at 1, 5 and 4 it picks 4. The control need not be a tab stop, and among equal
// numbers the first in the design wins.
Control* Form::focusableAfterLabel(int labelTab) const {
    Control* best = nullptr;
    for (const auto& c : controls_) {
        if (!c->canFocus() || c->design().tab <= labelTab) continue;
        if (!best || c->design().tab < best->design().tab) best = c.get();
    }
    return best;
}

// ---- Input ------------------------------------------------------------------------

FormAction Form::chosen(std::optional<std::string> entry) {
    if (!entry) return {};
    return {FormAction::Kind::Choose, nullptr, std::move(*entry)};
}

// What a key or a click did to the menu bar shows as a change of its place.
FormAction Form::onKey(const KeyPress& key) {
    // Must be read before keyAction, which may open, move or close the menu. The comparison can
    // add a redraw but does not take away one that the action already asks for.
    const MenuBar::Place before = menuPlace();
    FormAction action = keyAction(key);
    if (menuPlace() != before) action.redraw = true;
    return action;
}

FormAction Form::onClick(const MouseClick& click) {
    const MenuBar::Place before = menuPlace();
    FormAction action = clickAction(click);
    if (menuPlace() != before) action.redraw = true;
    return action;
}

FormAction Form::keyAction(const KeyPress& key) {
    if (menuOpen()) return chosen(menu_->onKey(key));
    if (key.key == Key::F10 && menu_) {
        // The empty action is enough, as onKey sees the menu's place change and asks for the
        // redraw.
        menu_->select(0);
        return {};
    }
    // Tried before the focused control sees the key; a letter that matches nothing goes on to it.
    if (key.alt && key.key == Key::Char)
        if (auto hit = accessKey(key.ch)) return *hit;
    if ((key.key == Key::Tab || key.key == Key::BackTab) && !key.alt) {
        // Going back can arrive as BackTab or as Tab with Shift, and both step by -1.
        Control* next = tabNeighbour(key.key == Key::Tab && !key.shift ? 1 : -1);
        return next ? FormAction{FormAction::Kind::Focus, next, {}} : FormAction{};
    }
    Control* target = focused();
    if (!target) return {};
    const Reaction reaction = target->onKey(key);
    if (reaction == Reaction::Clicked) return {FormAction::Kind::Click, target, {}};
    // The modal keys come second, so a key that the focused control uses itself does not also
    // press the default or cancel button.
    if (reaction == Reaction::Ignored && def_.window.modal)
        if (auto action = modalKey(key, *target)) return *action;
    return {FormAction::Kind::None, nullptr, {}, reaction == Reaction::Handled};
}

// A button that is missing, disabled or hidden gives nullopt, and the key then has no effect.
std::optional<FormAction> Form::press(std::string_view button) {
    Control* c = find(button);
    if (!c || !c->canFocus()) return std::nullopt;
    return FormAction{FormAction::Kind::Press, c, {}};
}

std::optional<FormAction> Form::modalKey(const KeyPress& key, const Control& focus) {
    const WindowDesign& w = def_.window;
    const bool onButton = focus.design().kind == ControlKind::CommandButton;
    if (key.key == Key::Esc) return press(w.cancelButton);
    if (key.key == Key::Enter && !onButton) return press(w.defaultButton);
    if (!onButton) return std::nullopt;
    if (key.key == Key::Left || key.key == Key::Right) {
        Control* next = tabNeighbour(key.key == Key::Right ? 1 : -1);
        return next ? FormAction{FormAction::Kind::Focus, next, {}} : FormAction{};
    }
    // Bare letters press buttons just while a button has the focus; in a field they are text. With
    // Alt they have already been tried in accessKey.
    if (key.key != Key::Char || key.alt) return std::nullopt;
    const char32_t letter = upperCaseChar(key.ch);
    for (const auto& c : controls_)
        if (c->design().kind == ControlKind::CommandButton && c->canFocus() &&
            parseAccessKey(c->caption()).key == letter)
            return FormAction{FormAction::Kind::Press, c.get(), {}};
    return std::nullopt;
}

FormAction Form::clickAction(const MouseClick& click) {
    // An open menu takes every click: one outside it just closes it.
    if (menuOpen()) return chosen(menu_->onClick(click));
    // Found before any list is closed: a closed list no longer claims its cells, and the click
    // would go to the control beneath it.
    Control* target = controlAt(click.row, click.col);
    // A click anywhere but in a dropped-down list closes it.
    bool closed = false;
    if (Control* f = focused(); f && f != target) closed = f->closeOverlay();
    if (menu_ && menu_->barContains(click.row)) {
        FormAction action = chosen(menu_->onClick(click));
        // A plain assignment loses nothing, since chosen leaves redraw unset; onClick adds the
        // menu's own change afterwards.
        action.redraw = closed;
        return action;
    }
    if (!target || !target->canFocus()) return {FormAction::Kind::None, nullptr, {}, closed};
    // The control has not been given the click: Touch names it and leaves moving the focus and
    // passing on the click to the caller.
    return {FormAction::Kind::Touch, target, {}, closed};
}

bool Form::onPaste(const Paste& piece) {
    if (menuOpen()) return false;
    Control* target = focused();
    return target && target->onPaste(piece) == Reaction::Handled;
}

// The wheel goes to the control under the pointer, not to the focused one, and leaves the focus
// where it is.
bool Form::onWheel(const MouseClick& click) {
    Control* target = controlAt(click.row, click.col);
    return target && target->canFocus() && target->onClick(click) == Reaction::Handled;
}

// ---- Menu -------------------------------------------------------------------------

void Form::closeMenu() {
    if (menu_) menu_->close();
}

std::optional<bool> Form::menuChecked(std::string_view item) const {
    if (!menu_) return std::nullopt;
    const MenuBar::Entry* e = menu_->find(item);
    return e ? std::optional<bool>(e->checked) : std::nullopt;
}

// The result tells whether the entry exists, not whether its mark changed.
bool Form::setMenuChecked(std::string_view item, bool checked) {
    MenuBar::Entry* e = menu_ ? menu_->find(item) : nullptr;
    if (e) e->checked = checked;
    return e != nullptr;
}

// ---- Captions ---------------------------------------------------------------------

Form::CaptionOwner Form::findCaption(std::string_view name, NameMatch match) {
    // A name spelt exactly wins over one that matches it ignoring case.
    if (match == NameMatch::IgnoringCase) {
        // This goes one level deep, as the inner call asks for an exact match.
        if (const CaptionOwner exact = findCaption(name, NameMatch::Exact); exact.found())
            return exact;
    }
    const auto same = [&](std::string_view other) {
        return match == NameMatch::Exact ? other == name : equalsIgnoringCase(other, name);
    };
    // Controls come before menu entries, so a control wins over an entry of the same name.
    for (const auto& c : controls_)
        if (same(c->name())) return {c.get(), nullptr};
    if (!menu_) return {};
    if (match == NameMatch::Exact) return {nullptr, menu_->find(name)};
    // The match is made on the design's names, and the entry is then fetched by the spelling found
    // there.
    for (const MenuDesign& m : def_.menus)
        if (same(m.name)) return {nullptr, menu_->find(m.name)};
    return {};
}

const std::string* Form::caption(std::string_view name, NameMatch match) const {
    // The cast lets both caption functions share one search; nothing is changed through it, and
    // the result is handed out as const.
    const CaptionOwner owner = const_cast<Form*>(this)->findCaption(name, match);
    if (owner.control) return &owner.control->caption();
    return owner.entry ? &owner.entry->caption : nullptr;
}

CaptionChange Form::setCaption(std::string_view name, std::string_view text, NameMatch match) {
    const CaptionOwner owner = findCaption(name, match);
    const std::string* caption = owner.control ? &owner.control->caption()
                                 : owner.entry ? &owner.entry->caption
                                               : nullptr;
    if (!caption) return CaptionChange::NotFound;
    // Equal text stops here, so an edit field set to what it already holds keeps its selection and
    // insertion point.
    if (*caption == text) return CaptionChange::Same;
    // A control is told, so that one showing its caption in a field can follow it.
    if (owner.control) {
        owner.control->setCaption(std::string(text));
    } else {
        owner.entry->caption = std::string(text);
    }
    return CaptionChange::Changed;
}

// ---- Timers -----------------------------------------------------------------------

std::optional<std::int64_t> Form::nextTimerDue() const {
    return timers_.nextDue();
}

// The time must come from the same clock as the one given to the constructor, with which the
// timers were started.
std::optional<std::string_view> Form::takeDueTimer(std::int64_t now) {
    return timers_.takeDue(now);
}

void Form::timerFinished(std::string_view timer) {
    timers_.finished(timer);
}

// ---- Drawing ----------------------------------------------------------------------

std::optional<CellPos> Form::focusCell() const {
    // While a menu is open the cursor belongs to it, although focus_ still remembers the control.
    if (menuOpen()) return menu_->focusCell();
    const Control* control = focused();
    return control ? control->focusCell() : std::nullopt;
}

// Paints from back to front, so the order of the steps decides what covers what: the background
// and frame, the title, the control box, the menu bar, the controls, and last whatever has dropped
// down.
void Form::draw(Screen& screen, bool active, bool takesInput) const {
    const WindowDesign& w = def_.window;
    const std::uint8_t a = attribute(w.bg, w.fg);
    screen.fill(rect_, U' ', a);
    if (w.border) {
        screen.frame(rect_, a);
        // A box shows its title, the blanks round it, even when it has none.
        const std::uint8_t title = w.titleFg == LayerColour ? a : attribute(w.bg, w.titleFg);
        if (!w.caption.empty() || w.modal) drawBorderTitle(screen, rect_, w.caption, title);
        if (w.controlBox) screen.text(rect_.top, rect_.left + 1, look::ControlBoxText, a);
    }
    if (menu_) menu_->drawBar(screen);
    for (size_t i = 0; i < controls_.size(); ++i) {
        const DrawState state{static_cast<int>(i) == focus_, active, active && takesInput};
        controls_[i]->draw(screen, state);
    }
    // Dropped-down lists, then the open menu, lie over every control.
    for (size_t i = 0; i < controls_.size(); ++i) {
        // This needs a pass of its own: drawn in the loop above, a list would be painted over by
        // the controls that come after its owner.
        const DrawState state{static_cast<int>(i) == focus_, active, active && takesInput};
        controls_[i]->drawOverlay(screen, state);
    }
    if (menu_) menu_->drawOpenMenu(screen);
}

}  // namespace platform
