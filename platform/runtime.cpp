/*
 * Gives program code one object through which it shows forms, reads and changes controls, opens
 * boxes and runs commands, with the state itself held in an EventLoop. run drives that loop until
 * no form is loaded, and turns the exceptions that end a program into an exit status. Controls are
 * looked up on the current form, while menu check marks are searched for across the loaded forms.
 * Methods that change a control or the console directly also set the loop's dirty flag.
 */
#include "platform/runtime.h"

#include <new>

#include "platform/batch/interpreter.h"
#include "platform/event_loop.h"
#include "platform/files/failure.h"
#include "platform/forms/controls.h"

namespace platform {
// ---- Runtime ------------------------------------------------------------------------

Runtime::Runtime(Terminal& terminal, Clock& clock, const std::filesystem::path& baseDir)
    : Runtime(terminal, clock, Files(baseDir)) {}

Runtime::Runtime(Terminal& terminal, Clock& clock, Files gameDirectory)
    : loop_(std::make_unique<EventLoop>(terminal, clock, std::move(gameDirectory))) {}

// Defaulted here, where event_loop.h is included, because destroying the loop needs the complete
// EventLoop type.
Runtime::~Runtime() = default;

void Runtime::registerForm(const FormDefinition& definition) {
    loop_->forms.registerForm(definition);
}

// The startup handler runs first and is expected to show a form; if none is loaded when it
// returns, the loop body never runs and the status is 0. The status is also 0 after ProgramEnd,
// 128 plus the signal number after an Interrupt (signal 2 gives 130), and 255 after a
// RuntimeFailure.
int Runtime::run(std::string_view startModule, Handler startup) {
    EventLoop& s = *loop_;
    s.startModule = std::string(startModule);
    int status = 0;
    try {
        try {
            startup(*this);
            while (!s.forms.empty())
                s.step(*this);
        } catch (const std::bad_alloc&) {
            // The inner try exists for this conversion: an exception thrown from a handler is not
            // caught by the other handlers of the same try, so the outer one has to pick it up and
            // report it.
            throw RuntimeFailure(failure::OutOfMemory);
        }
    } catch (const ProgramEnd&) {
        status = 0;
    } catch (const Interrupt& interrupt) {
        // What a shell shows for a process ended by that signal.
        status = 128 + interrupt.signal;
    } catch (const RuntimeFailure& f) {
        // A module recorded in failedModule takes precedence; otherwise the loop's present module
        // is named.
        const std::string module = s.failedModule.value_or(s.module());
        // The terminal is restored before the failure is reported on it. This path returns by
        // itself, so the restore further down serves the other endings.
        s.terminal.restore();
        s.terminal.reportFailure(
            {std::string(f.what()) + " in module " + module, "Press any key to return to system"});
        return 255;
    }
    s.terminal.restore();
    return status;
}

void Runtime::setHelp(Handler help) {
    loop_->help = help;
}

// A form that is already loaded is only brought to the front, not loaded a second time. Otherwise
// its definition must have been registered under this name. fail must not return, since def is
// dereferenced right after it.
void Runtime::showForm(WindowName form) {
    if (Form* loaded = loop_->forms.find(form.text())) return loop_->bringToFront(*loaded);
    const FormDefinition* def = loop_->forms.registered(form.text());
    if (!def) fail(failure::FormNotFound);
    loop_->load(*this, *def);
}

void Runtime::showModal(WindowName form) {
    showForm(form);
    // Its Load handler may have unloaded it already.
    if (Form* shown = loop_->forms.find(form.text())) loop_->runModal(*this, *shown);
}

// Unloading a form that is not loaded does nothing, unlike showing an unknown one, which fails.
void Runtime::unloadForm(WindowName form) {
    if (Form* f = loop_->forms.find(form.text())) loop_->unload(*f);
}

void Runtime::setCaption(ControlName control, std::string_view text) {
    loop_->setCaption(loop_->current(), control.text(), text, NameMatch::Exact);
}

void Runtime::setCaption(MenuName entry, std::string_view text) {
    loop_->setCaption(loop_->current(), entry.text(), text, NameMatch::Exact);
}

// Reaches a loaded form by name rather than the current one, and ignores case in both names, where
// the setCaption overloads match exactly.
void Runtime::setCaptionByName(std::string_view form, std::string_view control,
                               std::string_view text) {
    Form& f = loop_->loadedForm(form, NameMatch::IgnoringCase);
    loop_->setCaption(f, control, text, NameMatch::IgnoringCase);
}

bool Runtime::menuChecked(MenuName item) const {
    return menuChecked(item.text());
}

// The first loaded form that has the item decides. The condition tests whether the optional holds
// a value, not the value itself, so an unchecked item returns false instead of continuing the
// search.
bool Runtime::menuChecked(std::string_view item) const {
    for (const Form* f : loop_->forms.loaded())
        if (auto checked = f->menuChecked(item)) return *checked;
    fail(failure::ControlNotFound);
}

// Stops at the first form that accepts the item, so the same name on a later form is left
// unchanged.
void Runtime::setMenuChecked(MenuName item, bool checked) {
    for (Form* f : loop_->forms.loaded()) {
        if (f->setMenuChecked(item.text(), checked)) {
            loop_->dirty = true;
            return;
        }
    }
    fail(failure::ControlNotFound);
}

// The list is changed directly rather than through a method of the loop, so the dirty flag is set
// here.
void Runtime::addListItem(ControlName control, std::string_view text) {
    itemListOf(loop_->current(), control.text()).add(text);
    loop_->dirty = true;
}

void Runtime::setFileListDirectory(ControlName control, std::string_view dosDirectory) {
    controlAs<FileListControl>(loop_->current(), control.text())
        .setDirectory(loop_->files, std::string(dosDirectory));
    loop_->dirty = true;
}

std::string Runtime::fileListSelection(ControlName control) const {
    return controlAs<FileListControl>(loop_->current(), control.text()).selection();
}

void Runtime::refreshFileList(ControlName control) {
    controlAs<FileListControl>(loop_->current(), control.text()).refresh(loop_->files);
    loop_->dirty = true;
}

std::string Runtime::caption(ControlName control) const {
    return captionOf(loop_->current(), control.text());
}

std::string Runtime::caption(MenuName entry) const {
    return captionOf(loop_->current(), entry.text());
}

// Only combo boxes, text boxes and edit fields have text to read; other kinds fail with
// IllegalCall. The text is kept as the control's caption.
std::string Runtime::text(ControlName control) const {
    const Control& c = controlOf(loop_->current(), control.text());
    const ControlKind kind = c.design().kind;
    if (kind != ControlKind::ComboBox && kind != ControlKind::TextBox &&
        kind != ControlKind::EditField)
        fail(failure::IllegalCall);
    return c.caption();
}

std::vector<std::string> Runtime::listItems(ControlName control) const {
    return itemListOf(loop_->current(), control.text()).items();
}

int Runtime::listSelection(ControlName control) const {
    return itemListOf(loop_->current(), control.text()).selected();
}

// With Buttons::Ok the result of the box is not looked at. For other button sets, index 0 means
// Yes and any other result means No.
Answer Runtime::messageBox(std::string_view text, std::string_view title, Buttons buttons) {
    const BoxResult result = loop_->runBox(*this, std::make_unique<ModalBox>(text, title, buttons));
    if (buttons == Buttons::Ok) return Answer::Ok;
    return result.button == 0 ? Answer::Yes : Answer::No;
}

// Index 0 is "OK", the first label in the list. Any other result gives an empty string, so a
// caller cannot tell cancelling from confirming an empty field.
std::string Runtime::inputBox(std::string_view prompt, std::string_view title,
                              std::string_view defaultAnswer) {
    const BoxResult result = loop_->runBox(
        *this, std::make_unique<ModalBox>(prompt, title, std::vector<std::string>{"OK", "Cancel"},
                                          true, defaultAnswer));
    return result.button == 0 ? result.field : std::string();
}

void Runtime::runCommand(const std::vector<std::string>& args) {
    runCommandWith(loop_->files, args);
}

// The Files object from exactly() is used only for the duration of this call.
void Runtime::runCommandOnListedNames(const std::vector<std::string>& args) {
    runCommandWith(loop_->files.exactly(), args);
}

void Runtime::runCommandWith(const Files& files, const std::vector<std::string>& args) {
    Console& console = loop_->terminal.console();
    console.begin();
    {
        // The guard calls end even when the command throws, so begin is always matched. The inner
        // block makes that happen before the dirty flag is set.
        const OnExit end([&console] { console.end(); });
        CommandInterpreter(files, console).run(args);
    }
    loop_->dirty = true;
}

// The reference points into the loop and is valid only while this Runtime exists.
const Files& Runtime::files() const {
    return loop_->files;
}

LocalTime Runtime::now() {
    return loop_->clock.localTime();
}

// Does not return: the exception unwinds through the calling handlers up to run, which ends with
// status 0. It must therefore be called from code that run has started.
void Runtime::endProgram() {
    throw ProgramEnd{};
}

}  // namespace platform
