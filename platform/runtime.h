#pragma once
// The forms runtime: the services the handlers call (forms, controls, boxes,
// files, commands, time), on the event loop that holds the loaded forms and
// calls the handlers (event_loop.h). Each form keeps its own controls, focus,
// menu and timers (form.h).
//
// One thread. The loop sleeps in the terminal until the next input or the next
// timer due; one handler runs at a time, to completion. A modal box is a nested
// loop on the same event source, so timers keep ticking under it. Every service
// that fails throws RuntimeFailure; run() catches it once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/files/files.h"
#include "platform/forms/box_view.h"
#include "platform/forms/design.h"
#include "platform/forms/screen.h"
#include "platform/terminal.h"
#include "platform/text/number_date_text.h"
#include "platform/text/text.h"

namespace platform {

class EventLoop;

class Runtime {
  public:
    Runtime(Terminal& terminal, Clock& clock, const std::filesystem::path& baseDir);
    // With the game directory already open.
    Runtime(Terminal& terminal, Clock& clock, Files gameDirectory);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Makes a form known by its window name; show form loads it.
    void registerForm(const FormDefinition& definition);
    // What F1 runs, with any form active and no menu or box open, as a handler
    // of the active form; without one, F1 does nothing.
    void setHelp(Handler help);
    // Runs the handler once the first frame is out (it goes out first, also
    // when keys were typed ahead), before any input or timer is handled: work
    // that the first frame need not wait for.
    void afterFirstFrame(Handler handler);

    // Runs the start module's code (failures name the module startModule), then
    // the event loop until no form is loaded, the program is ended, or a signal
    // ends it without Quit. Returns the exit status: 0, or 255 after a failure
    // (reported through the terminal). A signal ends the process through the
    // terminal (Terminal::endBySignal); should that return, 128 + the signal.
    int run(std::string_view startModule, Handler startup);

    // ---- Forms -------------------------------------------------------------
    // Shows a form without waiting and gives it the focus; a form that is not
    // loaded is loaded first: the window, its controls in order, its Load handler,
    // and only then is it drawn.
    void showForm(WindowName form);
    // Shows a form as showForm does and waits until it is unloaded (by its own
    // handlers): until then it alone takes the keys and clicks, while the
    // timers of every form keep ticking. A design marked modal also takes the
    // keys of a box (design.h).
    void showModal(WindowName form);
    void unloadForm(WindowName form);

    // ---- Controls of the form whose handler is running ---------------------
    void setCaption(ControlName control, std::string_view text);
    void setCaption(MenuName entry, std::string_view text);
    // Another form's control named by a text that arrives while running, the
    // form's and the control's name matched ignoring case (same length). An
    // unknown form or control is a failure.
    void setCaptionByName(std::string_view form, std::string_view control, std::string_view text);
    // A menu item of any loaded form.
    bool menuChecked(MenuName item) const;
    void setMenuChecked(MenuName item, bool checked);
    void addListItem(ControlName control, std::string_view text);
    void setFileListDirectory(ControlName control, std::string_view dosDirectory);
    // The selected file's name, "" if none.
    std::string fileListSelection(ControlName control) const;
    void refreshFileList(ControlName control);
    // Reads, through the same names as the writes.
    std::string caption(ControlName control) const;
    std::string caption(MenuName entry) const;
    // What an edit field, a combo box's edit field or a text box holds.
    std::string text(ControlName control) const;
    std::vector<std::string> listItems(ControlName control) const;
    // The selected item's place in the list, -1 if none.
    int listSelection(ControlName control) const;

    // ---- Modal boxes -------------------------------------------------------
    // The first button has the focus; a Yes/No box ended any other way answers No.
    Answer messageBox(std::string_view text, std::string_view title, Buttons buttons);
    // The field's text on OK, "" on Cancel.
    std::string inputBox(std::string_view prompt, std::string_view title,
                         std::string_view defaultAnswer);

    // ---- Files, commands, time, the end ------------------------------------
    const Files& files() const;
    // Runs a command through the command interpreter and waits, forms suspended.
    void runCommand(const std::vector<std::string>& args);
    // As runCommand, with the last part of every name taken exactly as given
    // (Files::exactly): for a name from a listing, which must not turn into
    // another file that only matches it ignoring case.
    void runCommandOnListedNames(const std::vector<std::string>& args);
    LocalTime now();
    // Ends the program with status 0: no further events are handled.
    [[noreturn]] void endProgram();

  private:
    // What tests look at, forms, controls and menu items named by their text:
    // only the test probe (tests/support/runtime_probe.h) reaches these, so that
    // a handler cannot name a control by a text that is checked only at run time.
    friend class RuntimeProbe;
    const Screen& screen() const;
    bool isLoaded(std::string_view form) const;
    bool menuChecked(std::string_view item) const;
    std::string activeForm() const;
    std::string focusedControl() const;  // of the active form
    std::string caption(std::string_view form, std::string_view control) const;
    std::vector<std::string> listItems(std::string_view form, std::string_view control) const;
    int listSelection(std::string_view form, std::string_view control) const;
    std::string editText(std::string_view form, std::string_view control) const;
    const BoxView* topBox() const;
    bool menuOpen() const;
    // Draws the screen now, as the loop does before it waits.
    void render();

    void runCommandWith(const Files& files, const std::vector<std::string>& args);
    std::unique_ptr<EventLoop> loop_;
};

}  // namespace platform
