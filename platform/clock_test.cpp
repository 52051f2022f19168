/*
 * Tests the fake clock against known calendar dates and checks that the system clock's readings
 * are plausible. Each expected moment is compared as text of a fixed layout, so a failure shows
 * both dates in readable form. The fake clock is advanced in one step, in many small ones, and on
 * both sides of a change of date, where only the local time may jump.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

std::string stamp(const LocalTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

TEST(FakeClock, AdvancesThroughTheCalendar) {
    // The rows that start in February cover the leap-year rules: 2024 divides by 4, 2023 does not,
    // 2100 divides by 100 but not by 400, and 2000 divides by 400. The 999 ms row shows that a
    // started second is not rounded up.
    const struct {
        LocalTime start;
        std::int64_t advanceMs;
        const char* expected;
    } cases[] = {
        {{2026, 12, 20, 9, 30, 0}, 0, "2026-12-20 09:30:00"},
        {{2026, 12, 20, 9, 30, 0}, 999, "2026-12-20 09:30:00"},
        {{2026, 12, 20, 9, 30, 0}, 1000, "2026-12-20 09:30:01"},
        {{2026, 12, 20, 23, 59, 59}, 1000, "2026-12-21 00:00:00"},
        {{2026, 1, 31, 23, 59, 59}, 1000, "2026-02-01 00:00:00"},
        {{2026, 4, 30, 12, 0, 0}, 12 * 3600 * 1000, "2026-05-01 00:00:00"},
        {{2026, 12, 31, 23, 59, 59}, 1000, "2027-01-01 00:00:00"},
        {{2024, 2, 28, 23, 0, 0}, 3600 * 1000, "2024-02-29 00:00:00"},
        {{2023, 2, 28, 23, 0, 0}, 3600 * 1000, "2023-03-01 00:00:00"},
        {{2100, 2, 28, 23, 0, 0}, 3600 * 1000, "2100-03-01 00:00:00"},
        {{2000, 2, 28, 23, 0, 0}, 3600 * 1000, "2000-02-29 00:00:00"},
        {{2026, 1, 1, 0, 0, 0}, 365LL * 24 * 3600 * 1000, "2027-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        FakeClock clock(c.start);
        clock.advance(c.advanceMs);
        EXPECT_EQ(stamp(clock.localTime()), c.expected)
            << stamp(c.start) << " + " << c.advanceMs << " ms";
    }
}

TEST(FakeClock, AddsUpSmallSteps) {
    FakeClock clock({2026, 12, 31, 23, 59, 58});
    for (int i = 0; i < 8; ++i)
        clock.advance(250);
    // Eight steps of 250 ms make up the two seconds left in the year.
    EXPECT_EQ(stamp(clock.localTime()), "2027-01-01 00:00:00");
    EXPECT_EQ(clock.monotonicMs(), 2000);
}

TEST(FakeClock, SetLocalTimeReanchorsTheCalendarOnly) {
    FakeClock clock;
    clock.advance(5000);
    clock.setLocalTime({2084, 12, 1, 11, 59, 59});
    EXPECT_EQ(stamp(clock.localTime()), "2084-12-01 11:59:59");
    EXPECT_EQ(clock.monotonicMs(), 5000);

    clock.advance(1000);
    EXPECT_EQ(stamp(clock.localTime()), "2084-12-01 12:00:00");
    EXPECT_EQ(clock.monotonicMs(), 6000);
}

TEST(SystemClock, GivesAPlausibleReading) {
    SystemClock clock;
    const auto first = clock.monotonicMs();
    // Equal is allowed, as both readings may fall in the same millisecond.
    EXPECT_GE(clock.monotonicMs(), first);

    const LocalTime now = clock.localTime();
    EXPECT_GE(now.year, 2000);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12) << stamp(now);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31) << stamp(now);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23) << stamp(now);
}

}  // namespace
}  // namespace platform
