/*
 * Holds the items of a list, the selected index (-1 for none) and the first visible row, and draws
 * them in a framed box. movedSelection only works out where a key leads; select stores an index
 * and scrolls it into view, while the wheel scrolls without touching the selection. Letter keys
 * use a table of initials that is built on first need and marked stale whenever the items change.
 */
#include "platform/forms/item_list.h"

#include <algorithm>

#include "platform/forms/look.h"
#include "platform/text/text.h"

namespace platform {
namespace {

// The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in order.
int clampIndex(int index, int count) {
    return std::clamp(index, 0, std::max(count - 1, 0));
}

// The upper case of the first character; a character is at most four bytes,
// so the rest of the text need not be decoded, and an ASCII one not at all.
char32_t initialOf(std::string_view item) {
    // 0 means no initial, and the table of initials skips such items.
    if (item.empty()) return 0;
    const auto first = static_cast<unsigned char>(item[0]);
    if (first < 0x80) return upperCaseChar(first);
    const std::u32string decoded = decodeUtf8(item.substr(0, 4));
    return decoded.empty() ? 0 : upperCaseChar(decoded[0]);
}

}  // namespace

void ItemList::add(std::string_view text) {
    initialsCurrent_ = false;
    if (!sorted_) {
        items_.push_back(text);
        return;
    }
    // The first item whose upper case comes after the new one's.
    const std::string key = upperCase(text);
    // The search relies on the items already being in upper-case order. Equal keys go after those
    // present: adding "ANN" to "Ann", "Bob" ends with low at 1, between the two.
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (key < upperCase(item(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    items_.insert(static_cast<std::size_t>(low), text);
    // Keeps the same item selected when the new one lands at or before it; -1 stays -1.
    if (selected_ >= low) ++selected_;
}

void ItemList::setItems(TextList items) {
    items_ = std::move(items);
    initialsCurrent_ = false;
    selected_ = -1;
    top_ = 0;
}

// Returns the index the key leads to, or -1 when it leads nowhere. Without a selection, the arrow
// and page keys start at item 0.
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
    // Neighbouring items with the same initial share one run, its end exclusive. Anna, Alf, Bob,
    // Ada give A 0-2, B 2-3, A 3-4; the second A is out of order, so the runs are sorted by
    // initial, then by begin.
    if (!initialsCurrent_) {
        initials_.clear();
        bool inOrder = true;
        bool inRun = false;  // the last item extends the last run
        for (int i = 0; i < count(); ++i) {
            const char32_t c = initialOf(item(i));
            if (c == 0) {
                inRun = false;
                continue;
            }
            if (inRun && initials_.back().initial == c) {
                initials_.back().end = i + 1;
                continue;
            }
            if (!initials_.empty() && c < initials_.back().initial) inOrder = false;
            initials_.push_back({c, i, i + 1});
            inRun = true;
        }
        if (!inOrder) {
            std::sort(initials_.begin(), initials_.end(),
                      [](const InitialRun& a, const InitialRun& b) {
                          return a.initial != b.initial ? a.initial < b.initial : a.begin < b.begin;
                      });
        }
        initialsCurrent_ = true;
    }
    const auto first =
        std::lower_bound(initials_.begin(), initials_.end(), initial,
                         [](const InitialRun& run, char32_t c) { return run.initial < c; });
    if (first == initials_.end() || first->initial != initial) return -1;
    const auto last =
        std::upper_bound(first, initials_.end(), initial,
                         [](char32_t c, const InitialRun& run) { return c < run.initial; });
    // The first run of the character that holds an item after the selection.
    const int from = selected_ + 1;
    // Runs of one initial do not overlap and are sorted by begin, so their ends rise too and can
    // be searched. In the example above, A with item 1 selected gives from = 2 and finds item 3;
    // with item 3 selected no run is left, and it returns to item 0.
    const auto after = std::lower_bound(
        first, last, from, [](const InitialRun& run, int index) { return run.end <= index; });
    return after != last ? std::max(after->begin, from) : first->begin;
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
    if (selected_ >= 0) {
        if (selected_ < top_) top_ = selected_;
        // Scrolls just far enough to make the selection the bottom row: item 7 in 5 rows gives
        // top_ = 3.
        if (selected_ >= top_ + rows_) top_ = selected_ - rows_ + 1;
    }
    // Also pulls the view back when fewer items than rows would follow top_.
    top_ = std::clamp(top_, 0, std::max(count() - rows_, 0));
}

void ItemList::scrollByWheel(MouseButton wheel) {
    // Any button but WheelDown counts as up, so callers must pass wheel buttons only.
    const int step = wheel == MouseButton::WheelDown ? 3 : -3;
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
        // Filled across the full width first, so the highlight reaches past the end of a short
        // text.
        screen.fill({area.top + row, area.left, 1, area.width}, U' ', a);
        if (index < count()) screen.text(area.top + row, area.left, item(index), a, area.width);
    }
    // The marks sit on the right edge of the frame, so they must be drawn after it.
    if (top_ > 0) screen.put(box.top + 1, box.right(), look::ScrollUpMark, normal);
    if (top_ + rows_ < count())
        screen.put(box.bottom() - 1, box.right(), look::ScrollDownMark, normal);
}

}  // namespace platform
