#include "platform/forms/line_edit.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform {

LineEdit::LineEdit(std::u32string_view text, int width, bool selected)
    : text_(text.substr(0, Limit)), cursor_(text_.size()), width_(width), selected_(selected) {
    scrollToCursor();
}

// A character is a code point that takes cells together with the zero-width
// marks after it; a mark at the very start, with nothing to join, is one of its
// own. The insertion point and the scroll only ever stand at the start of one.
bool LineEdit::startsCharacter(size_t at) const {
    return at == 0 || at >= text_.size() || displayWidth(text_[at]) != 0;
}

size_t LineEdit::characterAfter(size_t at) const {
    if (at >= text_.size()) return text_.size();
    do
        ++at;
    while (!startsCharacter(at));
    return at;
}

size_t LineEdit::characterBefore(size_t at) const {
    if (at == 0) return 0;
    do
        --at;
    while (!startsCharacter(at));
    return at;
}

// The cells of the character starting here, as the screen draws it.
int LineEdit::cellsAt(size_t at) const {
    return cellsOf(text_[at], at > 0);
}

EditResult LineEdit::onKey(const KeyPress& key) {
    const bool replace = selected_;
    const size_t before = text_.size();
    const size_t cursorBefore = cursor_;
    // A character typed, Backspace or Delete first takes the selected text away.
    if (replace && (key.key == Key::Char || key.key == Key::Backspace || key.key == Key::Delete)) {
        text_.clear();
        cursor_ = 0;
    }
    switch (key.key) {
        case Key::Char:
            if (text_.size() < Limit) {
                // A mark typed joins the character before it; a character typed
                // before a mark that had nothing to join takes it.
                text_.insert(cursor_, 1, key.ch);
                cursor_ = characterAfter(cursor_);
            }
            break;
        case Key::Backspace:
            if (cursor_ > 0) {
                cursor_ = characterBefore(cursor_);
                text_.erase(cursor_, cursorBefore - cursor_);
            }
            break;
        case Key::Delete:
            if (cursor_ < text_.size()) text_.erase(cursor_, characterAfter(cursor_) - cursor_);
            break;
        case Key::Left:
            // Left leaves a selection at its start, Right at its end.
            cursor_ = replace ? 0 : characterBefore(cursor_);
            break;
        case Key::Right:
            cursor_ = replace ? text_.size() : characterAfter(cursor_);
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
    // An edit inserts or erases, so a change shows in the size; only a character
    // typed over a selection can leave the size as it was.
    const bool changed = text_.size() != before || (key.key == Key::Char && replace);
    // A key that neither moved nor changed anything (a character beyond the
    // limit) leaves the scroll alone: the rest of a long paste into a full field
    // costs next to nothing.
    if (changed || cursor_ != cursorBefore) scrollToCursor();
    return changed ? EditResult::TextChanged : EditResult::TextSame;
}

EditResult LineEdit::paste(const Paste& piece) {
    if (!piece.continued) pasteStopped_ = false;
    EditResult result = EditResult::TextSame;
    for (const char32_t ch : piece.text) {
        if (pasteStopped_) break;
        if (ch == U'\r' || ch == U'\n') {
            pasteStopped_ = true;
        } else if (!isControlCharacter(ch) &&
                   onKey(KeyPress{.key = Key::Char, .ch = ch}) == EditResult::TextChanged) {
            result = EditResult::TextChanged;
        }
    }
    return result;
}

void LineEdit::clickAt(int cell) {
    selected_ = false;
    size_t at = scroll_;
    for (int cells = 0; at < text_.size(); at = characterAfter(at)) {
        cells += cellsAt(at);
        if (cells > cell) break;
    }
    cursor_ = at;
    scrollToCursor();
}

void LineEdit::setText(std::u32string_view text) {
    text_ = text.substr(0, Limit);
    cursor_ = std::min(cursor_, text_.size());
    if (!startsCharacter(cursor_)) cursor_ = characterBefore(cursor_);
    selected_ = false;
    scrollToCursor();
}

void LineEdit::moveToEnd() {
    cursor_ = text_.size();
    scrollToCursor();
}

// The insertion point takes a cell of its own after the text before it. The
// line scrolls no further than needed: back to the insertion point, or forward
// by whole characters until the text before it fits, so the line never shows
// a mark without its character nor half of a wide one.
void LineEdit::scrollToCursor() {
    // A mark typed at the left edge joins a character out of view: show that too.
    if (!startsCharacter(scroll_)) scroll_ = characterBefore(scroll_);
    if (width_ <= 0 || cursor_ < scroll_) {
        scroll_ = cursor_;
        cursorCell_ = 0;
        return;
    }
    int cells = 1;
    size_t first = cursor_;
    while (first > scroll_) {
        const size_t previous = characterBefore(first);
        if (cells + cellsAt(previous) > width_) break;
        cells += cellsAt(previous);
        first = previous;
    }
    scroll_ = first;
    cursorCell_ = cells - 1;
}

}  // namespace platform
