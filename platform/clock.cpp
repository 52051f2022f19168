#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

using Milliseconds = std::chrono::milliseconds;
using LocalMs = std::chrono::time_point<std::chrono::local_t, Milliseconds>;

// The fake clock counts calendar time without a time zone, so a day is always
// 24 hours long and every date converts back to itself.
std::int64_t toLocalMs(const LocalTime& t) {
    using namespace std::chrono;
    const local_days midnight{year{t.year} / month{static_cast<unsigned>(t.month)} /
                              day{static_cast<unsigned>(t.day)}};
    const auto moment = midnight + hours{t.hour} + minutes{t.minute} + seconds{t.second};
    return time_point_cast<Milliseconds>(moment).time_since_epoch().count();
}

LocalTime fromLocalMs(std::int64_t ms) {
    using namespace std::chrono;
    const LocalMs moment{Milliseconds{ms}};
    // Rounding down, not toward zero, keeps the time of day positive before 1970: -1 ms gives
    // 1969-12-31 23:59:59.
    const auto midnight = floor<days>(moment);
    const year_month_day date{midnight};
    const hh_mm_ss clockTime{floor<seconds>(moment - midnight)};
    return LocalTime{static_cast<int>(date.year()),
                     static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())),
                     static_cast<int>(clockTime.hours().count()),
                     static_cast<int>(clockTime.minutes().count()),
                     static_cast<int>(clockTime.seconds().count())};
}

}  // namespace

void SystemClock::prepare() {
    tzset();
}

std::int64_t SystemClock::monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The division drops a started millisecond: 2 s and 1,999,999 ns give 2001.
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

LocalTime SystemClock::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

FakeClock::FakeClock(LocalTime start) {
    setLocalTime(start);
}

LocalTime FakeClock::localTime() {
    return fromLocalMs(epochOffsetMs_ + ms_);
}

void FakeClock::setLocalTime(LocalTime t) {
    // Taking ms_ off here cancels it in localTime(), which then reads t until the next advance().
    epochOffsetMs_ = toLocalMs(t) - ms_;
}

}  // namespace platform
