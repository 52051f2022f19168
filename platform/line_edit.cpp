#include "platform/line_edit.h"

#include <algorithm>

namespace platform {

// Every character takes one cell today; measuring the line goes through here.
int cellWidth(char32_t) {
    return 1;
}

LineEdit::LineEdit(std::u32string_view text, int width, bool selected)
    : text_(text.substr(0, Limit)), cursor_(text_.size()), width_(width), selected_(selected) {
    scrollToCursor();
}

EditResult LineEdit::onKey(const KeyPress& key) {
    const bool replace = selected_;
    const size_t before = text_.size();
    switch (key.key) {
        case Key::Char:
            if (replace) text_.clear(), cursor_ = 0;
            if (text_.size() < Limit) text_.insert(cursor_++, 1, key.ch);
            break;
        case Key::Backspace:
            if (replace)
                text_.clear(), cursor_ = 0;
            else if (cursor_ > 0)
                text_.erase(--cursor_, 1);
            break;
        case Key::Delete:
            if (replace)
                text_.clear(), cursor_ = 0;
            else if (cursor_ < text_.size())
                text_.erase(cursor_, 1);
            break;
        case Key::Left:
            // Left leaves a selection at its start, Right at its end.
            if (replace)
                cursor_ = 0;
            else if (cursor_ > 0)
                --cursor_;
            break;
        case Key::Right:
            if (replace)
                cursor_ = text_.size();
            else if (cursor_ < text_.size())
                ++cursor_;
            break;
        case Key::Home:
            cursor_ = 0;
            break;
        case Key::End:
            cursor_ = text_.size();
            break;
        default:
            return EditResult::NotAnEdit;
    }
    selected_ = false;
    scrollToCursor();
    // An edit inserts or erases, so a change shows in the size; only a character
    // typed over a selection can leave the size as it was.
    const bool changed = text_.size() != before || (key.key == Key::Char && replace);
    return changed ? EditResult::TextChanged : EditResult::TextSame;
}

void LineEdit::clickAt(int cell) {
    selected_ = false;
    size_t at = scroll_;
    for (int cells = 0; at < text_.size();) {
        cells += cellWidth(text_[at]);
        if (cells > cell) break;
        ++at;
    }
    cursor_ = at;
    scrollToCursor();
}

void LineEdit::setText(std::u32string_view text) {
    text_ = text.substr(0, Limit);
    cursor_ = std::min(cursor_, text_.size());
    selected_ = false;
    scrollToCursor();
}

void LineEdit::moveToEnd() {
    cursor_ = text_.size();
    scrollToCursor();
}

int LineEdit::cursorCell() const {
    int cells = 0;
    for (size_t i = scroll_; i < cursor_; ++i)
        cells += cellWidth(text_[i]);
    return cells;
}

// The insertion point takes a cell of its own after the text before it. The
// line scrolls no further than needed: back to the insertion point, or forward
// until the text before it fits.
void LineEdit::scrollToCursor() {
    if (width_ <= 0 || cursor_ < scroll_) {
        scroll_ = cursor_;
        return;
    }
    int cells = 1;
    size_t first = cursor_;
    while (first > scroll_ && cells + cellWidth(text_[first - 1]) <= width_)
        cells += cellWidth(text_[--first]);
    scroll_ = first;
}

}  // namespace platform
