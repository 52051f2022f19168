#include "platform/event_loop.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/files/failure.h"
#include "platform/forms/controls.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// The forms back to front, then the boxes over them.
void compose(Screen& screen, const FormStack& forms,
             const std::vector<std::unique_ptr<ModalBox>>& boxes) {
    screen.clear(look::Desktop);
    screen.hideCursor();
    const Form* active = forms.active();
    // The focus still shows under a menu or a box; only the cursor goes.
    const bool takesInput = boxes.empty() && !(active && active->menuOpen());
    for (const Form* f : forms.zOrder())
        f->draw(screen, f == active, takesInput);
    for (const auto& box : boxes)
        box->draw(screen);
    // Where no edit field shows the cursor, it rests on the focus, for screen
    // readers and braille displays that follow it.
    if (screen.cursorVisible()) return;
    std::optional<CellPos> focus;
    if (!boxes.empty()) {
        focus = boxes.back()->focusCell();
    } else if (active) {
        focus = active->focusCell();
    }
    if (focus) screen.restCursor(focus->row, focus->col);
}

}  // namespace

Control& controlOf(const Form& form, std::string_view name) {
    Control* c = form.find(name);
    if (!c) fail(failure::ControlNotFound);
    return *c;
}

ItemList& itemListOf(const Form& form, std::string_view name) {
    ItemList* list = controlOf(form, name).itemList();
    if (!list) fail(failure::IllegalCall);
    return *list;
}

std::string captionOf(const Form& form, std::string_view name) {
    const std::string* caption = form.caption(name);
    if (!caption) fail(failure::ControlNotFound);
    return *caption;
}

Form& EventLoop::loadedForm(std::string_view name, NameMatch match) const {
    Form* f = forms.find(name, match);
    if (!f) fail(failure::FormNotFound);
    return *f;
}

Form& EventLoop::current() const {
    if (running.empty()) fail(failure::ControlNotFound);
    return *running.back();
}

std::string EventLoop::module() const {
    return running.empty() ? startModule : upperCase(running.back()->name());
}

void EventLoop::setCaption(Form& form, std::string_view name, std::string_view text,
                           NameMatch match) {
    const CaptionChange change = form.setCaption(name, text, match);
    if (change == CaptionChange::NotFound) fail(failure::ControlNotFound);
    if (change == CaptionChange::Changed) dirty = true;
}

bool EventLoop::callHandler(Runtime& rt, Form& form, std::string_view control, EventKind event) {
    return runHandler(rt, form, form.handler(control, event));
}

bool EventLoop::runHandler(Runtime& rt, Form& form, Handler h) {
    if (!h) return true;
    running.push_back(&form);
    // Popped after a failure has taken the module's name from it.
    const OnExit pop([this] { running.pop_back(); });
    try {
        h(rt);
    } catch (const RuntimeFailure&) {
        if (!failedModule) failedModule = module();
        throw;
    } catch (const std::bad_alloc&) {
        if (!failedModule) failedModule = module();
        throw RuntimeFailure(failure::OutOfMemory);
    }
    return forms.isLoaded(&form);
}

bool EventLoop::setFocus(Runtime& rt, Form& form, const Control& control) {
    if (!form.focusTo(control)) return true;
    dirty = true;
    return callHandler(rt, form, control.name(), EventKind::GotFocus);
}

void EventLoop::act(Runtime& rt, Form& form, const FormAction& action, const MouseClick* click) {
    if (action.redraw) dirty = true;
    const bool touched = carryOut(
        action, click, [&](const Control& control) { return setFocus(rt, form, control); },
        [&](std::string_view name) { callHandler(rt, form, name, EventKind::Click); });
    if (touched) dirty = true;
}

void EventLoop::load(Runtime& rt, const FormDefinition& def) {
    Form& form = forms.load(def, clock.monotonicMs());
    if (!callHandler(rt, form, form.name(), EventKind::Load)) return;
    forms.show(form);
    if (Control* first = form.tabNeighbour(1)) setFocus(rt, form, *first);
}

int EventLoop::timeoutMs() const {
    const std::optional<std::int64_t> next = forms.nextTimerDue();
    if (!next) return -1;
    const std::int64_t wait = *next - clock.monotonicMs();
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 24 * 3600 * 1000));
}

void EventLoop::fireTimers(Runtime& rt) {
    const std::int64_t now = clock.monotonicMs();
    for (Form* f : forms.loaded()) {
        if (!forms.isLoaded(f)) continue;
        while (const std::optional<std::string_view> timer = f->takeDueTimer(now)) {
            // The form outlives an unload by its own handler (the holding list).
            const OnExit done([f, name = *timer] { f->timerFinished(name); });
            if (!callHandler(rt, *f, *timer, EventKind::Timer)) break;
        }
    }
}

