#pragma once
// The items of a list box or of a combo box's drop-down list: the items, the
// selected one and the first one shown, with the keys, the wheel and the clicks
// that move them, and the bordered box they are drawn in.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/input.h"
#include "platform/forms/screen.h"
#include "platform/text/text_list.h"

namespace platform {

class ItemList {
  public:
    // rows: the items shown at once; sorted: items are kept in the order of
    // their upper case.
    ItemList(int rows, bool sorted) : rows_(rows), sorted_(sorted) {}

    void add(std::string_view text);
    // New items, none selected, shown from the first.
    void setItems(const std::vector<std::string>& items) { setItems(TextList(items)); }
    void setItems(TextList items);

    std::string_view item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    std::vector<std::string> items() const { return items_.strings(); }
    int count() const { return static_cast<int>(items_.size()); }
    int selected() const { return selected_; }  // -1 for none
    int top() const { return top_; }

    // The item a key selects: Up, Down, PageUp, PageDown, Home, End, or a
    // letter for the next item that begins with it; -1 when the key selects
    // nothing.
    int movedSelection(const KeyPress& key);
    // Selects the item and scrolls it into view.
    void select(int index);
    // Scrolls the selected item into view.
    void showSelection();
    // Three rows for a notch of the wheel (WheelUp or WheelDown); the
    // selection stays.
    void scrollByWheel(MouseButton wheel);
    // The item on this row of the list (0 for its first row); -1 for none.
    int indexAtRow(int row) const;
    // The row of the list (0 for its first) where the focus shows: the selected
    // item's, or the first when none is shown.
    int focusRow() const {
        const int row = selected_ - top_;
        return selected_ >= 0 && row >= 0 && row < rows_ ? row : 0;
    }

    // The box, its border, the items inside it (the selected one in highlight)
    // and up and down marks on its right border when items lie beyond the view.
    void draw(Screen& screen, const Rect& box, std::uint8_t normal, std::uint8_t highlight) const;

  private:
    int nextWithInitial(char32_t initial);
    int pageRows() const { return std::max(rows_ - 1, 1); }

    TextList items_;
    int selected_ = -1;
    int top_ = 0;
    int rows_ = 0;
    bool sorted_ = false;
    // Items next to each other that begin with the same character (the upper
    // case of their first one), in the order of that character, then of their
    // place; built again at the first letter after the items change. A sorted
    // list has one run for each character.
    struct InitialRun {
        char32_t initial;
        int begin;
        int end;  // after the last item of the run
    };
    std::vector<InitialRun> initials_;
    bool initialsCurrent_ = false;
};

}  // namespace platform
