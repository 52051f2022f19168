#pragma once
// Caption layout: line ends, wrapping, cutting, alignment and the access key.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/screen.h"

namespace platform {

enum class Align { Left, Right, Center };

// A caption with its "&" markers taken out.
struct AccessCaption {
    std::u32string text;  // what is shown
    int keyIndex = -1;    // index in text of the access key character, -1 if none
    char32_t key = 0;     // the access key, upper case, 0 if none
};

// "&" marks the next character as the access key and is not shown; "&&" shows
// a single "&". A trailing "&" is shown as is.
AccessCaption parseAccessKey(std::string_view caption);

// One laid-out line: the characters shown, and the index in the source text of
// its first character (so an access key can be found on it).
struct CaptionLine {
    std::u32string text;
    size_t start = 0;
};

// Lays out text in a text area of width by height cells, measured by display
// width (a wide character takes two cells, a mark joins the character before it):
// - CR, LF, CR LF and LF CR end a line;
// - a line that would grow wider than the area is broken after its last space or
//   tab, which stays at its end, and the next line starts after it;
// - a word wider than the area alone is cut at the width, and the rest of that
//   word (up to the next space, tab or line end) is not shown;
// - a wide character that would straddle the right edge goes whole, to the next
//   line or with the rest of a cut word, and leaves the last cell blank;
// - lines below the last row are not shown.
std::vector<CaptionLine> layoutCaption(std::u32string_view text, int width, int height);

// The column at which a line n cells wide starts in a text area of width w.
int alignedColumn(int n, int width, Align align);

// The cells before text[index] where text is drawn from column 0: the column of
// that character (for a mark, of the character it joins).
int keyColumn(std::u32string_view text, size_t index);

// Draws a one-line caption from (row, col), at most maxWidth cells (-1: to the
// screen edge), with its access key character, if it is shown, in keyAttr.
// Returns the cells written.
int drawAccessText(Screen& screen, int row, int col, const AccessCaption& caption,
                   std::uint8_t attr, std::uint8_t keyAttr, int maxWidth = -1);

// A window's or a box's title centred in the top border of box, between blanks,
// cut to the border's width.
void drawBorderTitle(Screen& screen, const Rect& box, std::string_view title, std::uint8_t attr);

// A caption laid out for its text area, kept for as long as the caption and the
// area's size stay the same, so that a control drawn at every frame lays out
// its caption only when it changes.
class CaptionLayout {
  public:
    // Draws the caption in the area: each line aligned, in attr; the access key
    // character, if any (and accessKeys), in keyAttr.
    void draw(Screen& screen, const Rect& area, std::string_view caption, Align align,
              std::uint8_t attr, std::uint8_t keyAttr, bool accessKeys);

  private:
    std::string caption_;
    int width_ = -1;
    int height_ = -1;
    bool accessKeys_ = false;
    int keyIndex_ = -1;
    std::vector<CaptionLine> lines_;
};

// Draws a caption in the text area once, as CaptionLayout does.
void drawCaption(Screen& screen, const Rect& area, std::string_view caption, Align align,
                 std::uint8_t attr, std::uint8_t keyAttr, bool accessKeys = true);

// Lays out text for a message or input box: wrapped at blanks into lines of at
// most width cells (longer words are broken), line ends honoured.
std::vector<std::u32string> wrapText(std::u32string_view text, int width);

}  // namespace platform
