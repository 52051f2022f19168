#pragma once
// The modal message and input boxes: a bordered box centred on the screen with
// its title in the top border, its text wrapped at blanks, and a row of buttons.

#include <optional>
#include <string>
#include <vector>

#include "platform/forms/box_view.h"
#include "platform/forms/input.h"
#include "platform/forms/line_edit.h"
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
    CellPos focusCell() const;
    // Each answers whether the box shows something else now (a box that ends
    // is taken off the screen by whoever runs it).
    bool onKey(const KeyPress& key);
    bool onClick(const MouseClick& click);
    // Typed into the input box's field when it has the focus; nothing otherwise.
    bool onPaste(const Paste& piece);

    bool finished() const { return chosen_.has_value(); }
    // The index of the button chosen; -1 for a box closed with Esc.
    int chosen() const { return chosen_.value_or(-1); }
    const BoxView& view() const { return view_; }

  private:
    struct Layout {
        Rect box;
        std::vector<std::u32string> lines;
        int textTop = 0;
        int fieldRow = 0;
        int buttonRow = 0;
        std::vector<Rect> buttons;
    };
    static Layout layOut(const BoxView& view);
    int focusCount() const {
        return static_cast<int>(view_.buttons.size()) + (view_.input ? 1 : 0);
    }
    int buttonOfFocus() const { return view_.input ? focus_ - 1 : focus_; }
    bool press(int button) {
        chosen_ = button;
        return true;
    }
    Rect fieldRect() const {
        return {layout_.fieldRow, layout_.box.left + 2, 1, layout_.box.width - 4};
    }
    // The view follows the field when a key or a paste changed its text; true
    // for any edit, which may also have moved the insertion point.
    bool followField(EditResult result);

    BoxView view_;
    bool yesNo_ = false;
    Layout layout_;   // fixed once the box is made
    LineEdit field_;  // the default answer, selected, so typing replaces it
    int focus_ = 0;   // the field (input boxes) then the buttons
    std::optional<int> chosen_;
};

}  // namespace platform
