#pragma once
// Text services: number text, trim, upper case, date and time text, and the UTF-8
// helpers that the screen and the controls share.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A reading of the local calendar clock.
struct LocalTime {
    int year = 2000;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0;
    int second = 0;
};

// Decimal text without a leading blank: 2084, 0, -5.
std::string numberText(long value);

// Removes leading and trailing blanks (the blank character only, not tabs).
std::string trim(std::string_view text);
// Removes leading blanks only.
std::string trimLeft(std::string_view text);

// Upper case of ASCII and of the accented Latin letters (Latin-1 Supplement and
// Latin Extended-A), whatever the process locale is. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string upperCase(std::string_view text);

// The upper case of one character, as upperCase does it.
char32_t upperCaseChar(char32_t ch);

// True when the two texts are equal ignoring case (by upperCase).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// "yyyy-mm-dd".
std::string dateText(const LocalTime& t);
// "hh:mm:ss AM/PM", hour 01 to 12, "AM" before noon.
std::string timeText(const LocalTime& t);

// A C0 or C1 control character or DEL: what a terminal could take for a command.
bool isControlCharacter(char32_t ch);

// Text from a file or a batch line made safe for the terminal: control
// characters other than tab and line ends, and bytes that are not UTF-8, become
// "?", so a file cannot send escape sequences.
std::string printableText(std::string_view text);

// UTF-8: decodes text into code points; an invalid byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t ch);

}  // namespace platform
