/*
 * Reads and writes UTF-8, and builds trimming, case mapping, screen widths and terminal text
 * around that. utf8Step classifies the bytes a text starts with; forEachCharacter repeats it for
 * upperCase, decodeUtf8 and characterBytes, while appendPrintableText calls it only where a run of
 * plain ASCII stops. Bytes that form no character are kept, replaced by U+FFFD or turned into "?",
 * depending on the caller. Case and width beyond the lowest code points come from range tables
 * searched by findIn. Nothing here keeps state between calls.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "platform/text/unicode_tables.h"

namespace platform {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// The length a lead byte announces, 0 for a byte that cannot start a sequence.
std::size_t sequenceLength(unsigned char lead) {
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte is where overlong forms, surrogates and code points past
// U+10FFFF show up.
bool validSecondByte(unsigned char lead, unsigned char b) {
    // After E0 the second byte starts at A0, because E0 A0 80 is U+0800, the first code point that
    // needs three bytes.
    switch (lead) {
        case 0xE0:
            return b >= 0xA0 && b <= 0xBF;
        case 0xED:
            return b >= 0x80 && b <= 0x9F;
        case 0xF0:
            return b >= 0x90 && b <= 0xBF;
        case 0xF4:
            return b >= 0x80 && b <= 0x8F;
        default:
            return b >= 0x80 && b <= 0xBF;
    }
}

// Walks text character by character: f gets each well-formed character's code
// point, or nothing for each byte that belongs to none, and the bytes it covers.
template <typename F>
void forEachCharacter(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Step step = utf8Step(text.substr(pos));
        if (step.kind == Utf8Step::Kind::Character) {
            f(std::optional<char32_t>(step.codePoint), text.substr(pos, step.length));
        } else {
            // A step may cover several bad bytes, but f gets them one by one: E2 82 before "A"
            // makes two calls without a code point, then one for "A".
            for (std::size_t i = 0; i < step.length; ++i)
                f(std::optional<char32_t>(), text.substr(pos + i, 1));
        }
        pos += step.length;
    }
}

// The entry of a sorted table whose range holds c, or nullptr.
template <typename Entry>
const Entry* findIn(std::span<const Entry> table, char32_t c) {
    // upper_bound finds the first entry that starts past c, so only the entry before it can hold
    // c. This needs entries sorted by first, with no overlaps.
    const auto after = std::upper_bound(table.begin(), table.end(), c,
                                        [](char32_t v, const Entry& e) { return v < e.first; });
    if (after == table.begin()) return nullptr;
    const Entry& entry = *(after - 1);
    return c <= entry.last ? &entry : nullptr;
}

bool encodable(char32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string trimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first));
}

char32_t upperCaseChar(char32_t c) {
    if (c < 0x80) return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    const unicode::CaseRun* run = findIn(unicode::upperCase, c);
    // A run covers only every stride-th code point: with first U+0101 and stride 2, U+0103 is
    // mapped but U+0102 stays as it is.
    if (run == nullptr || (c - run->first) % static_cast<char32_t>(run->stride) != 0) return c;
    // The sum is made in signed numbers because a capital can lie below its small letter.
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

std::string upperCase(std::string_view text) {
    std::string result;
    // Only a first estimate, since case can change the byte count: "ı" shrinks from two bytes to
    // one, "ȿ" grows from two to three.
    result.reserve(text.size());
    forEachCharacter(text, [&](const auto& decoded, std::string_view bytes) {
        if (decoded) {
            appendUtf8(result, upperCaseChar(*decoded));
        } else {
            result += bytes;  // not UTF-8: passed through as it is
        }
    });
    return result;
}

int displayWidth(char32_t ch) {
    if (ch < 0x300) return 1;  // no mark and no wide character before the combining marks
    if (findIn(unicode::zeroWidth, ch) != nullptr) return 0;
    if (findIn(unicode::wide, ch) != nullptr) return 2;
    return 1;
}

// For two combining marks alone the width is 1: the first takes a cell, the second counts as
// having a character before it.
int textWidth(std::u32string_view text) {
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i)
        width += cellsOf(text[i], i > 0);
    return width;
}

int cellsOf(char32_t ch, bool afterCharacter) {
    const int width = displayWidth(ch);
    return width == 0 && !afterCharacter ? 1 : width;
}

bool isControlCharacter(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

namespace {

// Printable ASCII, tab and line ends: the bulk of most text, which goes across as
// it is.
bool isPlainAscii(char c) {
    // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
    // 0x7E).
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// Eight bytes at once, all of them printable ASCII (0x20 to 0x7E).
bool isPrintableAsciiWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t High = 0x8080808080808080;
    // The high bit of a byte is set here when it is below 0x20: 0x1B gives 0xFB, while "A" gives
    // 0x21. A borrow into the next byte can only come from a byte that already fails the word, so
    // it cannot change the answer.
    const std::uint64_t below20 = (word - Ones * 0x20) & ~word;
    const std::uint64_t del = word ^ (Ones * 0x7F);
    // XOR turns 0x7F into zero, and subtracting one from a zero byte sets its high bit.
    const std::uint64_t isDel = (del - Ones) & ~del;
    return ((word | below20 | isDel) & High) == 0;
}

}  // namespace

void appendPrintableText(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t runStart = pos;
        for (;;) {
            while (pos + 8 <= text.size() && isPrintableAsciiWord(text.data() + pos))
                pos += 8;
            // A word also fails for a tab or line end, so the byte test decides whether the run
            // really stops. After one accepted byte the loop tries whole words again.
            if (pos == text.size() || !isPlainAscii(text[pos])) break;
            ++pos;
        }
        out.append(text, runStart, pos - runStart);
        if (pos == text.size()) break;
        const Utf8Step step = utf8Step(text.substr(pos));
        if (step.kind == Utf8Step::Kind::Character && !isControlCharacter(step.codePoint)) {
            out.append(text, pos, step.length);
        } else {
            // A control character gives one "?" even when it takes two bytes, as U+0085 does;
            // bytes that form no character give one "?" each.
            out.append(step.kind == Utf8Step::Kind::Character ? 1 : step.length, '?');
        }
        pos += step.length;
    }
}

std::string printableText(std::string_view text) {
    std::string out;
    // Enough for the whole result, as no step writes more bytes than it reads.
    out.reserve(text.size());
    appendPrintableText(out, text);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return upperCase(a) == upperCase(b);
}

Utf8Step utf8Step(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {Utf8Step::Kind::Character, lead, 1};
    const std::size_t length = sequenceLength(lead);
    if (length == 0) return {Utf8Step::Kind::Invalid, 0, 1};
    constexpr unsigned leadMask[] = {0, 0, 0x1F, 0x0F, 0x07};  // the lead byte's payload
    // The payload bits gather from the top: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t value = lead & leadMask[length];
    for (std::size_t i = 1; i < length; ++i) {
        // Cut is returned only if the bytes present were all valid so far, so a reader of blocks
        // can tell an unfinished character from a broken one.
        if (i >= text.size()) return {Utf8Step::Kind::Cut, 0, i};
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool valid = i == 1 ? validSecondByte(lead, byte) : (byte & 0xC0) == 0x80;
        // The length leaves out the byte that failed, since it may start a character itself: in E2
        // 82 41 the step covers two bytes and "A" is read next.
        if (!valid) return {Utf8Step::Kind::Invalid, 0, i};
        value = (value << 6) | (byte & 0x3Fu);
    }
    return {Utf8Step::Kind::Character, value, length};
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    forEachCharacter(text, [&](const auto& decoded, std::string_view) {
        result += decoded ? *decoded : ReplacementCharacter;
    });
    return result;
}

// The views point into the caller's bytes, so they hold only as long as those do.
std::vector<std::string_view> characterBytes(std::string_view text) {
    std::vector<std::string_view> result;
    forEachCharacter(text, [&](const auto&, std::string_view bytes) { result.push_back(bytes); });
    return result;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char32_t c : text)
        appendUtf8(result, c);
    return result;
}

void appendUtf8(std::string& out, char32_t ch) {
    // Replacing comes before the length is chosen, so a surrogate such as U+D800 is written as the
    // three bytes EF BF BD.
    if (!encodable(ch)) ch = ReplacementCharacter;
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (ch < 0x80) {
        out += byte(ch);
    } else if (ch < 0x800) {
        out += byte(0xC0 | (ch >> 6));
        out += byte(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        // For U+2502 the three parts are 0x2, 0x14 and 0x02, which gives E2 94 82.
        out += byte(0xE0 | (ch >> 12));
        out += byte(0x80 | ((ch >> 6) & 0x3F));
        out += byte(0x80 | (ch & 0x3F));
    } else {
        out += byte(0xF0 | (ch >> 18));
        out += byte(0x80 | ((ch >> 12) & 0x3F));
        out += byte(0x80 | ((ch >> 6) & 0x3F));
        out += byte(0x80 | (ch & 0x3F));
    }
}

}  // namespace platform
