/*
 * Describes a dialog that offers a list of countries, and fills that list when the form loads. The
 * window, control and handler tables are compile-time constants, which form() joins into one
 * definition for the platform runtime. From there control comes back through events: Load fills
 * the combo box, and a click on Cancel unloads the form. The handlers keep no state here and act
 * only through the Runtime they are passed.
 */
#include "dialogs/fjet.h"

#include <array>
#include <string_view>

#include "game/names.h"

namespace fjet {

namespace {

using platform::Align;
using platform::ControlDesign;
using platform::ControlKind;
using platform::EventKind;
using platform::HandlerBinding;
using platform::LayerColour;

// The name comes from the same constant that the Load binding and unloadForm use, so all three
// stay in step.
constexpr platform::WindowDesign Window{
    .name = names::Fjet.text(),
    .caption = "Let's get out of here!",
    .top = 4,
    .left = 9,
    .height = 17,
    .width = 63,
    .border = true,
    .controlBox = true,
    .bg = 8,
    .fg = 13,
};

// clang-format off
constexpr ControlDesign Controls[] = {
    {1, "Label_Where", ControlKind::Label, 1, 2, 1, 27, 8, 13, 0, "Where would you like to go?", {.align = Align::Left}},
    {2, "Combo_Location", ControlKind::ComboBox, 3, 2, 1, 27, 0, 15, 1, "Choose Country", {.sorted = false, .tabStop = true}},
    {3, "Label_LocationInfo", ControlKind::Label, 6, 2, 8, 57, 0, 15, 2, "", {.border = true}},
    {4, "Btn_Cancel", ControlKind::CommandButton, 1, 32, 3, 12, 8, LayerColour, 3, "&Cancel", {.tabStop = true}},
    {5, "Btn_Go", ControlKind::CommandButton, 1, 46, 3, 12, 8, LayerColour, 4, "&Go!", {.tabStop = true}},
    {6, "Label_Information", ControlKind::Label, 5, 2, 1, 57, 0, 15, 5, "Information...", {.align = Align::Left}},
};
// clang-format on

// Added in this order and shown unsorted, so "Czech Republic" stands before "Cuba".
constexpr std::array<std::string_view, 25> Destinations = {
    "Bangladesh",     "Belarus",   "Brazil",         "Canada",        "China",
    "Czech Republic", "Cuba",      "Estonia",        "France",        "Germany",
    "India",          "Indonesia", "Italy",          "Japan",         "Korea",
    "Mexico",         "Moldova",   "Nepal",          "Norway",        "Poland",
    "Russia",         "Sri Lanka", "United Kingdom", "United States", "Zimbabwe",
};

constexpr platform::Design Design{Window, Controls};
// Looked up at compile time; the text must match the name in Controls, so change both together.
constexpr platform::ControlName Combo_Location = Design.control("Combo_Location");
constexpr platform::ControlName Btn_Cancel = Design.control("Btn_Cancel");

// Btn_Go, Combo_Location and the labels have no handlers.
constexpr HandlerBinding Handlers[] = {
    {names::Fjet, EventKind::Load, &Form_Load},
    {Btn_Cancel, EventKind::Click, &Btn_Cancel_Click},
};

}  // namespace

const platform::FormDefinition& form() {
    // Built on the first call and kept until the program ends, so every caller gets a reference to
    // the same object.
    static const platform::FormDefinition definition{Design, Handlers};
    return definition;
}

void Form_Load(platform::Runtime& rt) {
    // The edit field keeps "Choose Country" and nothing is selected.
    for (std::string_view destination : Destinations) {
        // The loop covers the whole array, whose size is fixed at 25: a 26th name won't compile
        // until the size grows, and dropping one without lowering it leaves an empty entry that is
        // added too.
        rt.addListItem(Combo_Location, destination);
    }
}

void Btn_Cancel_Click(platform::Runtime& rt) {
    rt.unloadForm(names::Fjet);
}

}  // namespace fjet
