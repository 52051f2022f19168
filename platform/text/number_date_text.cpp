/*
 * Formats numbers, dates and clock times as text. Date and time fields are padded with zeros to a
 * minimum width.
 */
#include "platform/text/number_date_text.h"

#include <cstdio>

namespace platform {

namespace {

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

std::string numberText(long value) {
    return std::to_string(value);
}

std::string dateText(const LocalTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

std::string timeText(const LocalTime& t) {
    // Hours 0 and 12 both leave remainder 0 and show as 12; 13 leaves 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const char* half = t.hour < 12 ? "AM" : "PM";
    return twoDigits(hour12) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " " + half;
}

}  // namespace platform
