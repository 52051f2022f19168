#include "platform/runtime.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

#include "platform/boxes.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/form.h"
#include "platform/interpreter.h"
#include "platform/layout.h"
#include "platform/menu_bar.h"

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

}  // namespace

// ---- The runtime's state ----------------------------------------------------------

struct Runtime::Impl {
    explicit Impl(Runtime& runtime) : rt(runtime) {}

    Runtime& rt;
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
    Form* findLoaded(std::string_view name) const {
        for (const auto& f : loaded)
            if (f->name() == name) return f.get();
        return nullptr;
    }
    Form* findLoadedIgnoringCase(std::string_view name) const {
        for (const auto& f : loaded)
            if (upperCase(f->name()) == upperCase(name)) return f.get();
        return nullptr;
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
    MenuBar* openMenu() const {
        Form* f = active();
        return f && f->menu && f->menu->isOpen() ? &*f->menu : nullptr;
    }

    // A caption changed only when its text differs: nothing to draw otherwise.
    void assignCaption(std::string& caption, std::string_view text) {
        if (caption == text) return;
        caption = std::string(text);
        dirty = true;
    }

    // ---- Handlers -----------------------------------------------------------------
    void callHandler(Form& form, std::string_view control, EventKind event) {
        Handler h = form.handler(control, event);
        if (!h) return;
        running.push_back(&form);
        try {
            h(rt);
        } catch (const RuntimeFailure&) {
            if (!failedModule) failedModule = module();
            running.pop_back();
            throw;
        } catch (const std::bad_alloc&) {
            if (!failedModule) failedModule = module();
            running.pop_back();
            throw RuntimeFailure(failure::OutOfMemory);
        } catch (...) {
            running.pop_back();
            throw;
        }
        running.pop_back();
    }

    // ---- Forms ----------------------------------------------------------------------
    void load(const FormDefinition& def) {
        loaded.push_back(std::make_unique<Form>(def, rt.clock_.monotonicMs()));
        Form& form = *loaded.back();
        callHandler(form, form.name(), EventKind::Load);
        if (!findLoaded(def.window.name)) return;  // it unloaded itself
        zorder.push_back(&form);
        const auto order = form.tabOrder();
        if (!order.empty()) setFocus(form, order.front());
    }

    void bringToFront(Form& form) {
        if (active() == &form) return;
        if (Form* before = active(); before && before->focused()) before->focused()->onBlur();
        closeMenus();
        zorder.erase(std::remove(zorder.begin(), zorder.end(), &form), zorder.end());
        zorder.push_back(&form);
        dirty = true;
    }
    void closeMenus() {
        for (const auto& f : loaded)
            if (f->menu) f->menu->close();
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

    void setFocus(Form& form, int index) {
        if (form.focus == index) return;
        if (Control* old = form.focused()) old->onBlur();
        form.focus = index;
        dirty = true;
        callHandler(form, form.controls[index]->name(), EventKind::GotFocus);
    }

    void moveFocus(Form& form, int step) {
        const auto order = form.tabOrder();
        if (order.empty()) return;
        auto at = std::find(order.begin(), order.end(), form.focus);
        int pos = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
        const int n = static_cast<int>(order.size());
        setFocus(form, order[static_cast<size_t>(((pos + step) % n + n) % n)]);
    }

    // ---- Timers -------------------------------------------------------------------
    int timeoutMs() const {
        const std::int64_t now = rt.clock_.monotonicMs();
        std::optional<std::int64_t> next;
        for (const auto& f : loaded)
            for (TimerControl* t : f->timers)
                if (t->ticks() && !t->running)
                    next = std::min(next.value_or(t->nextDue), t->nextDue);
        if (!next) return -1;
        return static_cast<int>(std::clamp<std::int64_t>(*next - now, 0, 24 * 3600 * 1000));
    }

    void fireTimers() {
        const std::int64_t now = rt.clock_.monotonicMs();
        for (const auto& f : std::vector<Form*>(formsInLoadOrder())) {
            if (!isStillLoaded(f)) continue;
            for (TimerControl* t : f->timers) {
                if (!t->ticks() || t->running || t->nextDue > now) continue;
                const int interval = t->design().settings.interval;
                t->nextDue += interval;
                // After a long stop, tick once and keep the rhythm from now.
                if (t->nextDue <= now) t->nextDue = now + interval;
                if (!f->handler(t->name(), EventKind::Timer)) continue;
                t->running = true;
                try {
                    callHandler(*f, t->name(), EventKind::Timer);
                } catch (...) {
                    t->running = false;
                    throw;
                }
                t->running = false;
                if (!isStillLoaded(f)) break;
            }
        }
    }
    std::vector<Form*> formsInLoadOrder() const {
        std::vector<Form*> out;
        for (const auto& f : loaded)
            out.push_back(f.get());
        return out;
    }
    bool isStillLoaded(const Form* form) const {
        return std::any_of(loaded.begin(), loaded.end(),
                           [&](const auto& f) { return f.get() == form; });
    }

    // ---- Drawing --------------------------------------------------------------------
    void render(bool force) {
        if (!dirty && !force) return;
        Screen& screen = rt.screen_;
        screen.clear(attribute(0, 7));
        screen.hideCursor();
        // The focus still shows under a menu or a box; only the cursor goes.
        const bool takesInput = boxes.empty() && !openMenu();
        for (Form* f : zorder)
            f->draw(screen, f == active(), takesInput);
        for (const auto& box : boxes)
            box->draw(screen);
        rt.terminal_.present(screen);
        dirty = false;
    }

    // ---- Input ----------------------------------------------------------------------
    // Waits for the next input or timer, then handles it.
    void step() {
        render(false);
        const auto input = rt.terminal_.waitInput(timeoutMs());
        // Input that has arrived is handled before the timers that fell due.
        if (input) dispatch(*input);
        fireTimers();
        if (boxes.empty() && running.empty()) unloaded.clear();
    }

    void dispatch(const InputEvent& input) {
        if (const auto* interrupted = std::get_if<Interrupted>(&input))
            throw Interrupt{interrupted->signal};
        if (std::holds_alternative<Resized>(input)) {
            dirty = true;
            return;
        }
        dirty = true;
        if (!boxes.empty()) {
            ModalBox& box = *boxes.back();
            if (const auto* key = std::get_if<KeyPress>(&input)) box.onKey(*key);
            if (const auto* click = std::get_if<MouseClick>(&input)) box.onClick(*click);
            return;
        }
        if (const auto* key = std::get_if<KeyPress>(&input)) dispatchKey(*key);
        if (const auto* click = std::get_if<MouseClick>(&input)) dispatchClick(*click);
    }

    void chooseMenuEntry(Form& form, const std::string& entry) {
        callHandler(form, entry, EventKind::Click);
    }

    void dispatchKey(const KeyPress& key) {
        Form* form = active();
        if (!form) return;
        if (MenuBar* menu = openMenu()) {
            if (auto chosen = menu->onKey(key)) chooseMenuEntry(*form, *chosen);
            return;
        }
        if (key.key == Key::F10 && form->menu) return form->menu->select(0);
        if (key.key == Key::F6) return activateNext();
        if (key.alt && key.key == Key::Char && accessKey(*form, key.ch)) return;
        Control* focused = form->focused();
        if ((key.key == Key::Tab || key.key == Key::BackTab) && !key.alt) {
            return moveFocus(*form, key.key == Key::Tab && !key.shift ? 1 : -1);
        }
        if (!focused) return;
        if (focused->onKey(key) == Reaction::Clicked)
            callHandler(*form, focused->name(), EventKind::Click);
    }

    // Alt+letter: a menu title, a button, or the control after a label.
    bool accessKey(Form& form, char32_t ch) {
        const char32_t key = upperCaseChar(ch);
        if (form.menu && form.menu->openByKey(key)) return true;
        for (size_t i = 0; i < form.controls.size(); ++i) {
            Control& c = *form.controls[i];
            if (!c.design().settings.visible || parseAccessKey(c.caption).key != key) continue;
            const ControlKind kind = c.design().kind;
            if (kind == ControlKind::CommandButton && c.canFocus()) {
                setFocus(form, static_cast<int>(i));
                // Its GotFocus handler may have unloaded the form.
                if (isStillLoaded(&form)) callHandler(form, c.name(), EventKind::Click);
                return true;
            }
            if (kind == ControlKind::Label) {
                focusAfterLabel(form, c.design().tab);
                return true;
            }
        }
        return false;
    }

    void focusAfterLabel(Form& form, int labelTab) {
        std::optional<int> best;
        for (size_t i = 0; i < form.controls.size(); ++i) {
            const Control& c = *form.controls[i];
            if (!c.canFocus() || c.design().tab <= labelTab) continue;
            if (!best || c.design().tab < form.controls[*best]->design().tab)
                best = static_cast<int>(i);
        }
        if (best) setFocus(form, *best);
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
            if ((*it)->rect.contains(row, col)) return *it;
        return nullptr;
    }

    void dispatchClick(const MouseClick& click) {
        const bool wheel =
            click.button == MouseButton::WheelUp || click.button == MouseButton::WheelDown;
        if (MenuBar* menu = openMenu()) {
            // Only a left click acts on a menu; one elsewhere just closes it.
            if (click.button != MouseButton::Left) return;
            if (auto chosen = menu->onClick(click)) chooseMenuEntry(*active(), *chosen);
            return;
        }
        Form* form = formAt(click.row, click.col);
        if (!form) return;
        Control* target = form->controlAt(click.row, click.col);
        if (wheel) {
            // The wheel scrolls the list under the pointer; nothing else answers it.
            if (target && target->canFocus()) target->onClick(click);
            return;
        }
        if (click.button != MouseButton::Left) return;
        // A click anywhere but in a dropped-down list closes it.
        if (Control* focused = form->focused(); focused && focused != target)
            focused->closeOverlay();
        bringToFront(*form);
        if (form->onControlBox(click)) return unload(*form);
        if (form->menu && form->menu->barContains(click.row)) {
            if (auto chosen = form->menu->onClick(click)) chooseMenuEntry(*form, *chosen);
            return;
        }
        if (!target || !target->canFocus()) return;
        setFocus(*form, form->indexOf(target));
        if (!isStillLoaded(form)) return;
        if (target->onClick(click) == Reaction::Clicked)
            callHandler(*form, target->name(), EventKind::Click);
    }

    // ---- Modal boxes ------------------------------------------------------------------
    // Runs the box until it ends: the button chosen and the input field's text.
    BoxResult runBox(std::unique_ptr<ModalBox> box) {
        boxes.push_back(std::move(box));
        ModalBox* mine = boxes.back().get();
        dirty = true;
        try {
            while (!mine->finished())
                step();
        } catch (...) {
            boxes.pop_back();
            throw;
        }
        BoxResult result{mine->chosen(), mine->view().field};
        boxes.pop_back();
        dirty = true;
        return result;
    }
};

// ---- Runtime ------------------------------------------------------------------------

Runtime::Runtime(Terminal& terminal, Clock& clock, std::filesystem::path baseDir)
    : impl_(std::make_unique<Impl>(*this)),
      terminal_(terminal),
      clock_(clock),
      files_(std::move(baseDir)) {}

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
                s.step();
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
        terminal_.restore();
        terminal_.reportFailure(
            {std::string(f.what()) + " in module " + module, "Press any key to return to system"});
        return 255;
    }
    terminal_.restore();
    return status;
}

