/*
 * Checks the number, date and time texts against tables and single examples with exact expected
 * strings.
 */
#include "platform/text/number_date_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform {
namespace {

// The LONG_MIN row is written for a 64-bit long.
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

TEST(DateText, IsYearMonthDayWithLeadingZeros) {
    EXPECT_EQ(dateText({2026, 1, 5, 0, 0, 0}), "2026-01-05");
    EXPECT_EQ(dateText({2084, 12, 31, 23, 59, 59}), "2084-12-31");
    // A three-digit year is padded to four places.
    EXPECT_EQ(dateText({999, 3, 9, 0, 0, 0}), "0999-03-09");
}

// The rows sit on both sides of each turn of the clock: 11:59:59 AM to 12:00:00 PM, and 12:59:59
// PM to 01:00:00 PM.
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

}  // namespace
}  // namespace platform
