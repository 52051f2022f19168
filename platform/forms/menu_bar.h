#pragma once
// A form's menu bar: titles left to right on its top row, each with a drop-down
// menu of items; check marks; access keys.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/forms/design.h"
#include "platform/forms/input.h"
#include "platform/forms/screen.h"

namespace platform {

class MenuBar {
  public:
    struct Entry {
        const MenuDesign* design;
        std::string caption;
        bool checked = false;
    };
    struct Title {
        Entry entry;
        std::vector<Entry> items;
    };

    MenuBar(std::span<const MenuDesign> menus, int row);

    Entry* find(std::string_view name);
    const Entry* find(std::string_view name) const;

    void drawBar(Screen& screen) const;
    // The open menu, drawn over everything else on its form.
    void drawOpenMenu(Screen& screen) const;
    // Where the cursor rests while the bar is open: the first letter of the
    // highlighted item, or of the selected title when its menu is not dropped.
    std::optional<CellPos> focusCell() const;

    // ---- The open menu -----------------------------------------------------
    bool isOpen() const { return open_; }
    // What the open menu shows: the bar looks different exactly when this does.
    struct Place {
        bool open = false;
        bool dropped = false;
        int title = 0;
        int item = 0;
        bool operator==(const Place&) const = default;
    };
    Place place() const {
        if (!open_) return {};
        return {true, dropped_, title_, dropped_ ? item_ : 0};
    }
    // Selects a title and drops its menu down (Alt+letter, a click).
    void open(int title);
    // Selects a title on the bar without dropping its menu down (F10).
    void select(int title);
    void close() { open_ = dropped_ = false; }
    // Opens the title with this access key; false when there is none.
    bool openByKey(char32_t key);
    // Handles a key while open; returns the entry chosen, if any (the menu is
    // closed then).
    std::optional<std::string> onKey(const KeyPress& key);
    // A click on the bar or in the open menu: the entry chosen, if any. A click
    // anywhere else closes the menu.
    std::optional<std::string> onClick(const MouseClick& click);
    bool barContains(int row) const { return row == row_; }

  private:
    // A menu box is on the screen: the selected title's menu, dropped down and
    // with items in it.
    bool menuShown() const { return open_ && dropped_ && !titles_[title_].items.empty(); }
    int titleColumn(int title) const;
    int titleWidth(int title) const;
    int titleAt(int col) const;
    Rect menuRect() const;
    std::optional<std::string> choose(int item);
    std::optional<std::string> onBarKey(const KeyPress& key);
    std::optional<std::string> onMenuKey(const KeyPress& key);

    std::vector<Title> titles_;
    int row_ = 0;
    bool open_ = false;     // a title is selected and the bar takes the keys
    bool dropped_ = false;  // and its menu is dropped down
    int title_ = 0;
    int item_ = 0;
};

}  // namespace platform