void Runtime::showForm(std::string_view form) {
    if (Form* loaded = impl_->findLoaded(form)) {
        impl_->bringToFront(*loaded);
        return;
    }
    for (const FormDefinition& def : impl_->registry) {
        if (def.window.name == form) {
            impl_->load(def);
            return;
        }
    }
    fail(failure::FormNotFound);
}

void Runtime::unloadForm(std::string_view form) {
    if (Form* f = impl_->findLoaded(form)) impl_->unload(*f);
}

bool Runtime::isLoaded(std::string_view form) const {
    return impl_->findLoaded(form) != nullptr;
}

void Runtime::setCaption(std::string_view control, std::string_view text) {
    Form& form = impl_->current();
    if (Control* c = form.find(control)) {
        impl_->assignCaption(c->caption, text);
        return;
    }
    if (form.menu) {
        if (MenuBar::Entry* entry = form.menu->find(control)) {
            impl_->assignCaption(entry->caption, text);
            return;
        }
    }
    fail(failure::ControlNotFound);
}

std::string Runtime::caption(std::string_view control) const {
    const Form& form = impl_->current();
    if (Control* c = form.find(control)) return c->caption;
    if (form.menu)
        if (const MenuBar::Entry* e = form.menu->find(control)) return e->caption;
    fail(failure::ControlNotFound);
}

