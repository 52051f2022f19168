#pragma once
// A line of text being edited, as an edit field control holds it (the input
// box's field, the combo box's field): the text, the insertion point, whether
// the whole text is selected (typing then replaces it), and how far the line
// has scrolled sideways to keep the insertion point in view. The scroll
// follows every change, so drawing the line changes nothing.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/forms/input.h"

namespace platform {

enum class EditResult {
    NotAnEdit,    // the key is not one the line takes; nothing changed
    TextSame,     // the insertion point or the selection may have moved
    TextChanged,  // the text changed
};

class LineEdit {
  public:
    // A field takes at least 255 characters; typing or a paste beyond this is
    // dropped, and a longer text given to the field is cut.
    static constexpr size_t Limit = 1024;

    // The insertion point stands at the end of text; selected: the whole text
    // is selected. width: the cells the field shows.
    LineEdit(std::u32string_view text, int width, bool selected);

    // Characters, Backspace, Delete, Left, Right, Home and End. A key with Alt
    // is the caller's to filter out. The keys move over and erase a character
    // with the marks that follow it; a mark typed joins the character before.
    EditResult onKey(const KeyPress& key);
    // A piece of a paste, typed as its characters: the paste stops at its first
    // line end (this is one line), and other controls in it are dropped.
    EditResult paste(const Paste& piece);
    // A click on the field, this many cells from its left edge: the insertion
    // point goes before the character there, either half of a wide one (or to
    // the end), and the selection goes.
    void clickAt(int cell);
    // Another text in the field; the insertion point stays where it was, or
    // at the end of a shorter text, and the selection goes.
    void setText(std::u32string_view text);
    void moveToEnd();

    const std::u32string& text() const { return text_; }
    size_t cursor() const { return cursor_; }
    bool selected() const { return selected_; }
    // The text from the first character shown, and the insertion point's cell
    // from the field's left edge.
    std::u32string_view shownText() const { return std::u32string_view(text_).substr(scroll_); }
    int cursorCell() const { return cursorCell_; }

  private:
    bool startsCharacter(size_t at) const;
    size_t characterAfter(size_t at) const;
    size_t characterBefore(size_t at) const;
    int cellsAt(size_t at) const;
    void scrollToCursor();

    std::u32string text_;
    size_t cursor_ = 0;   // in code points, at the start of a character or the end
    size_t scroll_ = 0;   // the first code point shown, the start of a character
    int cursorCell_ = 0;  // the cells of the text shown before the insertion point
    int width_ = 0;
    bool selected_ = false;
    bool pasteStopped_ = false;  // the paste in progress met a line end
};

}  // namespace platform
