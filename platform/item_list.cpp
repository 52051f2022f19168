/*
 * Keeps the items of a scrolling list, its selected index (-1 for none) and its first visible row,
 * and answers keys, the wheel and drawing from them. movedSelection() only works out where a key
 * leads; the selection changes when select() is called with an index, which also scrolls it into
 * view. Letter keys search a table of initials, built at the first letter typed and marked stale
 * by add() and setItems().
 */
#include "platform/item_list.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {
namespace {

// With count 0 the upper bound is raised to 0, because std::clamp needs bounds in order. The
// result 0 is then no valid index, so movedSelection() returns before this for an empty list.
int clampIndex(int index, int count) {
    return std::clamp(index, 0, std::max(count - 1, 0));
}

// The upper case of the first character; a character is at most four bytes,
// so the rest of the text need not be decoded, and an ASCII one not at all.
char32_t initialOf(const std::string& item) {
    // 0 means no initial; nextWithInitial() leaves such items out of its table.
    if (item.empty()) return 0;
    const auto first = static_cast<unsigned char>(item[0]);
    if (first < 0x80) return upperCaseChar(first);
    const std::u32string decoded = decodeUtf8(std::string_view(item).substr(0, 4));
    return decoded.empty() ? 0 : upperCaseChar(decoded[0]);
}

}  // namespace

void ItemList::add(std::string text) {
    initialsCurrent_ = false;
    if (!sorted_) {
        items_.push_back(std::move(text));
        return;
    }
    // Case is ignored, and an equal item goes after those already there: "b" added to A, B, C gets
    // index 2.
    auto at = std::upper_bound(
        items_.begin(), items_.end(), text,
        [](const std::string& a, const std::string& b) { return upperCase(a) < upperCase(b); });
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, std::move(text));
    // The selection stays on its item: with 2 selected, an insertion at 2 or before moves it to 3.
    // With none selected, -1 is below every index and stays.
    if (selected_ >= index) ++selected_;
}

void ItemList::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    initialsCurrent_ = false;
    selected_ = -1;
    top_ = 0;
}

// Gives -1 for a key that leads nowhere. Up on the first item and Down on the last give the
// present index instead.
int ItemList::movedSelection(const KeyPress& key) {
    const int n = count();
    if (n == 0) return -1;
    switch (key.key) {
        case Key::Down:
            return selected_ < 0 ? 0 : clampIndex(selected_ + 1, n);
        case Key::Up:
            return selected_ < 0 ? 0 : clampIndex(selected_ - 1, n);
        case Key::Home:
            return 0;
        case Key::End:
            return n - 1;
        case Key::PageDown:
            return selected_ < 0 ? 0 : clampIndex(selected_ + pageRows(), n);
        case Key::PageUp:
            return selected_ < 0 ? 0 : clampIndex(selected_ - pageRows(), n);
        case Key::Char:
            return key.alt ? -1 : nextWithInitial(upperCaseChar(key.ch));
        default:
            return -1;
    }
}

// The next item after the selection that begins with the letter, going round
// to the first; from the first item when none is selected.
int ItemList::nextWithInitial(char32_t initial) {
    if (!initialsCurrent_) {
        initials_.clear();
        initials_.reserve(items_.size());
        // Items in the order of their upper case, as a listing gives them, come
        // with their initials in order already.
        bool inOrder = true;
        for (int i = 0; i < count(); ++i) {
            const char32_t c = initialOf(items_[i]);
            if (c == 0) continue;
            if (!initials_.empty() && c < initials_.back().first) inOrder = false;
            initials_.emplace_back(c, i);
        }
        // Pairs compare by initial, then by index, so items that share an initial stay in list
        // order.
        if (!inOrder) std::sort(initials_.begin(), initials_.end());
        initialsCurrent_ = true;
    }
    const auto first = std::lower_bound(initials_.begin(), initials_.end(), std::pair(initial, 0));
    if (first == initials_.end() || first->first != initial) return -1;
    // With items 3, 5 and 8 under the letter, selection 5 looks for index 6 or more and finds 8;
    // selection 8 finds none and goes round to 3. With none selected the search starts at index 0.
    const auto after = std::lower_bound(first, initials_.end(), std::pair(initial, selected_ + 1));
    return after != initials_.end() && after->first == initial ? after->second : first->second;
}

void ItemList::select(int index) {
    selected_ = index;
    showSelection();
}

void ItemList::showSelection() {
    if (rows_ <= 0) {
        top_ = 0;
        return;
    }
    // Scrolls no further than needed: with 5 rows, top 0 and item 7 selected, top becomes 3 and
    // the item is in the last row.
    if (selected_ >= 0) {
        if (selected_ < top_) top_ = selected_;
        if (selected_ >= top_ + rows_) top_ = selected_ - rows_ + 1;
    }
    // Leaves no blank rows below the last item while there are enough items to fill them; a
    // shorter list starts at 0.
    top_ = std::clamp(top_, 0, std::max(count() - rows_, 0));
}

void ItemList::scrollByWheel(MouseButton wheel) {
    const int step = wheel == MouseButton::WheelDown ? 3 : -3;
    // Only the view moves, so the selected item may leave it until showSelection() runs again.
    top_ = std::clamp(top_ + step, 0, std::max(count() - rows_, 0));
}

int ItemList::indexAtRow(int row) const {
    const int index = top_ + row;
    return row >= 0 && index < count() ? index : -1;
}

void ItemList::draw(Screen& screen, const Rect& box, std::uint8_t normal,
                    std::uint8_t highlight) const {
    screen.fill(box, U' ', normal);
    screen.frame(box, normal);
    const Rect area = box.inner();
    for (int row = 0; row < area.height; ++row) {
        const int index = top_ + row;
        const std::uint8_t a = index == selected_ ? highlight : normal;
        screen.fill({area.top + row, area.left, 1, area.width}, U' ', a);
        if (index < count()) screen.text(area.top + row, area.left, items_[index], a, area.width);
    }
    if (top_ > 0) screen.put(box.top + 1, box.right(), box::ArrowUp, normal);
    if (top_ + rows_ < count()) screen.put(box.bottom() - 1, box.right(), box::ArrowDown, normal);
}

}  // namespace platform
