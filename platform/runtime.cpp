#include "platform/runtime.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "platform/boxes.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/form.h"
#include "platform/form_stack.h"
#include "platform/interpreter.h"
#include "platform/look.h"

namespace platform {
namespace {

// Thrown by endProgram(): unwinds every handler and loop back to run().
struct ProgramEnd {};
// A signal asked the program to end.
struct Interrupt {
    int signal;
};

struct BoxResult {
    int button;  // -1: closed without a button
    std::string field;
};

Control& controlOf(const Form& form, std::string_view name) {
    Control* c = form.find(name);
    if (!c) fail(failure::ControlNotFound);
    return *c;
}

template <typename T>
T& controlAs(const Form& form, std::string_view name) {
    auto* c = dynamic_cast<T*>(&controlOf(form, name));
    if (!c) fail(failure::IllegalCall);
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

// Runs a piece of code when the scope is left, also by an exception.
template <typename F>
class OnExit {
  public:
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

  private:
    F f_;
};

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

// ---- The runtime's state ----------------------------------------------------------

struct Runtime::Impl {
    Impl(Terminal& term, Clock& time, Files gameDirectory)
        : terminal(term), clock(time), files(std::move(gameDirectory)) {}

    Terminal& terminal;
    Clock& clock;
    Files files;
    Screen screen;
    FormStack forms;
    std::vector<std::unique_ptr<ModalBox>> boxes;
    std::vector<Form*> running;  // forms whose handlers are running, innermost last
    std::string startModule;
    std::optional<std::string> failedModule;
    Handler help = nullptr;
    bool dirty = true;
    bool firstFrameOut = false;
    std::vector<Handler> afterFirstFrame;

    // ---- Lookup ---------------------------------------------------------------
    Form& loadedForm(std::string_view name, NameMatch match = NameMatch::Exact) const {
        Form* f = forms.find(name, match);
        if (!f) fail(failure::FormNotFound);
        return *f;
    }
    Form* active() const { return forms.active(); }
    Form& current() const {
        if (running.empty()) fail(failure::ControlNotFound);
        return *running.back();
    }
    std::string module() const {
        return running.empty() ? startModule : upperCase(running.back()->name());
    }
    bool menuOpen() const { return active() && active()->menuOpen(); }

    // A caption changed only when its text differs: nothing to draw otherwise.
    void setCaption(Form& form, std::string_view name, std::string_view text, NameMatch match) {
        const CaptionChange change = form.setCaption(name, text, match);
        if (change == CaptionChange::NotFound) fail(failure::ControlNotFound);
        if (change == CaptionChange::Changed) dirty = true;
    }

    // ---- Handlers -----------------------------------------------------------------
    // Runs the handler bound to (control, event), if any, giving it the runtime. A
    // handler may unload the form it runs on: the answer is whether the form is
    // still loaded afterwards.
    bool callHandler(Runtime& rt, Form& form, std::string_view control, EventKind event) {
        return runHandler(rt, form, form.handler(control, event));
    }

    bool runHandler(Runtime& rt, Form& form, Handler h) {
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

    // Gives the control the focus and runs its GotFocus handler; false when the
    // handler unloaded the form.
    bool setFocus(Runtime& rt, Form& form, const Control& control) {
        if (!form.focusTo(control)) return true;
        dirty = true;
        return callHandler(rt, form, control.name(), EventKind::GotFocus);
    }

    // Does what a key or a click on the form asked for.
    void act(Runtime& rt, Form& form, const FormAction& action, const MouseClick* click = nullptr) {
        if (action.redraw) dirty = true;
        switch (action.kind) {
            case FormAction::Kind::None:
                return;
            case FormAction::Kind::Choose:
                callHandler(rt, form, action.entry, EventKind::Click);
                return;
            case FormAction::Kind::Click:
                callHandler(rt, form, action.control->name(), EventKind::Click);
                return;
            case FormAction::Kind::Focus:
                setFocus(rt, form, *action.control);
                return;
            case FormAction::Kind::Press:
                if (setFocus(rt, form, *action.control))
                    callHandler(rt, form, action.control->name(), EventKind::Click);
                return;
            case FormAction::Kind::Touch: {
                // The control takes the click once it has the focus.
                if (!setFocus(rt, form, *action.control)) return;
                const Reaction reaction = action.control->onClick(*click);
                if (reaction == Reaction::Handled) dirty = true;
                if (reaction == Reaction::Clicked)
                    callHandler(rt, form, action.control->name(), EventKind::Click);
                return;
            }
        }
    }

    // ---- Forms ----------------------------------------------------------------------
    // The window, its controls in order, its Load handler, and only then is it
    // shown, with the focus on the first control in its tab order.
    void load(Runtime& rt, const FormDefinition& def) {
        Form& form = forms.load(def, clock.monotonicMs());
        if (!callHandler(rt, form, form.name(), EventKind::Load)) return;
        forms.show(form);
        if (Control* first = form.tabNeighbour(1)) setFocus(rt, form, *first);
    }
    void bringToFront(Form& form) {
        if (forms.bringToFront(form)) dirty = true;
    }
    void unload(Form& form) {
        if (forms.unload(form)) dirty = true;
    }

    // ---- Timers -------------------------------------------------------------------
    int timeoutMs() const {
        const std::optional<std::int64_t> next = forms.nextTimerDue();
        if (!next) return -1;
        const std::int64_t wait = *next - clock.monotonicMs();
        return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 24 * 3600 * 1000));
    }

    void fireTimers(Runtime& rt) {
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

    // ---- Drawing --------------------------------------------------------------------
    void render(bool force) {
        if (!dirty && !force) return;
        compose(screen, forms, boxes);
        terminal.present(screen);
        dirty = false;
    }

    // ---- Input ----------------------------------------------------------------------
    // Waits for the next input or timer, then handles it. Input that is already
    // waiting is taken before the screen is drawn, so a paste is drawn once when
    // it has been handled, not once a key.
    void step(Runtime& rt) {
        std::optional<InputEvent> input;
        if (terminal.inputPending()) input = terminal.waitInput(0);
        if (!input) {
            render(false);
            finishStart(rt);  // while the first frame is being looked at
            input = terminal.waitInput(timeoutMs());
        }
        finishStart(rt);  // at the latest before the first input or timer is handled
        // Input that has arrived is handled before the timers that fell due.
        if (input) dispatch(rt, *input);
        fireTimers(rt);
        if (boxes.empty() && running.empty()) forms.releaseUnloaded();
    }

    // What start-up left until the first frame was out: once.
    void finishStart(Runtime& rt) {
        if (firstFrameOut) return;
        firstFrameOut = true;
        clock.prepare();
        for (const Handler handler : std::exchange(afterFirstFrame, {}))
            handler(rt);
    }

    void dispatch(Runtime& rt, const InputEvent& input) {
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

    void dispatchKey(Runtime& rt, const KeyPress& key) {
        Form* form = active();
        if (!form) return;
        // F6 goes to the next form and F1 runs the help unless a menu takes the
        // keys.
        if (key.key == Key::F6 && !form->menuOpen()) {
            if (forms.activateNext()) dirty = true;
            return;
        }
        if (key.key == Key::F1 && !form->menuOpen()) {
            runHandler(rt, *form, help);
            return;
        }
        act(rt, *form, form->onKey(key));
    }

    void dispatchClick(Runtime& rt, const MouseClick& click) {
        if (menuOpen()) {
            // Only a left click acts on a menu; one elsewhere just closes it.
            if (click.button == MouseButton::Left)
                act(rt, *active(), active()->onClick(click), &click);
            return;
        }
        Form* form = forms.formAt(click.row, click.col);
        if (!form) return;
        if (click.button == MouseButton::WheelUp || click.button == MouseButton::WheelDown) {
            if (form->onWheel(click)) dirty = true;
            return;
        }
        if (click.button != MouseButton::Left) return;
        bringToFront(*form);
        if (form->onControlBox(click)) return unload(*form);
        act(rt, *form, form->onClick(click), &click);
    }

    // An end without Quit, here between handlers or in a box's loop, where no
    // file is half-written: the game files stay. The terminal ends the process
    // by the signal itself, at once, with nothing left to unwind; a terminal for
    // tests returns, and the loops are left as after Quit.
    [[noreturn]] void endBySignal(int signal) {
        terminal.restore();
        terminal.endBySignal(signal);
        throw Interrupt{signal};
    }

    // ---- Modal boxes ------------------------------------------------------------------
    // Runs the box until it ends: the button chosen and the input field's text.
    BoxResult runBox(Runtime& rt, std::unique_ptr<ModalBox> box) {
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
};

// ---- Runtime ------------------------------------------------------------------------

Runtime::Runtime(Terminal& terminal, Clock& clock, const std::filesystem::path& baseDir)
    : Runtime(terminal, clock, Files(baseDir)) {}

Runtime::Runtime(Terminal& terminal, Clock& clock, Files gameDirectory)
    : impl_(std::make_unique<Impl>(terminal, clock, std::move(gameDirectory))) {}

Runtime::~Runtime() = default;

void Runtime::registerForm(const FormDefinition& definition) {
    impl_->forms.registerForm(definition);
}

int Runtime::run(std::string_view startModule, Handler startup) {
    Impl& s = *impl_;
    s.startModule = std::string(startModule);
    int status = 0;
    try {
        try {
            startup(*this);
            while (!s.forms.empty())
                s.step(*this);
        } catch (const std::bad_alloc&) {
            throw RuntimeFailure(failure::OutOfMemory);
        }
    } catch (const ProgramEnd&) {
        status = 0;
    } catch (const Interrupt& interrupt) {
        // What a shell shows for a process ended by that signal.
        status = 128 + interrupt.signal;
    } catch (const RuntimeFailure& f) {
        const std::string module = s.failedModule.value_or(s.module());
        s.terminal.restore();
        s.terminal.reportFailure(
            {std::string(f.what()) + " in module " + module, "Press any key to return to system"});
        return 255;
    }
    s.terminal.restore();
    return status;
}

void Runtime::setHelp(Handler help) {
    impl_->help = help;
}

void Runtime::afterFirstFrame(Handler handler) {
    impl_->afterFirstFrame.push_back(handler);
}

void Runtime::showForm(WindowName form) {
    if (Form* loaded = impl_->forms.find(form.text())) return impl_->bringToFront(*loaded);
    const FormDefinition* def = impl_->forms.registered(form.text());
    if (!def) fail(failure::FormNotFound);
    impl_->load(*this, *def);
}

void Runtime::unloadForm(WindowName form) {
    if (Form* f = impl_->forms.find(form.text())) impl_->unload(*f);
}

bool Runtime::isLoaded(std::string_view form) const {
    return impl_->forms.find(form) != nullptr;
}

void Runtime::setCaption(ControlName control, std::string_view text) {
    impl_->setCaption(impl_->current(), control.text(), text, NameMatch::Exact);
}

void Runtime::setCaption(MenuName entry, std::string_view text) {
    impl_->setCaption(impl_->current(), entry.text(), text, NameMatch::Exact);
}

void Runtime::setCaptionByName(std::string_view form, std::string_view control,
                               std::string_view text) {
    Form& f = impl_->loadedForm(form, NameMatch::IgnoringCase);
    impl_->setCaption(f, control, text, NameMatch::IgnoringCase);
}

bool Runtime::menuChecked(MenuName item) const {
    return menuChecked(item.text());
}

bool Runtime::menuChecked(std::string_view item) const {
    for (const Form* f : impl_->forms.loaded())
        if (auto checked = f->menuChecked(item)) return *checked;
    fail(failure::ControlNotFound);
}

void Runtime::setMenuChecked(MenuName item, bool checked) {
    for (Form* f : impl_->forms.loaded()) {
        if (f->setMenuChecked(item.text(), checked)) {
            impl_->dirty = true;
            return;
        }
    }
    fail(failure::ControlNotFound);
}

void Runtime::addListItem(ControlName control, std::string_view text) {
    itemListOf(impl_->current(), control.text()).add(text);
    impl_->dirty = true;
}

void Runtime::setFileListDirectory(ControlName control, std::string_view dosDirectory) {
    controlAs<FileListControl>(impl_->current(), control.text())
        .setDirectory(impl_->files, std::string(dosDirectory));
    impl_->dirty = true;
}

std::string Runtime::fileListSelection(ControlName control) const {
    return controlAs<FileListControl>(impl_->current(), control.text()).selection();
}

void Runtime::refreshFileList(ControlName control) {
    controlAs<FileListControl>(impl_->current(), control.text()).refresh(impl_->files);
    impl_->dirty = true;
}

std::string Runtime::caption(ControlName control) const {
    return captionOf(impl_->current(), control.text());
}

std::string Runtime::caption(MenuName entry) const {
    return captionOf(impl_->current(), entry.text());
}

std::string Runtime::text(ControlName control) const {
    const Control& c = controlOf(impl_->current(), control.text());
    const ControlKind kind = c.design().kind;
    if (kind != ControlKind::ComboBox && kind != ControlKind::TextBox) fail(failure::IllegalCall);
    return c.caption();
}

std::vector<std::string> Runtime::listItems(ControlName control) const {
    return itemListOf(impl_->current(), control.text()).items();
}

int Runtime::listSelection(ControlName control) const {
    return itemListOf(impl_->current(), control.text()).selected();
}

Answer Runtime::messageBox(std::string_view text, std::string_view title, Buttons buttons) {
    const BoxResult result = impl_->runBox(*this, std::make_unique<ModalBox>(text, title, buttons));
    if (buttons == Buttons::Ok) return Answer::Ok;
    return result.button == 0 ? Answer::Yes : Answer::No;
}

std::string Runtime::inputBox(std::string_view prompt, std::string_view title,
                              std::string_view defaultAnswer) {
    const BoxResult result = impl_->runBox(
        *this, std::make_unique<ModalBox>(prompt, title, std::vector<std::string>{"OK", "Cancel"},
                                          true, defaultAnswer));
    return result.button == 0 ? result.field : std::string();
}

void Runtime::runCommand(const std::vector<std::string>& args) {
    runCommandWith(impl_->files, args);
}

void Runtime::runCommandOnListedNames(const std::vector<std::string>& args) {
    runCommandWith(impl_->files.exactly(), args);
}

void Runtime::runCommandWith(const Files& files, const std::vector<std::string>& args) {
    Console& console = impl_->terminal.console();
    console.begin();
    {
        const OnExit end([&console] { console.end(); });
        CommandInterpreter(files, console).run(args);
    }
    impl_->dirty = true;
}

const Files& Runtime::files() const {
    return impl_->files;
}

LocalTime Runtime::now() {
    return impl_->clock.localTime();
}

void Runtime::endProgram() {
    throw ProgramEnd{};
}

const Screen& Runtime::screen() const {
    return impl_->screen;
}

void Runtime::render() {
    impl_->render(true);
}

std::string Runtime::activeForm() const {
    Form* f = impl_->active();
    return f ? std::string(f->name()) : std::string();
}

std::string Runtime::focusedControl() const {
    Form* f = impl_->active();
    return f && f->focused() ? std::string(f->focused()->name()) : std::string();
}

std::string Runtime::caption(std::string_view form, std::string_view control) const {
    return captionOf(impl_->loadedForm(form), control);
}

std::vector<std::string> Runtime::listItems(std::string_view form, std::string_view control) const {
    return itemListOf(impl_->loadedForm(form), control).items();
}

int Runtime::listSelection(std::string_view form, std::string_view control) const {
    return itemListOf(impl_->loadedForm(form), control).selected();
}

std::string Runtime::editText(std::string_view form, std::string_view control) const {
    return caption(form, control);
}

const BoxView* Runtime::topBox() const {
    return impl_->boxes.empty() ? nullptr : &impl_->boxes.back()->view();
}

bool Runtime::menuOpen() const {
    return impl_->menuOpen();
}

}  // namespace platform
