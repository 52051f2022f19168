#pragma once
// The modal message and input boxes: small forms the window layer builds, a
// bordered window centred on the screen with its title in the top border, its
// text in labels wrapped at blanks, the input box's edit field, and a row of
// one-row command buttons. They are drawn, focused and keyed as every form is,
// by the rules of a modal window (design.h).

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/box_view.h"
#include "platform/forms/design.h"
#include "platform/forms/form.h"
#include "platform/forms/input.h"
#include "platform/forms/screen.h"

namespace platform {

class ModalBox {
  public:
    // A message box: "OK", or "&Yes" and "&No", which Y and N also press.
    ModalBox(std::string_view text, std::string_view title, Buttons buttons);
    // A box with these buttons, and with input a field holding the text given.
    ModalBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
             bool input, std::string_view field);

    void draw(Screen& screen) const;
    // Where the cursor rests: the focused button's first letter, or the field's
    // insertion point.
    std::optional<CellPos> focusCell() const;
    // Each answers whether the box shows something else now (a box that ends
    // is taken off the screen by whoever runs it).
    bool onKey(const KeyPress& key);
    bool onClick(const MouseClick& click);
    // Typed into the input box's field when it has the focus; nothing otherwise.
    bool onPaste(const Paste& piece);

    bool finished() const { return chosen_.has_value(); }
    // The index of the button chosen; -1 while none is.
    int chosen() const { return chosen_.value_or(-1); }
    const BoxView& view() const;

  private:
    // Does what the form asked for: a box binds no handler, and its buttons end it.
    bool perform(const FormAction& action, const MouseClick* click = nullptr);
    void press(std::string_view name);
    std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }
    void design(const BoxView& view);

    mutable BoxView view_;
    std::deque<std::string> texts_;  // the names and captions the design rows name
    WindowDesign window_;
    std::vector<ControlDesign> controls_;
    std::unique_ptr<Form> form_;
    std::optional<int> chosen_;
};

}  // namespace platform
