/*
 * Checks the helpers of platform/text.h for numbers, blanks, upper case, dates, times and UTF-8
 * against literal inputs and results. The tests share no state and need no order; the larger ones
 * loop over a local table of rows. Malformed input is spelled as octal or hex escapes, and text
 * holding a NUL is built with an explicit length, since a plain literal would end at the NUL.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace platform {
namespace {

// The LONG_MIN row spells out -2^63, so it holds where long is 64 bits wide.
TEST(NumberText, IsDecimalWithoutBlanks) {
    const struct {
        long value;
        const char* text;
    } cases[] = {
        {2084, "2084"},   {0, "0"},           {-5, "-5"},
        {32767, "32767"}, {-32768, "-32768"}, {LONG_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

// Only the space counts as a blank. A tab stops the trimming, so " \t a b \t " loses one space at
// each end and keeps both tabs.
TEST(Trim, RemovesOnlyBlanks) {
    const struct {
        std::string text;
        std::string trimmed;
        std::string leftTrimmed;
    } cases[] = {
        {"  Tux McPenguin  ", "Tux McPenguin", "Tux McPenguin  "},
        {"   ", "", ""},
        {"", "", ""},
        {"x", "x", "x"},
        {"\tname\t", "\tname\t", "\tname\t"},
        {" \t a b \t ", "\t a b \t", "\t a b \t "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.text), c.trimmed) << '"' << c.text << '"';
        EXPECT_EQ(trimLeft(c.text), c.leftTrimmed) << '"' << c.text << '"';
    }
}

TEST(UpperCase, MapsAsciiAndAccentedLatinLetters) {
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {
        {"mygame.sav", "MYGAME.SAV"},
        {"Tux McPenguin 42!", "TUX MCPENGUIN 42!"},
        {"àéîõüçñøåæðþ", "ÀÉÎÕÜÇÑØÅÆÐÞ"},
        {"ÿ", "Ÿ"},
        {"÷ × ß µ", "÷ × ß µ"},  // no capital of their own in these blocks
        {"ÀÉÞŸĀĮĲĶĹŇŊŶŹŽ", "ÀÉÞŸĀĮĲĶĹŇŊŶŹŽ"},
        // Latin Extended-A: capitals on even code points...
        {"āįĳķ", "ĀĮĲĶ"},
        {"ŋœšŷ", "ŊŒŠŶ"},
        // ...except from Ĺ to ň and from Ź to ž, where they are on odd ones.
        {"ĺľłň", "ĹĽŁŇ"},
        {"źżž", "ŹŻŽ"},
        // The irregular ones.
        {"ı", "I"},
        {"İ", "İ"},
        {"ĸ", "ĸ"},
        {"ŉ", "ŉ"},
        {"ſ", "S"},
        {"€ 1", "€ 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upperCase(c.text), c.upper) << c.text;
}

// Unlike decodeUtf8(), upperCase() keeps a byte it cannot decode. It resumes at the very next
// byte, so the letter after a lone lead byte still gets its capital.
TEST(UpperCase, PassesInvalidBytesThrough) {
    // Octal escapes, so that a letter may follow them.
    const struct {
        std::string text;
        std::string upper;
    } cases[] = {
        {"a\377b", "A\377B"},
        {"\303", "\303"},                    // cut short
        {"\303a", "\303A"},                  // lead byte without its continuation
        {"\301\241", "\301\241"},            // overlong "a"
        {"\355\240\200x", "\355\240\200X"},  // surrogate
        {"\200é", "\200É"},
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upperCase(c.text), c.upper);
}

// ß has no single capital, so it does not match SS.
TEST(EqualsIgnoringCase, ComparesUpperCase) {
    EXPECT_TRUE(equalsIgnoringCase("korvante.tmp", "KORVANTE.TMP"));
    EXPECT_TRUE(equalsIgnoringCase("Café", "CAFÉ"));
    EXPECT_FALSE(equalsIgnoringCase("SAVES", "SAVE"));
    EXPECT_FALSE(equalsIgnoringCase("ß", "SS"));
}

TEST(DateText, IsYearMonthDayWithLeadingZeros) {
    EXPECT_EQ(dateText({2026, 1, 5, 0, 0, 0}), "2026-01-05");
    EXPECT_EQ(dateText({2084, 12, 31, 23, 59, 59}), "2084-12-31");
    EXPECT_EQ(dateText({999, 3, 9, 0, 0, 0}), "0999-03-09");
}

// Hours 0 and 12 both show as 12, with AM and PM telling them apart; 13 shows as 01 PM.
TEST(TimeText, UsesTheTwelveHourClock) {
    const struct {
        int hour, minute, second;
        const char* text;
    } cases[] = {
        {0, 0, 0, "12:00:00 AM"},    {0, 5, 0, "12:05:00 AM"},    {1, 0, 0, "01:00:00 AM"},
        {9, 30, 7, "09:30:07 AM"},   {11, 59, 59, "11:59:59 AM"}, {12, 0, 0, "12:00:00 PM"},
        {12, 59, 59, "12:59:59 PM"}, {13, 0, 0, "01:00:00 PM"},   {23, 59, 59, "11:59:59 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeText({2026, 12, 20, c.hour, c.minute, c.second}), c.text) << c.text;
    }
}

// The count of replacements is one per invalid byte, not one per broken sequence: \342\202A gives
// two, then the A.
TEST(Utf8, DecodesEachInvalidByteAsReplacement) {
    constexpr char32_t R = 0xFFFD;
    const struct {
        std::string text;
        std::u32string decoded;
    } cases[] = {
        {"A", U"A"},
        {"é€😀", U"é€😀"},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"\xff", {R}},
        {"\x80", {R}},
        {"\xc3", {R}},
        {"\303A", {R, U'A'}},
        {"\342\202A", {R, R, U'A'}},
        {"\xc0\x80", {R, R}},                // overlong NUL
        {"\xe0\x80\xaf", {R, R, R}},         // overlong "/"
        {"\xed\xa0\x80", {R, R, R}},         // surrogate
        {"\xf4\x90\x80\x80", {R, R, R, R}},  // past U+10FFFF
        {"\xf4\x8f\xbf\xbf", {0x10FFFF}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeUtf8(c.text), c.decoded);
}

// A surrogate and the first value past U+10FFFF each become EF BF BD, the bytes of U+FFFD.
TEST(Utf8, EncodesCodePointsAndReplacesImpossibleOnes) {
    EXPECT_EQ(encodeUtf8(U"Aé€😀"), "Aé€😀");
    EXPECT_EQ(encodeUtf8(std::u32string{0xD800, 0x110000}), "\xef\xbf\xbd\xef\xbf\xbd");

    std::string out = "x";
    appendUtf8(out, 0x2502);
    EXPECT_EQ(out, "x│");
}

// The sample holds sequences of one, two, three and four bytes.
TEST(Utf8, RoundTripsValidText) {
    const std::string text = "Fmain │ Ÿ ĸ ſ 😀 end";
    EXPECT_EQ(encodeUtf8(decodeUtf8(text)), text);
}

}  // namespace
}  // namespace platform