void Runtime::setCaptionByName(std::string_view form, std::string_view control,
                               std::string_view text) {
    Form* f = impl_->findLoadedIgnoringCase(form);
    if (!f) fail(failure::FormNotFound);
    Control* c = f->findIgnoringCase(control);
    if (!c) fail(failure::ControlNotFound);
    impl_->assignCaption(c->caption, text);
}

bool Runtime::menuChecked(std::string_view item) const {
    for (const auto& f : impl_->loaded)
        if (f->menu)
            if (const MenuBar::Entry* e = f->menu->find(item)) return e->checked;
    fail(failure::ControlNotFound);
}

void Runtime::setMenuChecked(std::string_view item, bool checked) {
    for (const auto& f : impl_->loaded) {
        if (!f->menu) continue;
        if (MenuBar::Entry* e = f->menu->find(item)) {
            e->checked = checked;
            impl_->dirty = true;
            return;
        }
    }
    fail(failure::ControlNotFound);
}

void Runtime::addListItem(std::string_view control, std::string_view text) {
    ItemList* list = impl_->control(impl_->current(), control).itemList();
    if (!list) fail(failure::IllegalCall);
    list->add(std::string(text));
    impl_->dirty = true;
}

void Runtime::setFileListDirectory(std::string_view control, std::string_view dosDirectory) {
    impl_->controlAs<FileListControl>(impl_->current(), control)
        .setDirectory(files_, std::string(dosDirectory));
    impl_->dirty = true;
}

