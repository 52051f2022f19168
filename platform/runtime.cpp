#include "platform/runtime.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/boxes.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/form.h"
#include "platform/interpreter.h"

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

[[noreturn]] void fail(const char* message) {
    throw RuntimeFailure(message);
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

}  // namespace

// ---- The runtime's state ----------------------------------------------------------

struct Runtime::Impl {
    Impl(Terminal& term, Clock& time, std::filesystem::path baseDir)
        : terminal(term), clock(time), files(std::move(baseDir)) {}

    Terminal& terminal;
    Clock& clock;
    Files files;
    Screen screen;
    std::vector<FormDefinition> registry;
    std::vector<std::unique_ptr<Form>> loaded;  // in load order
    std::vector<Form*> zorder;                  // back to front; the last is active
    std::vector<std::unique_ptr<Form>> unloaded;
    std::vector<std::unique_ptr<ModalBox>> boxes;
    std::vector<Form*> running;  // forms whose handlers are running, innermost last
    std::string startModule;
    std::optional<std::string> failedModule;
    bool dirty = true;

    // ---- Lookup ---------------------------------------------------------------
    Form* findLoaded(std::string_view name, NameMatch match = NameMatch::Exact) const {
        // A name spelt exactly wins over one that matches it ignoring case.
        if (match == NameMatch::IgnoringCase) {
            if (Form* exact = findLoaded(name)) return exact;
        }
        for (const auto& f : loaded) {
            const bool same = match == NameMatch::Exact ? f->name() == name
                                                        : upperCase(f->name()) == upperCase(name);
            if (same) return f.get();
        }
        return nullptr;
    }
    Form& loadedForm(std::string_view name) const {
        Form* f = findLoaded(name);
        if (!f) fail(failure::FormNotFound);
        return *f;
    }
    bool isStillLoaded(const Form* form) const {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const auto& f) { return f.get() == form; });
    }
    Form* active() const { return zorder.empty() ? nullptr : zorder.back(); }
    Form& current() const {
        if (running.empty()) fail(failure::ControlNotFound);
        return *running.back();
    }
    Control& control(const Form& form, std::string_view name) const {
        Control* c = form.find(name);
        if (!c) fail(failure::ControlNotFound);
        return *c;
    }
    template <typename T>
    T& controlAs(const Form& form, std::string_view name) const {
        auto* c = dynamic_cast<T*>(&control(form, name));
        if (!c) fail(failure::IllegalCall);
        return *c;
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
    std::string caption(const Form& form, std::string_view name) const {
        const std::string* caption = form.caption(name);
        if (!caption) fail(failure::ControlNotFound);
        return *caption;
    }

    // ---- Handlers -----------------------------------------------------------------
    // Runs the handler bound to (control, event), if any, giving it the runtime. A
    // handler may unload the form it runs on: the answer is whether the form is
    // still loaded afterwards.
    bool callHandler(Runtime& rt, Form& form, std::string_view control, EventKind event) {
        Handler h = form.handler(control, event);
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
        return isStillLoaded(&form);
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
            case FormAction::Kind::Touch:
                // The control takes the click once it has the focus.
                if (setFocus(rt, form, *action.control) &&
                    action.control->onClick(*click) == Reaction::Clicked)
                    callHandler(rt, form, action.control->name(), EventKind::Click);
                return;
        }
    }

    // ---- Forms ----------------------------------------------------------------------
    void load(Runtime& rt, const FormDefinition& def) {
        loaded.push_back(std::make_unique<Form>(def, clock.monotonicMs()));
        Form& form = *loaded.back();
        if (!callHandler(rt, form, form.name(), EventKind::Load)) return;
        zorder.push_back(&form);
        if (Control* first = form.tabNeighbour(1)) setFocus(rt, form, *first);
    }

    void bringToFront(Form& form) {
        if (active() == &form) return;
        if (Form* before = active(); before && before->focused()) before->focused()->onBlur();
        for (const auto& f : loaded)
            f->closeMenu();
        zorder.erase(std::remove(zorder.begin(), zorder.end(), &form), zorder.end());
        zorder.push_back(&form);
        dirty = true;
    }

    void unload(Form& form) {
        zorder.erase(std::remove(zorder.begin(), zorder.end(), &form), zorder.end());
        auto it = std::find_if(loaded.begin(), loaded.end(),
                               [&](const auto& f) { return f.get() == &form; });
        if (it == loaded.end()) return;
        unloaded.push_back(std::move(*it));  // kept alive until no handler can use it
        loaded.erase(it);
        dirty = true;
    }

    void activateNext() {
        if (loaded.size() < 2) return;
        Form* current = active();
        auto it = std::find_if(loaded.begin(), loaded.end(),
                               [&](const auto& f) { return f.get() == current; });
        size_t next =
            it == loaded.end() ? 0 : (static_cast<size_t>(it - loaded.begin()) + 1) % loaded.size();
        bringToFront(*loaded[next]);
    }

    Form* formAt(int row, int col) const {
        for (auto it = zorder.rbegin(); it != zorder.rend(); ++it)
            if ((*it)->contains(row, col)) return *it;
        return nullptr;
    }

    // ---- Timers -------------------------------------------------------------------
    int timeoutMs() const {
        const std::int64_t now = clock.monotonicMs();
        std::optional<std::int64_t> next;
        for (const auto& f : loaded)
            if (auto due = f->nextTimerDue()) next = std::min(next.value_or(*due), *due);
        if (!next) return -1;
        return static_cast<int>(std::clamp<std::int64_t>(*next - now, 0, 24 * 3600 * 1000));
    }

    void fireTimers(Runtime& rt) {
        const std::int64_t now = clock.monotonicMs();
        std::vector<Form*> forms;
        for (const auto& f : loaded)
            forms.push_back(f.get());
        for (Form* f : forms) {
            if (!isStillLoaded(f)) continue;
            while (TimerControl* t = f->takeDueTimer(now)) {
                if (!f->handler(t->name(), EventKind::Timer)) continue;
                // A tick never re-enters its own handler, as under a modal box.
                t->running = true;
                const OnExit done([t] { t->running = false; });
                if (!callHandler(rt, *f, t->name(), EventKind::Timer)) break;
            }
        }
    }

    // ---- Drawing --------------------------------------------------------------------
    void render(bool force) {
        if (!dirty && !force) return;
        screen.clear(attribute(0, 7));
        screen.hideCursor();
        // The focus still shows under a menu or a box; only the cursor goes.
        const bool takesInput = boxes.empty() && !menuOpen();
        for (Form* f : zorder)
            f->draw(screen, f == active(), takesInput);
        for (const auto& box : boxes)
            box->draw(screen);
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
            input = terminal.waitInput(timeoutMs());
        }
        // Input that has arrived is handled before the timers that fell due.
        if (input) dispatch(rt, *input);
        fireTimers(rt);
        if (boxes.empty() && running.empty()) unloaded.clear();
    }

    void dispatch(Runtime& rt, const InputEvent& input) {
        if (const auto* interrupted = std::get_if<Interrupted>(&input))
            throw Interrupt{interrupted->signal};
        dirty = true;
        if (std::holds_alternative<Resized>(input)) return;
        if (!boxes.empty()) {
            ModalBox& box = *boxes.back();
            if (const auto* key = std::get_if<KeyPress>(&input)) box.onKey(*key);
            if (const auto* click = std::get_if<MouseClick>(&input)) box.onClick(*click);
            return;
        }
        if (const auto* key = std::get_if<KeyPress>(&input)) dispatchKey(rt, *key);
        if (const auto* click = std::get_if<MouseClick>(&input)) dispatchClick(rt, *click);
    }

    void dispatchKey(Runtime& rt, const KeyPress& key) {
        Form* form = active();
        if (!form) return;
        // F6 goes to the next form unless a menu takes the keys.
        if (key.key == Key::F6 && !form->menuOpen()) return activateNext();
        act(rt, *form, form->onKey(key));
    }

    void dispatchClick(Runtime& rt, const MouseClick& click) {
        if (menuOpen()) {
            // Only a left click acts on a menu; one elsewhere just closes it.
            if (click.button == MouseButton::Left)
                act(rt, *active(), active()->onClick(click), &click);
            return;
        }
        Form* form = formAt(click.row, click.col);
        if (!form) return;
        if (click.button == MouseButton::WheelUp || click.button == MouseButton::WheelDown)
            return form->onWheel(click);
        if (click.button != MouseButton::Left) return;
        bringToFront(*form);
        if (form->onControlBox(click)) return unload(*form);
        act(rt, *form, form->onClick(click), &click);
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

Runtime::Runtime(Terminal& terminal, Clock& clock, std::filesystem::path baseDir)
    : impl_(std::make_unique<Impl>(terminal, clock, std::move(baseDir))) {}

Runtime::~Runtime() = default;

void Runtime::registerForm(const FormDefinition& definition) {
    impl_->registry.push_back(definition);
}

int Runtime::run(std::string_view startModule, Handler startup) {
    Impl& s = *impl_;
    s.startModule = std::string(startModule);
    int status = 0;
    try {
        try {
            startup(*this);
            while (!s.loaded.empty())
                s.step(*this);
        } catch (const std::bad_alloc&) {
            throw RuntimeFailure(failure::OutOfMemory);
        }
    } catch (const ProgramEnd&) {
        status = 0;
    } catch (const Interrupt&) {
        // An end without Quit: the game files stay, and the status is that of
        // any end that is not a failure.
        status = 0;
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

void Runtime::showForm(WindowName form) {
    if (Form* loaded = impl_->findLoaded(form.text())) {
        impl_->bringToFront(*loaded);
        return;
    }
    for (const FormDefinition& def : impl_->registry) {
        if (def.window.name == form.text()) {
            impl_->load(*this, def);
            return;
        }
    }
    fail(failure::FormNotFound);
}

void Runtime::unloadForm(WindowName form) {
    if (Form* f = impl_->findLoaded(form.text())) impl_->unload(*f);
}

bool Runtime::isLoaded(std::string_view form) const {
    return impl_->findLoaded(form) != nullptr;
}

void Runtime::setCaption(ControlName control, std::string_view text) {
    impl_->setCaption(impl_->current(), control.text(), text, NameMatch::Exact);
}

void Runtime::setCaption(MenuName entry, std::string_view text) {
    impl_->setCaption(impl_->current(), entry.text(), text, NameMatch::Exact);
}

void Runtime::setCaptionByName(std::string_view form, std::string_view control,
                               std::string_view text) {
    Form* f = impl_->findLoaded(form, NameMatch::IgnoringCase);
    if (!f) fail(failure::FormNotFound);
    impl_->setCaption(*f, control, text, NameMatch::IgnoringCase);
}

bool Runtime::menuChecked(MenuName item) const {
    return menuChecked(item.text());
}

bool Runtime::menuChecked(std::string_view item) const {
    for (const auto& f : impl_->loaded)
        if (auto checked = f->menuChecked(item)) return *checked;
    fail(failure::ControlNotFound);
}

void Runtime::setMenuChecked(MenuName item, bool checked) {
    for (const auto& f : impl_->loaded) {
        if (f->setMenuChecked(item.text(), checked)) {
            impl_->dirty = true;
            return;
        }
    }
    fail(failure::ControlNotFound);
}

void Runtime::addListItem(ControlName control, std::string_view text) {
    ItemList* list = impl_->control(impl_->current(), control.text()).itemList();
    if (!list) fail(failure::IllegalCall);
    list->add(std::string(text));
    impl_->dirty = true;
}

void Runtime::setFileListDirectory(ControlName control, std::string_view dosDirectory) {
    impl_->controlAs<FileListControl>(impl_->current(), control.text())
        .setDirectory(impl_->files, std::string(dosDirectory));
    impl_->dirty = true;
}

std::string Runtime::fileListSelection(ControlName control) const {
    return impl_->controlAs<FileListControl>(impl_->current(), control.text()).selection();
}

void Runtime::refreshFileList(ControlName control) {
    impl_->controlAs<FileListControl>(impl_->current(), control.text()).refresh(impl_->files);
    impl_->dirty = true;
}

Answer Runtime::messageBox(std::string_view text, std::string_view title, Buttons buttons) {
    const bool yesNo = buttons == Buttons::YesNo;
    std::vector<std::string> captions =
        yesNo ? std::vector<std::string>{"&Yes", "&No"} : std::vector<std::string>{"OK"};
    const BoxResult result =
        impl_->runBox(*this, std::make_unique<ModalBox>(text, title, captions, false, ""));
    if (!yesNo) return Answer::Ok;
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
    Console& console = impl_->terminal.console();
    console.begin();
    {
        const OnExit end([&console] { console.end(); });
        CommandInterpreter(impl_->files, console).run(args);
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
    return impl_->caption(impl_->loadedForm(form), control);
}

std::vector<std::string> Runtime::listItems(std::string_view form, std::string_view control) const {
    Form* f = impl_->findLoaded(form);
    if (!f) fail(failure::FormNotFound);
    const ItemList* list = impl_->control(*f, control).itemList();
    if (!list) fail(failure::IllegalCall);
    return list->items();
}

int Runtime::listSelection(std::string_view form, std::string_view control) const {
    Form* f = impl_->findLoaded(form);
    if (!f) fail(failure::FormNotFound);
    const ItemList* list = impl_->control(*f, control).itemList();
    if (!list) fail(failure::IllegalCall);
    return list->selected();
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
