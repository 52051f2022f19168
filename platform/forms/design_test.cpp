// Handler bindings checked against their window's design while compiling, and the
// title a window draws in its border.
#include "platform/forms/design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/form.h"

namespace platform {
namespace {

void Handle(Runtime&) {}

constexpr WindowDesign Window{.name = "Fcheck"};
constexpr ControlDesign Controls[] = {
    {1, "Btn_Ok", ControlKind::CommandButton},
    {2, "Timer_Tick", ControlKind::Timer},
};
constexpr MenuDesign Menus[] = {
    {3, "MenuFile", MenuLevel::Title, "&File"},
    {4, "MenuFile_Quit", MenuLevel::Item, "&Quit"},
};

constexpr HandlerBinding Misspelt[] = {
    {"Fcheck", EventKind::Load, &Handle},
    {"Btn_OK", EventKind::Click, &Handle},
};
// The check runs while compiling: a window with a misspelt binding does not build.
static_assert(firstUnboundHandler(Window, Controls, Menus, Misspelt) == 1);

TEST(HandlerBindings, EachMustNameTheWindowOrOneOfItsControlsOrMenuEntries) {
    struct Case {
        const char* name;
        std::vector<HandlerBinding> bindings;
        int unbound;
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"a control, a timer, a menu title and item, the window's Load",
         {{"Btn_Ok", EventKind::Click, &Handle},
          {"Btn_Ok", EventKind::GotFocus, &Handle},
          {"Timer_Tick", EventKind::Timer, &Handle},
          {"MenuFile", EventKind::Click, &Handle},
          {"MenuFile_Quit", EventKind::Click, &Handle},
          {"Fcheck", EventKind::Load, &Handle}},
         -1},
        {"a misspelt control", {{"Btn_Ok", EventKind::Click, &Handle}, {"Btn_Okay"}}, 1},
        {"a name in another case", {{"btn_ok", EventKind::Click, &Handle}}, 0},
        {"a name with a trailing blank", {{"MenuFile_Quit ", EventKind::Click, &Handle}}, 0},
        {"a misspelt window", {{"FCheck", EventKind::Load, &Handle}}, 0},
        {"Load bound to a control", {{"Btn_Ok", EventKind::Load, &Handle}}, 0},
        {"a click bound to the window", {{"Fcheck", EventKind::Click, &Handle}}, 0},
        {"the first of two", {{"Nothing1"}, {"Nothing2"}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstUnboundHandler(Window, Controls, Menus, c.bindings), c.unbound) << c.name;
}

// A window's title is centred in its top border by the cells it takes, and a
// wide character that does not fit there is cut whole.
constexpr WindowDesign titled(int width) {
    return {.name = "Fwide", .caption = "张伟", .height = 3, .width = width, .border = true};
}
constexpr FormDefinition Titled12{titled(12), {}, {}, {}};
constexpr FormDefinition Titled7{titled(7), {}, {}, {}};
constexpr FormDefinition Titled6{titled(6), {}, {}, {}};

TEST(WindowTitle, IsCentredByDisplayWidthAndCutWhole) {
    struct Case {
        const FormDefinition& form;
        std::string border;  // a wide character once
    };
    const Case cases[] = {
        {Titled12, "┌── 张伟 ──┐"},
        {Titled7, "┌ 张伟┐"},  // the blank after the title does not fit
        {Titled6, "┌ 张 ┐"},   // nor does 伟: a blank in its first cell
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.border);
        Screen screen;
        Form(t.form, 0).draw(screen, true, true);
        EXPECT_EQ(screen.rowText(0, 0, t.form.window.width), t.border);
    }
}

}  // namespace
}  // namespace platform
