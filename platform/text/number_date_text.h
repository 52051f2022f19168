#pragma once
// Number, date and time text, as the program shows them.

#include <string>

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

// "yyyy-mm-dd".
std::string dateText(const LocalTime& t);
// "hh:mm:ss AM/PM", hour 01 to 12, "AM" before noon.
std::string timeText(const LocalTime& t);

}  // namespace platform
