#include "platform/forms/layout.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform {
namespace {

bool isBlank(char32_t ch) {
    return ch == U' ' || ch == U'\t';
}
bool isLineEnd(char32_t ch) {
    return ch == U'\r' || ch == U'\n';
}

// Skips one line end (CR, LF, CR LF or LF CR) at pos.
size_t skipLineEnd(std::u32string_view text, size_t pos) {
    char32_t first = text[pos++];
    if (pos < text.size() && isLineEnd(text[pos]) && text[pos] != first) ++pos;
    return pos;
}

}  // namespace

AccessCaption parseAccessKey(std::string_view caption) {
    AccessCaption out;
    std::u32string text = decodeUtf8(caption);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != U'&' && out.keyIndex < 0) {
                out.keyIndex = static_cast<int>(out.text.size());
                out.key = upperCaseChar(text[i]);
            }
        }
        out.text.push_back(text[i]);
    }
    return out;
}

std::vector<CaptionLine> layoutCaption(std::u32string_view text, int width, int height) {
    std::vector<CaptionLine> lines;
    if (width <= 0 || height <= 0) return lines;
    size_t pos = 0;
    while (pos <= text.size() && static_cast<int>(lines.size()) < height) {
        if (pos == text.size()) {
            // A caption that ends with a line end has no empty line after it.
            if (pos == 0) lines.push_back({U"", 0});
            break;
        }
        CaptionLine line{U"", pos};
        int lineWidth = 0;                             // in cells
        size_t lastBlank = std::u32string_view::npos;  // index into line.text
        size_t i = pos;
        while (i < text.size() && !isLineEnd(text[i])) {
            const char32_t ch = text[i] == U'\t' ? U' ' : text[i];
            const int cells = cellsOf(ch, !line.text.empty());
            if (lineWidth + cells <= width) {
                if (isBlank(text[i])) lastBlank = line.text.size();
                line.text.push_back(ch);
                lineWidth += cells;
                ++i;
                continue;
            }
            // The line is full and text[i] does not fit: a wide character that
            // would straddle the edge goes whole, leaving the last cell blank.
            if (isBlank(text[i])) {
                ++i;  // the break falls on this blank: the next line starts after it
            } else if (lastBlank != std::u32string_view::npos) {
                // Break after the last blank; the rest comes back on the next line.
                i = pos + lastBlank + 1;
                line.text.resize(lastBlank + 1);
            } else {
                // One word wider than the area: the rest of it is not shown, and
                // the blank after it is where the line breaks.
                while (i < text.size() && !isBlank(text[i]) && !isLineEnd(text[i]))
                    ++i;
                if (i < text.size() && isBlank(text[i])) ++i;
            }
            break;
        }
        const bool endedByLineEnd = i < text.size() && isLineEnd(text[i]);
        lines.push_back(std::move(line));
        pos = endedByLineEnd ? skipLineEnd(text, i) : i;
        if (pos == text.size()) break;
    }
    return lines;
}

int alignedColumn(int n, int width, Align align) {
    switch (align) {
        case Align::Left:
            return 0;
        case Align::Right:
            return width - n;
        case Align::Center:
            return (width - n) / 2;
    }
    return 0;
}

int keyColumn(std::u32string_view text, size_t index) {
    const int before = textWidth(text.substr(0, index));
    // A zero-width key character is shown in the cell of the one it joins.
    return index > 0 && cellsOf(text[index], true) == 0 ? before - 1 : before;
}

int drawAccessText(Screen& screen, int row, int col, const AccessCaption& caption,
                   std::uint8_t attr, std::uint8_t keyAttr, int maxWidth) {
    const int written = screen.text(row, col, caption.text, attr, maxWidth);
    if (caption.keyIndex >= 0) {
        const auto key = static_cast<size_t>(caption.keyIndex);
        const int keyCol = keyColumn(caption.text, key);
        if (keyCol + std::max(cellsOf(caption.text[key], key > 0), 1) <= written)
            screen.markAccessKey(row, col + keyCol, keyAttr);
    }
    return written;
}

