/*
 * Builds a live form from its design table, then answers lookups, hit tests and draw calls on it.
 * The constructor lays out the window, the menu bar and the controls in that order, since each
 * takes its place from the one before. The controls vector keeps design order, and the rest leans
 * on it: bodies are drawn forward and hit-tested backward, and focus and the tab order are indices
 * into it.
 */
#include "platform/form.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {
namespace {

// The control-menu box at the left of a bordered window's top border.
constexpr std::u32string_view ControlBoxText = U"[-]";

}  // namespace

Form::Form(const FormDefinition& definition, std::int64_t now) : def(definition) {
    const WindowDesign& w = def.window;
    rect = {w.top, w.left, w.height, w.width};
    client = w.border ? rect.inner() : rect;
    if (!def.menus.empty()) {
        // The bar takes the client area's first row, so the area shrinks before the controls are
        // placed: with client.top 1, a control at design row 3 lands on screen row 2 + 3 = 5.
        menu.emplace(def.menus, client.top);
        client.top += 1;
        client.height -= 1;
    }
    for (const ControlDesign& d : def.controls) {
        const Rect r{client.top + d.top, client.left + d.left, d.height, d.width};
        controls.push_back(makeControl(d, r, now));
        if (auto* timer = dynamic_cast<TimerControl*>(controls.back().get()))
            timers.push_back(timer);
    }
}

Control* Form::find(std::string_view controlName) const {
    for (const auto& c : controls)
        if (c->name() == controlName) return c.get();
    return nullptr;
}

Control* Form::findIgnoringCase(std::string_view controlName) const {
    for (const auto& c : controls)
        if (upperCase(c->name()) == upperCase(controlName)) return c.get();
    return nullptr;
}

int Form::indexOf(const Control* control) const {
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].get() == control) return static_cast<int>(i);
    return -1;
}

Control* Form::controlAt(int row, int col) const {
    for (const auto& c : controls)
        if (c->overlayContains(row, col)) return c.get();
    // Later controls are drawn over earlier ones, so the search runs backward to find the one
    // seen.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = **it;
        if (c.design().kind == ControlKind::Timer || !c.design().settings.visible) continue;
        if (c.rect().contains(row, col)) return it->get();
    }
    return nullptr;
}

std::vector<int> Form::tabOrder() const {
    std::vector<int> order;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->inTabOrder()) order.push_back(static_cast<int>(i));
    // Stable, so equal tab numbers keep design order: tabs 2, 1, 1 give the indices 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return controls[a]->design().tab < controls[b]->design().tab;
    });
    return order;
}

Handler Form::handler(std::string_view control, EventKind event) const {
    for (const HandlerBinding& b : def.handlers)
        if (b.control == control && b.event == event) return b.handler;
    return nullptr;
}

void Form::draw(Screen& screen, bool active, bool takesInput) const {
    const WindowDesign& w = def.window;
    const std::uint8_t a = attribute(w.bg, w.fg);
    screen.fill(rect, U' ', a);
    if (w.border) {
        screen.frame(rect, a);
        if (!w.caption.empty()) {
            const std::u32string title =
                std::u32string(U" ").append(decodeUtf8(w.caption)).append(U" ");
            // The border's corners stay free. In a window 20 wide, a title of 6 cells starts (20 -
            // 6) / 2 = 7 cells from the left.
            const int width = std::min(static_cast<int>(title.size()), rect.width - 2);
            screen.text(rect.top, rect.left + (rect.width - width) / 2, title, a, width);
        }
        // Drawn after the title, so the box wins where a long title reaches it.
        if (w.controlBox) screen.text(rect.top, rect.left + 1, ControlBoxText, a);
    }
    if (menu) menu->drawBar(screen);
    for (size_t i = 0; i < controls.size(); ++i) {
        const DrawState state{static_cast<int>(i) == focus, active, active && takesInput};
        controls[i]->draw(screen, state);
    }
    // Dropped-down lists, then the open menu, lie over every control.
    for (size_t i = 0; i < controls.size(); ++i) {
        const DrawState state{static_cast<int>(i) == focus, active, active && takesInput};
        controls[i]->drawOverlay(screen, state);
    }
    if (menu) menu->drawOpenMenu(screen);
}

bool Form::onControlBox(const MouseClick& click) const {
    // The three columns are the three cells of ControlBoxText.
    return def.window.border && def.window.controlBox && click.row == rect.top &&
           click.col >= rect.left + 1 && click.col <= rect.left + 3;
}

}  // namespace platform
