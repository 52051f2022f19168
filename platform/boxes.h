#pragma once
// The modal message and input boxes: a bordered box centred on the screen with
// its title in the top border, its text wrapped at blanks, and a row of buttons.

#include <optional>
#include <string>
#include <vector>

#include "platform/box_view.h"
#include "platform/input.h"
#include "platform/screen.h"

namespace platform {

class ModalBox {
  public:
    ModalBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
             bool input, std::string_view field);

    void draw(Screen& screen) const;
    void onKey(const KeyPress& key);
    void onClick(const MouseClick& click);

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
    Layout layout() const;
    int focusCount() const {
        return static_cast<int>(view_.buttons.size()) + (view_.input ? 1 : 0);
    }
    int buttonOfFocus() const { return view_.input ? focus_ - 1 : focus_; }
    void press(int button) { chosen_ = button; }
    void editField(const KeyPress& key);
    void syncField();

    BoxView view_;
    int focus_ = 0;  // the field (input boxes) then the buttons
    std::u32string field_;
    size_t cursor_ = 0;
    mutable size_t scroll_ = 0;  // how far the field has scrolled sideways, kept by draw()
    bool selectedAll_ = true;
    std::optional<int> chosen_;
};

}  // namespace platform
