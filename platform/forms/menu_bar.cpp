/*
 * Turns a flat list of menu designs into titles with items, lays them out on one row, and
 * translates keys and clicks into the name of a chosen entry. Drawing, hit testing and the cursor
 * position all derive from the same width calculations, so they agree on where each title and item
 * sits. The state is two flags and two indexes: select() sets them all, open() adds the drop-down,
 * and choose() ends the session with a name. The key handlers index the selected title directly,
 * so they need a bar that is open and has titles.
 */
#include "platform/forms/menu_bar.h"

#include <algorithm>

#include "platform/forms/layout.h"
#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// An untitled title still takes room on the bar.
constexpr int UntitledWidth = 2;

// Measures the parsed text rather than the raw caption, because drawEntryText draws from the same
// parse.
int captionWidth(const std::string& caption) {
    return textWidth(parseAccessKey(caption).text);
}

void drawEntryText(Screen& screen, int row, int col, const std::string& caption, std::uint8_t a,
                   std::uint8_t keyAttr) {
    drawAccessText(screen, row, col, parseAccessKey(caption), a, keyAttr);
}

}  // namespace

// Each entry keeps a pointer into menus, so those designs must outlive the bar. Caption and check
// mark are copied and can change per bar.
MenuBar::MenuBar(std::span<const MenuDesign> menus, int row) : row_(row) {
    for (const MenuDesign& m : menus) {
        Entry entry{&m, std::string(m.caption), m.checked};
        // An entry of another level that comes first still becomes a title, so back() below never
        // meets an empty list. Deeper levels are not nested: they join the current title's items.
        if (m.level == MenuLevel::Title || titles_.empty())
            titles_.push_back({entry, {}});
        else
            titles_.back().items.push_back(entry);
    }
}

// Searches in design order, a title before its items, so the first of two equal names wins. The
// pointer leads into the bar's own vectors.
MenuBar::Entry* MenuBar::find(std::string_view name) {
    for (auto& t : titles_) {
        if (t.entry.design->name == name) return &t.entry;
        for (auto& item : t.items)
            if (item.design->name == name) return &item;
    }
    return nullptr;
}

const MenuBar::Entry* MenuBar::find(std::string_view name) const {
    // The cast is sound because the other overload only reads; constness returns with the result
    // type.
    return const_cast<MenuBar*>(this)->find(name);
}

int MenuBar::titleWidth(int title) const {
    const std::string& caption = titles_[title].entry.caption;
    // The two extra cells are one blank on each side of the text, which is why drawBar starts the
    // text at col + 1.
    return caption.empty() ? UntitledWidth : captionWidth(caption) + 2;
}

int MenuBar::titleColumn(int title) const {
    int col = 0;
    for (int t = 0; t < title; ++t)
        col += titleWidth(t);
    return col;
}

int MenuBar::titleAt(int col) const {
    int left = 0;
    for (int t = 0; t < static_cast<int>(titles_.size()); ++t) {
        const int width = titleWidth(t);
        // Ranges are half-open, so neighbours never overlap: two titles with four-cell texts are 6
        // wide each, column 5 hits the first, 6 the second, and 12 gives -1.
        if (col >= left && col < left + width) return t;
        left += width;
    }
    return -1;
}

Rect MenuBar::menuRect() const {
    const auto& items = titles_[title_].items;
    int width = 0;
    for (const auto& item : items)
        width = std::max(width, captionWidth(item.caption));
    // The five extra cells are two borders, a blank, the check mark column and a blank after the
    // longest text.
    const int boxWidth = width + 5;
    // Shifts the box left when it would pass the right edge: a 15-cell box under column 70 starts
    // at 65 and ends at 79. A box wider than the screen would go negative, hence the max below.
    const int left = std::min(titleColumn(title_), ScreenColumns - boxWidth);
    return {row_ + 1, std::max(left, 0), static_cast<int>(items.size()) + 2, boxWidth};
}

void MenuBar::drawBar(Screen& screen) const {
    screen.fill({row_, 0, 1, ScreenColumns}, U' ', look::Menu);
    int col = 0;
    for (int t = 0; t < static_cast<int>(titles_.size()); ++t) {
        const int width = titleWidth(t);
        const bool selected = open_ && t == title_;
        if (selected) screen.fill({row_, col, 1, width}, U' ', look::MenuSelected);
        drawEntryText(screen, row_, col + 1, titles_[t].entry.caption,
                      selected ? look::MenuSelected : look::Menu,
                      selected ? look::MenuSelectedKey : look::MenuKey);
        col += width;
    }
}

void MenuBar::drawOpenMenu(Screen& screen) const {
    // Besides the open state, this guarantees a valid item_ row and a box that is not empty.
    if (!menuShown()) return;
    const Rect box = menuRect();
    screen.fill(box, U' ', look::Menu);
    screen.frame(box, look::Menu);
    const auto& items = titles_[title_].items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const int row = box.top + 1 + i;
        const bool selected = i == item_;
        const std::uint8_t a = selected ? look::MenuSelected : look::Menu;
        screen.fill({row, box.left + 1, 1, box.width - 2}, U' ', a);
        if (items[i].checked) screen.put(row, box.left + 2, look::CheckMark, a);
        drawEntryText(screen, row, box.left + 3, items[i].caption, a,
                      selected ? look::MenuSelectedKey : look::MenuKey);
    }
}