void EventLoop::render(bool force) {
    if (!dirty && !force) return;
    compose(screen, forms, boxes);
    terminal.present(screen);
    dirty = false;
}

void EventLoop::step(Runtime& rt) {
    std::optional<InputEvent> input;
    // Input typed ahead is taken before a frame it would change, but the first
    // frame goes out first: there is nothing on the screen to spare yet.
    if (firstFrameOut && terminal.inputPending()) input = terminal.waitInput(0);
    if (!input) {
        render(false);
        finishStart(rt);  // while the first frame is being looked at
        input = terminal.waitInput(timeoutMs());
    }
    finishStart(rt);  // at the latest before the first input or timer is handled
    // Input that has arrived is handled before the timers that fell due.
    if (input) dispatch(rt, *input);
    fireTimers(rt);
    if (boxes.empty() && running.empty() && modal.empty()) forms.releaseUnloaded();
}

void EventLoop::finishStart(Runtime& rt) {
    if (firstFrameOut) return;
    firstFrameOut = true;
    clock.prepare();
    for (const Handler handler : std::exchange(afterFirstFrame, {}))
        handler(rt);
}

void EventLoop::dispatch(Runtime& rt, const InputEvent& input) {
    if (const auto* interrupted = std::get_if<Interrupted>(&input))
        endBySignal(interrupted->signal);
    // Only what changes something marks the screen to be drawn again.
    if (std::holds_alternative<Resized>(input)) {
        dirty = true;
        return;
    }
    if (!boxes.empty()) {
        ModalBox& box = *boxes.back();
        bool changed = false;
        if (const auto* key = std::get_if<KeyPress>(&input)) changed = box.onKey(*key);
        if (const auto* click = std::get_if<MouseClick>(&input)) changed = box.onClick(*click);
        if (const auto* paste = std::get_if<Paste>(&input)) changed = box.onPaste(*paste);
        if (changed) dirty = true;
        return;
    }
    if (const auto* paste = std::get_if<Paste>(&input)) {
        if (Form* form = active(); form && form->onPaste(*paste)) dirty = true;
    }
    if (const auto* key = std::get_if<KeyPress>(&input)) dispatchKey(rt, *key);
    if (const auto* click = std::get_if<MouseClick>(&input)) dispatchClick(rt, *click);
}

void EventLoop::dispatchKey(Runtime& rt, const KeyPress& key) {
    Form* form = modal.empty() ? active() : modal.back();
    if (!form) return;
    // F6 goes to the next form unless a menu or a modal form takes the keys;
    // F1 runs the help unless a menu takes them.
    if (key.key == Key::F6 && !form->menuOpen() && modal.empty()) {
        if (forms.activateNext()) dirty = true;
        return;
    }
    if (key.key == Key::F1 && !form->menuOpen()) {
        runHandler(rt, *form, help);
        return;
    }
    act(rt, *form, form->onKey(key));
}

void EventLoop::dispatchClick(Runtime& rt, const MouseClick& click) {
    if (menuOpen()) {
        // Only a left click acts on a menu; one elsewhere just closes it.
        if (click.button == MouseButton::Left) act(rt, *active(), active()->onClick(click), &click);
        return;
    }
    Form* form = forms.formAt(click.row, click.col);
    if (!form || (!modal.empty() && form != modal.back())) return;
    if (click.button == MouseButton::WheelUp || click.button == MouseButton::WheelDown) {
        if (form->onWheel(click)) dirty = true;
        return;
    }
    if (click.button != MouseButton::Left) return;
    bringToFront(*form);
    if (form->onControlBox(click)) return unload(*form);
    act(rt, *form, form->onClick(click), &click);
}

void EventLoop::endBySignal(int signal) {
    terminal.restore();
    terminal.endBySignal(signal);
    throw Interrupt{signal};
}

void EventLoop::runModal(Runtime& rt, Form& form) {
    modal.push_back(&form);
    const OnExit pop([this] { modal.pop_back(); });
    while (forms.isLoaded(&form))
        step(rt);
}

BoxResult EventLoop::runBox(Runtime& rt, std::unique_ptr<ModalBox> box) {
    boxes.push_back(std::move(box));
    const ModalBox& mine = *boxes.back();
    dirty = true;
    const OnExit close([this] {
        boxes.pop_back();
        dirty = true;
    });
    while (!mine.finished())
        step(rt);
    return {mine.chosen(), mine.view().field};
}

}  // namespace platform
