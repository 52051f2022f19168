#pragma once
// The event loop under the runtime: the loaded forms in z-order, the open boxes,
// the screen, and the one loop that waits for input or the next timer and hands
// it on. It is the only caller of handlers; a modal form or box is this same
// loop run until it ends. Runtime (runtime.h) is what the handlers see of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files/failure.h"
#include "platform/files/files.h"
#include "platform/forms/boxes.h"
#include "platform/forms/design.h"
#include "platform/forms/form.h"
#include "platform/forms/form_stack.h"
#include "platform/forms/screen.h"
#include "platform/terminal.h"

namespace platform {

// Thrown by endProgram(): unwinds every handler and loop back to run().
struct ProgramEnd {};
// A signal asked the program to end.
struct Interrupt {
    int signal;
};

struct BoxResult {
    int button;  // the index of the button that ended the box
    std::string field;
};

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

// ---- Lookups on a form, for the runtime's calls ------------------------------------
// A control, list or caption that is not there, or not of the kind asked for,
// is a failure.
Control& controlOf(const Form& form, std::string_view name);
template <typename T>
T& controlAs(const Form& form, std::string_view name) {
    auto* c = dynamic_cast<T*>(&controlOf(form, name));
    if (!c) fail(failure::IllegalCall);
    return *c;
}
ItemList& itemListOf(const Form& form, std::string_view name);
std::string captionOf(const Form& form, std::string_view name);

class EventLoop {
  public:
    EventLoop(Terminal& term, Clock& time, Files gameDirectory)
        : terminal(term), clock(time), files(std::move(gameDirectory)) {}

    Terminal& terminal;
    Clock& clock;
    Files files;
    Screen screen;
    FormStack forms;
    std::vector<std::unique_ptr<ModalBox>> boxes;
    std::vector<Form*> running;  // forms whose handlers are running, innermost last
    std::vector<Form*> modal;    // forms shown by showModal, innermost last
    std::string startModule;
    std::optional<std::string> failedModule;
    Handler help = nullptr;
    bool dirty = true;

    // ---- Lookup ---------------------------------------------------------------
    Form& loadedForm(std::string_view name, NameMatch match = NameMatch::Exact) const;
    Form* active() const { return forms.active(); }
    // The form whose handler is running.
    Form& current() const;
    // The module a failure names: the running handler's form, else the start module.
    std::string module() const;
    bool menuOpen() const { return active() && active()->menuOpen(); }

    // A caption changed only when its text differs: nothing to draw otherwise.
    void setCaption(Form& form, std::string_view name, std::string_view text, NameMatch match);

    // ---- Handlers -----------------------------------------------------------------
    // Runs the handler bound to (control, event), if any, giving it the runtime. A
    // handler may unload the form it runs on: the answer is whether the form is
    // still loaded afterwards.
    bool callHandler(Runtime& rt, Form& form, std::string_view control, EventKind event);
    bool runHandler(Runtime& rt, Form& form, Handler h);
    // Gives the control the focus and runs its GotFocus handler; false when the
    // handler unloaded the form.
    bool setFocus(Runtime& rt, Form& form, const Control& control);
    // Does what a key or a click on the form asked for.
    void act(Runtime& rt, Form& form, const FormAction& action, const MouseClick* click = nullptr);

    // ---- Forms ----------------------------------------------------------------------
    // The window, its controls in order, its Load handler, and only then is it
    // shown, with the focus on the first control in its tab order.
    void load(Runtime& rt, const FormDefinition& def);
    void bringToFront(Form& form) {
        if (forms.bringToFront(form)) dirty = true;
    }
    void unload(Form& form) {
        if (forms.unload(form)) dirty = true;
    }

    // ---- Timers -------------------------------------------------------------------
    int timeoutMs() const;
    void fireTimers(Runtime& rt);

    // ---- Drawing --------------------------------------------------------------------
    void render(bool force);

    // ---- Input ----------------------------------------------------------------------
    // Waits for the next input or timer, then handles it. Input that is already
    // waiting is taken before the screen is drawn, so a paste is drawn once when
    // it has been handled, not once a key.
    void step(Runtime& rt);
    void dispatch(Runtime& rt, const InputEvent& input);
    void dispatchKey(Runtime& rt, const KeyPress& key);
    void dispatchClick(Runtime& rt, const MouseClick& click);

    // An end without Quit, here between handlers or in a box's loop, where no
    // file is half-written: the game files stay. The terminal ends the process
    // by the signal itself, at once, with nothing left to unwind; a terminal for
    // tests returns, and the loops are left as after Quit.
    [[noreturn]] void endBySignal(int signal);

    // ---- Modal forms and boxes --------------------------------------------------------
    // Runs the loop until the form is unloaded; it outlives that until the
    // handler that showed it has returned (the holding list).
    void runModal(Runtime& rt, Form& form);
    // Runs the box until it ends: the button chosen and the input field's text.
    BoxResult runBox(Runtime& rt, std::unique_ptr<ModalBox> box);
};

}  // namespace platform
