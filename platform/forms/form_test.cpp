// A form's keys on its command buttons: every form's, and a modal window's
// besides (design.h), which the message and input boxes are made with.
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/key_presses.h"

namespace platform {
namespace {

using testing_support::ch;
using testing_support::key;

// The field and two buttons form one tab ring: Field_Name, Btn_Yes, Btn_No, then round again. The
// ampersand in a caption marks the access key, so Y belongs to Btn_Yes and N to Btn_No.
constexpr ControlDesign Controls[] = {
    {1, "Field_Name", ControlKind::EditField, 1, 1, 1, 20, 1, 15, 1, "Tux", {.tabStop = true}},
    {2,
     "Btn_Yes",
     ControlKind::CommandButton,
     3,
     1,
     1,
     7,
     7,
     LayerColour,
     2,
     "&Yes",
     {.tabStop = true}},
    {3,
     "Btn_No",
     ControlKind::CommandButton,
     3,
     10,
     1,
     6,
     7,
     LayerColour,
     3,
     "&No",
     {.tabStop = true}},
};
constexpr WindowDesign Plain{.name = "Fask", .height = 6, .width = 30, .bg = 7, .fg = 0};
// Differs from Plain only in the modal flag and the two button names, so a key that acts
// differently on the two forms does so because of these.
constexpr WindowDesign Modal{.name = "Fask",
                             .height = 6,
                             .width = 30,
                             .bg = 7,
                             .fg = 0,
                             .modal = true,
                             .defaultButton = "Btn_Yes",
                             .cancelButton = "Btn_No"};
constexpr FormDefinition PlainForm{Plain, Controls, {}, {}};
constexpr FormDefinition ModalForm{Modal, Controls, {}, {}};

// Runs each row on its own form: put the focus on a control, send one key, compare the returned
// action. No handler runs, because the form only reports what should happen.
TEST(FormKeys, AModalWindowTakesTheKeysOfABox) {
    using Kind = FormAction::Kind;
    KeyPress altN = ch(U'n');
    altN.alt = true;
    struct Case {
        const char* name;
        bool modal;
        const char* focus;
        KeyPress key;
        Kind kind;
        // A name rather than a pointer, since the form and its controls do not exist until the
        // loop builds them.
        const char* control;  // the action's, "" for none
    };
    // Kind::Click is expected where the button already has the focus, Kind::Press where the focus
    // must move to it first. So Enter on Btn_No gives Click, while Enter in Field_Name of the
    // modal form gives Press on Btn_Yes.
    const Case cases[] = {
        // Every form's keys.
        {"Tab to the next", false, "Btn_Yes", key(Key::Tab), Kind::Focus, "Btn_No"},
        {"Enter presses the focused button", false, "Btn_No", key(Key::Enter), Kind::Click,
         "Btn_No"},
        {"Alt and the access key press the button", false, "Field_Name", altN, Kind::Press,
         "Btn_No"},
        {"Right on a button is nothing", false, "Btn_Yes", key(Key::Right), Kind::None, ""},
        {"a letter on a button is nothing", false, "Btn_Yes", ch(U'n'), Kind::None, ""},
        {"Esc is nothing", false, "Btn_Yes", key(Key::Esc), Kind::None, ""},
        {"Enter in the field is nothing", false, "Field_Name", key(Key::Enter), Kind::None, ""},
        // A modal window's besides.
        {"modal: Right on a button moves as Tab", true, "Btn_Yes", key(Key::Right), Kind::Focus,
         "Btn_No"},
        {"modal: Right on the last wraps to the field", true, "Btn_No", key(Key::Right),
         Kind::Focus, "Field_Name"},
        {"modal: Left on the first goes to the field", true, "Btn_Yes", key(Key::Left), Kind::Focus,
         "Field_Name"},
        {"modal: Left in the field edits it", true, "Field_Name", key(Key::Left), Kind::None, ""},
        {"modal: the access key without Alt", true, "Btn_Yes", ch(U'n'), Kind::Press, "Btn_No"},
        {"modal: in any case", true, "Btn_No", ch(U'Y'), Kind::Press, "Btn_Yes"},
        {"modal: a letter in the field is typed", true, "Field_Name", ch(U'n'), Kind::None, ""},
        {"modal: Esc presses the cancel button", true, "Field_Name", key(Key::Esc), Kind::Press,
         "Btn_No"},
        {"modal: Enter in the field presses the default button", true, "Field_Name",
         key(Key::Enter), Kind::Press, "Btn_Yes"},
        {"modal: Enter on a button presses that one", true, "Btn_No", key(Key::Enter), Kind::Click,
         "Btn_No"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A new form for each row keeps the focus left by one case from affecting the next.
        Form form(t.modal ? ModalForm : PlainForm, 0);
        // focusTo answers false for a control that already has the focus, so this also checks that
        // the form did not start there. A failure ends the whole test, unlike the EXPECT lines
        // below.
        ASSERT_TRUE(form.focusTo(*form.find(t.focus)));
        const FormAction action = form.onKey(t.key);
        EXPECT_EQ(action.kind, t.kind);
        // An action without a control becomes an empty string, which matches the "" in the table.
        EXPECT_EQ(action.control ? std::string(action.control->name()) : std::string(), t.control);
    }
}

}  // namespace
}  // namespace platform
