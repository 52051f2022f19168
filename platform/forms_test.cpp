// Handler bindings checked against their window's design while compiling.
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Never called in these tests: only its address is used, to fill the handler slot of a binding.
void Handle(Runtime&) {}

// The design tables are constexpr so that the static_assert and the run-time cases check against
// the same window.
constexpr WindowDesign Window{.name = "Fcheck"};
constexpr ControlDesign Controls[] = {
    {1, "Btn_Ok", ControlKind::CommandButton},
    {2, "Timer_Tick", ControlKind::Timer},
};
constexpr MenuDesign Menus[] = {
    {3, "MenuFile", MenuLevel::Title, "&File"},
    {4, "MenuFile_Quit", MenuLevel::Item, "&Quit"},
};

// Entry 0 passes, as Load goes with the window's own name; entry 1 differs from Btn_Ok only in the
// case of one letter, which gives index 1.
constexpr HandlerBinding Misspelt[] = {
    {"Fcheck", EventKind::Load, &Handle},
    {"Btn_OK", EventKind::Click, &Handle},
};
// The check runs while compiling: a window with a misspelt binding does not build.
static_assert(firstUnboundHandler(Window, Controls, Menus, Misspelt) == 1);

TEST(HandlerBindings, EachMustNameTheWindowOrOneOfItsControlsOrMenuEntries) {
    // unbound is the zero-based index of the first binding that fails, or -1 when all of them
    // pass, an empty list included.
    struct Case {
        const char* name;
        std::vector<HandlerBinding> bindings;
        int unbound;
    };
    // A known name is not enough: Load on Btn_Ok and Click on Fcheck both fail at 0, because the
    // event must suit what is named.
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
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(firstUnboundHandler(Window, Controls, Menus, c.bindings), c.unbound) << c.name;
}

}  // namespace
}  // namespace platform
