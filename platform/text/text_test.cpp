#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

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
        {"÷ × ß", "÷ × ß"},  // no capital of their own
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

TEST(UpperCase, FollowsTheSimpleMappingOfEveryScript) {
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {
        {"москва.sav", "МОСКВА.SAV"},
        {"ёжик в тумане", "ЁЖИК В ТУМАНЕ"},
        {"київ ґанок", "КИЇВ ҐАНОК"},    // Ukrainian letters beyond Russian
        {"αθήνα", "ΑΘΉΝΑ"},              // accented Greek keeps its accent
        {"ὀδυσσεύς", "ὈΔΥΣΣΕΎΣ"},        // the final sigma too; polytonic Greek
        {"ᾳ ᾀ", "ᾼ ᾈ"},                  // iota subscript: one character, not two
        {"երևան", "ԵՐևԱՆ"},              // Armenian; the ligature և has no capital
        {"ǆ ǅ ƀ ɓ ǝ ȿ", "Ǆ Ǆ Ƀ Ɓ Ǝ Ȿ"},  // Latin Extended-B
        {"ạ ẞ ỹ ⱥ", "Ạ ẞ Ỹ Ⱥ"},          // Latin Extended Additional and C
        {"µ", "Μ"},                      // the micro sign's capital is Greek
        {"ｋｏｒｖ", "ＫＯＲＶ"},        // fullwidth Latin
        {"ꭰ 𐐨𐑋", "Ꭰ 𐐀𐐣"},        // Cherokee; Deseret outside the BMP
        {"张伟 東京 ソウル 서울", "张伟 東京 ソウル 서울"},  // no case: unchanged
        {"ŉ ǰ ﬁ", "ŉ ǰ ﬁ"},  // their capitals are two characters: left alone
    };
    for (const auto& c : cases) {
        const std::string upper = upperCase(c.text);
        EXPECT_EQ(upper, c.upper) << c.text;
        // The command line's limit counts characters: upper case keeps their number.
        EXPECT_EQ(decodeUtf8(upper).size(), decodeUtf8(c.text).size()) << c.text;
    }
}

TEST(DisplayWidth, ZeroForMarksTwoForWideOneForTheRest) {
    const struct {
        char32_t ch;
        int width;
    } cases[] = {
        {U'a', 1},   {U'é', 1},        {U'Ж', 1},    {U'Ω', 1},     {U'│', 1},
        {U'€', 1},   {U'	', 1}, {0x7F, 1},    {0xAD, 1},     {0x0600, 1},  // shown
        {0x0301, 0}, {0x0483, 0},      {0x05B0, 0},  {0x20DD, 0},   {0xFE0F, 0},
        {0x200B, 0}, {0x200D, 0},      {0xFEFF, 0},  {0x1160, 0},   {0xE0100, 0},
        {U'张', 2},  {U'あ', 2},       {U'カ', 2},   {U'한', 2},    {0x3000, 2},
        {U'Ａ', 2},  {0x1F600, 2},     {0x1F680, 2}, {0x20000, 2},  {0x2FFFD, 2},
        {0x1100, 2}, {0x115F, 2},      {U'ｶ', 1},    {0x10FFFF, 1}, {0x3FFFE, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayWidth(c.ch), c.width) << "U+" << std::hex << +c.ch;
}

TEST(DisplayWidth, TextWidthGivesALeadingMarkACellOfItsOwn) {
    const struct {
        std::u32string text;
        int width;
    } cases[] = {
        {U"", 0},         {U"abc", 3},       {U"张伟", 4},
        {U"e\u0301", 1},  {U"張\u0301x", 3}, {U"\u0301e", 2},  // nothing before the mark to join
        {U"a\u200Db", 2}, {U"москва", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textWidth(c.text), c.width) << encodeUtf8(c.text);
}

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

TEST(EqualsIgnoringCase, ComparesUpperCase) {
    EXPECT_TRUE(equalsIgnoringCase("korvante.tmp", "KORVANTE.TMP"));
    EXPECT_TRUE(equalsIgnoringCase("Café", "CAFÉ"));
    EXPECT_FALSE(equalsIgnoringCase("SAVES", "SAVE"));
    EXPECT_FALSE(equalsIgnoringCase("ß", "SS"));
}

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

// The one step that decoding text, reading keys and cutting a file into blocks
// share: a character, the bytes that belong to none, or a character cut short
// by the end of the text.
TEST(Utf8, AStepIsACharacterInvalidBytesOrACutCharacter) {
    using Kind = Utf8Step::Kind;
    const struct {
        std::string text;
        Kind kind;
        char32_t codePoint;
        std::size_t length;
    } cases[] = {
        {"Ab", Kind::Character, U'A', 1},
        {"é!", Kind::Character, U'é', 2},
        {"😀", Kind::Character, U'😀', 4},
        {"\x80", Kind::Invalid, 0, 1},
        {"\xc0\x80", Kind::Invalid, 0, 1},          // overlong
        {"\xed\xa0\x80", Kind::Invalid, 0, 1},      // surrogate
        {"\xf4\x90\x80\x80", Kind::Invalid, 0, 1},  // past U+10FFFF
        {"\xe2\x82"
         "A",
         Kind::Invalid, 0, 2},  // broken by its third byte
        {"\xe2\x82", Kind::Cut, 0, 2},
        {"\xf0\x9f\x98", Kind::Cut, 0, 3},
    };
    for (const auto& c : cases) {
        const Utf8Step step = utf8Step(c.text);
        EXPECT_EQ(step.kind, c.kind) << c.text;
        EXPECT_EQ(step.length, c.length) << c.text;
        if (c.kind == Kind::Character) {
            EXPECT_EQ(step.codePoint, c.codePoint) << c.text;
        }
    }
}

// What matching a name character by character compares: the bytes of each
// character, and an invalid byte alone, so that two different invalid bytes
// never pass for the same character.
TEST(Utf8, CharacterBytesGiveEachCharacterOrInvalidByteApart) {
    using Parts = std::vector<std::string_view>;
    const struct {
        std::string text;
        Parts parts;
    } cases[] = {
        {"", {}},
        {"A.SAV", {"A", ".", "S", "A", "V"}},
        {"é€😀", {"é", "€", "😀"}},
        {"\303A", {"\303", "A"}},
        {"\x80\x80", {"\x80", "\x80"}},
        {"\xc0\x80é", {"\xc0", "\x80", "é"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterBytes(c.text), c.parts) << c.text;
}

TEST(Utf8, EncodesCodePointsAndReplacesImpossibleOnes) {
    EXPECT_EQ(encodeUtf8(U"Aé€😀"), "Aé€😀");
    EXPECT_EQ(encodeUtf8(std::u32string{0xD800, 0x110000}), "\xef\xbf\xbd\xef\xbf\xbd");

    std::string out = "x";
    appendUtf8(out, 0x2502);
    EXPECT_EQ(out, "x│");
}

TEST(Utf8, RoundTripsValidText) {
    const std::string text = "Fmain │ Ÿ ĸ ſ 😀 end";
    EXPECT_EQ(encodeUtf8(decodeUtf8(text)), text);
}

}  // namespace
}  // namespace platform