std::string Runtime::fileListSelection(std::string_view control) const {
    return impl_->controlAs<FileListControl>(impl_->current(), control).selection();
}

void Runtime::refreshFileList(std::string_view control) {
    impl_->controlAs<FileListControl>(impl_->current(), control).refresh(files_);
    impl_->dirty = true;
}

Answer Runtime::messageBox(std::string_view text, std::string_view title, Buttons buttons) {
    const bool yesNo = buttons == Buttons::YesNo;
    std::vector<std::string> captions =
        yesNo ? std::vector<std::string>{"&Yes", "&No"} : std::vector<std::string>{"OK"};
    const BoxResult result =
        impl_->runBox(std::make_unique<ModalBox>(text, title, captions, false, ""));
    if (!yesNo) return Answer::Ok;
    return result.button == 0 ? Answer::Yes : Answer::No;
}

std::string Runtime::inputBox(std::string_view prompt, std::string_view title,
                              std::string_view defaultAnswer) {
    const BoxResult result = impl_->runBox(std::make_unique<ModalBox>(
        prompt, title, std::vector<std::string>{"OK", "Cancel"}, true, defaultAnswer));
    return result.button == 0 ? result.field : std::string();
}

void Runtime::runCommand(const std::vector<std::string>& args) {
    Console& console = terminal_.console();
    console.begin();
    try {
        CommandInterpreter(files_, console).run(args);
    } catch (...) {
        console.end();
        throw;
    }
    console.end();
    impl_->dirty = true;
}

void Runtime::endProgram() {
    throw ProgramEnd{};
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
    Form* f = impl_->findLoaded(form);
    if (!f) fail(failure::FormNotFound);
    if (Control* c = f->find(control)) return c->caption;
    if (f->menu)
        if (const MenuBar::Entry* e = f->menu->find(control)) return e->caption;
    fail(failure::ControlNotFound);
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
    return impl_->openMenu() != nullptr;
}

}  // namespace platform