std::optional<CellPos> MenuBar::focusCell() const {
    if (!open_) return std::nullopt;
    if (menuShown()) {
        const Rect box = menuRect();
        // Must match the text column used in drawOpenMenu.
        return CellPos{box.top + 1 + item_, box.left + 3};
    }
    return CellPos{row_, titleColumn(title_) + 1};
}

void MenuBar::open(int title) {
    select(title);
    // Set after select(), which clears it.
    dropped_ = true;
}

void MenuBar::select(int title) {
    if (titles_.empty()) return;
    open_ = true;
    dropped_ = false;
    // With the early return above, this keeps title_ a valid index whenever open_ is true.
    title_ = std::clamp(title, 0, static_cast<int>(titles_.size()) - 1);
    item_ = 0;
}

bool MenuBar::openByKey(char32_t key) {
    for (int t = 0; t < static_cast<int>(titles_.size()); ++t) {
        // The comparison is exact, so callers pass the letter in upper case. On duplicates the
        // leftmost title wins.
        if (parseAccessKey(titles_[t].entry.caption).key == key) {
            open(t);
            return true;
        }
    }
    return false;
}

std::optional<std::string> MenuBar::choose(int item) {
    // Clearing open_ alone is enough, since the next select() resets the rest. title_ and item_
    // stay readable for the lines below.
    open_ = false;
    const auto& title = titles_[title_];
    // Here item is ignored, so callers may pass 0 for a title without items.
    if (title.items.empty()) return std::string(title.entry.design->name);
    return std::string(title.items[item].design->name);
}

std::optional<std::string> MenuBar::onKey(const KeyPress& key) {
    const int titles = static_cast<int>(titles_.size());
    switch (key.key) {
        case Key::Esc:
        case Key::F10:
            close();
            return std::nullopt;
        case Key::Left:
        case Key::Right: {
            // The neighbouring title, dropped down if this one was.
            const bool dropped = dropped_;
            // Adding titles - 1 steps back without a negative operand, whose remainder would be
            // negative: of three titles, Left from 0 gives 2. select() clears dropped_, so it is
            // saved before and restored after.
            select((title_ + (key.key == Key::Left ? titles - 1 : 1)) % titles);
            dropped_ = dropped;
            return std::nullopt;
        }
        default:
            return dropped_ ? onMenuKey(key) : onBarKey(key);
    }
}

// A title selected on the bar, its menu not yet dropped down.
std::optional<std::string> MenuBar::onBarKey(const KeyPress& key) {
    switch (key.key) {
        case Key::Enter:
            // A title without items has nothing to drop down: choosing it is its click.
            if (titles_[title_].items.empty()) return choose(0);
            dropped_ = true;
            return std::nullopt;
        case Key::Down:
        case Key::Up:
            dropped_ = true;
            return std::nullopt;
        case Key::Char:
            // A letter that matches no title leaves the selection as it was.
            openByKey(upperCaseChar(key.ch));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The dropped-down menu of the selected title.
std::optional<std::string> MenuBar::onMenuKey(const KeyPress& key) {
    const int items = static_cast<int>(titles_[title_].items.size());
    switch (key.key) {
        case Key::Up:
            // Down on the bar can drop a title without items, so the guard prevents a remainder by
            // zero. With four items, Up from 0 gives 3.
            if (items > 0) item_ = (item_ + items - 1) % items;
            return std::nullopt;
        case Key::Down:
            if (items > 0) item_ = (item_ + 1) % items;
            return std::nullopt;
        case Key::Home:
            item_ = 0;
            return std::nullopt;
        case Key::End:
            item_ = std::max(items - 1, 0);
            return std::nullopt;
        case Key::Enter:
            // For a dropped title without items this returns the title's own name.
            return choose(item_);
        case Key::Char: {
            const char32_t letter = upperCaseChar(key.ch);
            // Alt reaches for another title even when an item has the same letter; a plain letter
            // searches only this menu.
            if (key.alt) {
                openByKey(letter);
                return std::nullopt;
            }
            for (int i = 0; i < items; ++i)
                if (parseAccessKey(titles_[title_].items[i].caption).key == letter)
                    return choose(i);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> MenuBar::onClick(const MouseClick& click) {
    if (click.row == row_) {
        const int t = titleAt(click.col);
        // Past the last title, or on the title already dropped down, a click closes the bar. A
        // title merely selected is dropped instead.
        if (t < 0 || (open_ && dropped_ && t == title_)) {
            close();
            return std::nullopt;
        }
        // Has to come before choose(), which reads the title_ set here.
        open(t);
        // A title without items has nothing to open: choosing it is its click.
        if (titles_[t].items.empty()) return choose(0);
        return std::nullopt;
    }
    if (menuShown()) {
        const Rect box = menuRect();
        const Rect inner = box.inner();
        // The inner height equals the number of items, so the difference is a valid index: with
        // inner.top at 2, a click on row 4 chooses item 2.
        if (inner.contains(click.row, click.col)) return choose(click.row - inner.top);
        if (box.contains(click.row, click.col)) return std::nullopt;  // on the border
    }
    close();
    return std::nullopt;
}

}  // namespace platform