void drawBorderTitle(Screen& screen, const Rect& box, std::string_view title, std::uint8_t attr) {
    const std::u32string text = std::u32string(U" ").append(decodeUtf8(title)).append(U" ");
    const int width = std::min(textWidth(text), box.width - 2);
    screen.text(box.top, box.left + (box.width - width) / 2, text, attr, width);
}

void CaptionLayout::draw(Screen& screen, const Rect& area, std::string_view caption, Align align,
                         std::uint8_t attr, std::uint8_t keyAttr, bool accessKeys) {
    if (caption != caption_ || area.width != width_ || area.height != height_ ||
        accessKeys != accessKeys_) {
        AccessCaption parsed;
        if (accessKeys) {
            parsed = parseAccessKey(caption);
        } else {
            parsed.text = decodeUtf8(caption);
        }
        lines_ = layoutCaption(parsed.text, area.width, area.height);
        keyIndex_ = parsed.keyIndex;
        caption_ = caption;
        width_ = area.width;
        height_ = area.height;
        accessKeys_ = accessKeys;
    }
    for (size_t row = 0; row < lines_.size(); ++row) {
        const CaptionLine& line = lines_[row];
        const int col = area.left + alignedColumn(textWidth(line.text), area.width, align);
        // The access key, when it falls on this line.
        AccessCaption shown{line.text, -1, 0};
        const auto key = static_cast<size_t>(keyIndex_);
        if (keyIndex_ >= 0 && key >= line.start && key < line.start + line.text.size())
            shown.keyIndex = static_cast<int>(key - line.start);
        drawAccessText(screen, area.top + static_cast<int>(row), col, shown, attr, keyAttr);
    }
}

void drawCaption(Screen& screen, const Rect& area, std::string_view caption, Align align,
                 std::uint8_t attr, std::uint8_t keyAttr, bool accessKeys) {
    CaptionLayout().draw(screen, area, caption, align, attr, keyAttr, accessKeys);
}

namespace {

// The end of the characters from start that fit in width cells, the marks
// after the last one included; at least one character, so that wrapping goes on
// when a wide one alone is wider than the width.
size_t fittingEnd(std::u32string_view para, size_t start, int width) {
    size_t end = start;
    int used = 0;
    while (end < para.size()) {
        const int cells = cellsOf(para[end], end > start);
        if (used + cells > width && end > start) break;
        used += cells;
        ++end;
    }
    return end;
}

// Greedy wrap of one paragraph (no line ends) at blanks, by display width; a
// word longer than the width is broken. Blanks where a line breaks are dropped.
void wrapParagraph(std::u32string_view para, int width, std::vector<std::u32string>& out) {
    size_t start = 0;
    for (;;) {
        const size_t end = fittingEnd(para, start, width);
        if (end == para.size()) {
            out.emplace_back(para.substr(start));
            return;
        }
        // para[end] does not fit: break at the last blank up to it.
        size_t cut = para.rfind(U' ', end);
        size_t next = cut + 1;
        if (cut == std::u32string_view::npos || cut <= start) next = cut = end;
        while (cut > start && para[cut - 1] == U' ')
            --cut;  // the whole run of blanks
        out.emplace_back(para.substr(start, cut - start));
        // The next line starts at its first character that is not a blank.
        start = para.find_first_not_of(U' ', next);
        if (start == std::u32string_view::npos) return;
    }
}

}  // namespace

std::vector<std::u32string> wrapText(std::u32string_view text, int width) {
    std::vector<std::u32string> out;
    if (width <= 0) return out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        wrapParagraph(text.substr(pos, end - pos), width, out);
        pos = end < text.size() ? skipLineEnd(text, end) : end;
    }
    if (out.empty()) out.emplace_back();
    return out;
}

}  // namespace platform
