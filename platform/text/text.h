#pragma once
// Text services: trim, upper case, and the UTF-8 and display-width helpers
// that the screen and the controls share.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Removes leading and trailing blanks (the blank character only, not tabs).
std::string trim(std::string_view text);
// Removes leading blanks only.
std::string trimLeft(std::string_view text);

// Upper case by Unicode's simple mapping, one character to one (Latin, Greek,
// Cyrillic, Armenian and every other script with capitals; a text keeps its
// number of characters), whatever the process locale is. Bytes that are not
// valid UTF-8 pass through unchanged.
std::string upperCase(std::string_view text);

// The upper case of one character, as upperCase does it.
char32_t upperCaseChar(char32_t ch);

// True when the two texts are equal ignoring case (by upperCase).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The cells a character takes on the screen: 0 for combining marks and other
// zero-width characters, which join the character before them; 2 for East Asian
// wide and fullwidth characters (CJK, kana, hangul, most emoji); 1 for the rest,
// control characters too (a cell shows them as "?"). From tables of the Unicode
// data, so it does not depend on the process locale.
int displayWidth(char32_t ch);

// The cells of a character in a run of text: its display width, except that a
// zero-width character with no character before it to join takes a cell of its
// own (a mark shown over a blank).
int cellsOf(char32_t ch, bool afterCharacter);

// The cells a text takes on one line of the screen, each character by cellsOf.
int textWidth(std::u32string_view text);

// A C0 or C1 control character or DEL: what a terminal could take for a command.
bool isControlCharacter(char32_t ch);

// Text from a file or a batch line made safe for the terminal: control
// characters other than tab and line ends, and bytes that are not UTF-8, become
// "?", so a file cannot send escape sequences.
std::string printableText(std::string_view text);
void appendPrintableText(std::string& out, std::string_view text);

// One step of the walk through UTF-8 text that every part of the program makes:
// the well-formed character that text (not empty) starts with; or the bytes at
// its start that cannot belong to one (overlong forms, surrogates and values
// past U+10FFFF are not characters); or, when text ends inside what could still
// become a character, the bytes of it that are there.
struct Utf8Step {
    enum class Kind { Character, Invalid, Cut };
    Kind kind;
    char32_t codePoint = 0;  // of a character
    std::size_t length = 1;  // bytes, at least 1
};
Utf8Step utf8Step(std::string_view text);

// UTF-8: decodes text into code points; an invalid byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
// The bytes of each character of text, in order; a byte that begins no
// well-formed character stands alone.
std::vector<std::string_view> characterBytes(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t ch);

}  // namespace platform
