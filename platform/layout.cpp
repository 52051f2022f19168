#include "platform/layout.h"

#include "platform/text.h"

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
        size_t lastBlank = std::u32string_view::npos;  // index into line.text
        size_t i = pos;
        while (i < text.size() && !isLineEnd(text[i])) {
            if (static_cast<int>(line.text.size()) < width) {
                if (isBlank(text[i])) lastBlank = line.text.size();
                line.text.push_back(text[i] == U'\t' ? U' ' : text[i]);
                ++i;
                continue;
            }
            // The line is full and text[i] does not fit.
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

void drawCaption(Screen& screen, const Rect& area, std::string_view caption, Align align,
                 std::uint8_t attr, std::uint8_t keyAttr, bool accessKeys) {
    AccessCaption parsed;
    if (accessKeys) {
        parsed = parseAccessKey(caption);
    } else {
        parsed.text = decodeUtf8(caption);
    }
    const auto lines = layoutCaption(parsed.text, area.width, area.height);
    for (size_t row = 0; row < lines.size(); ++row) {
        const CaptionLine& line = lines[row];
        const int n = static_cast<int>(line.text.size());
        const int col = area.left + alignedColumn(n, area.width, align);
        const int r = area.top + static_cast<int>(row);
        screen.text(r, col, line.text, attr);
        if (parsed.keyIndex >= 0) {
            const auto key = static_cast<size_t>(parsed.keyIndex);
            if (key >= line.start && key < line.start + line.text.size()) {
                const int keyCol = col + static_cast<int>(key - line.start);
                screen.put(r, keyCol, line.text[key - line.start], keyAttr);
            }
        }
    }
}

namespace {

// Greedy wrap of one paragraph (no line ends) at blanks; a word longer than the
// width is broken. Blanks where a line breaks are dropped.
void wrapParagraph(std::u32string_view para, size_t width, std::vector<std::u32string>& out) {
    size_t start = 0;
    for (;;) {
        if (para.size() - start <= width) {
            out.emplace_back(para.substr(start));
            return;
        }
        size_t cut = para.rfind(U' ', start + width);
        size_t next = cut + 1;
        if (cut == std::u32string_view::npos || cut <= start) next = cut = start + width;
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
        wrapParagraph(text.substr(pos, end - pos), static_cast<size_t>(width), out);
        pos = end < text.size() ? skipLineEnd(text, end) : end;
    }
    if (out.empty()) out.emplace_back();
    return out;
}

}  // namespace platform
