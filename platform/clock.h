#pragma once
// Time is injected: the real program reads the system clock, tests a fake one
// that they advance by hand.

#include <cstdint>

#include "platform/text/number_date_text.h"

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale, for timers.
    virtual std::int64_t monotonicMs() = 0;
    // The local date and time, for the clock caption.
    virtual LocalTime localTime() = 0;
};

// The time zone is read once, when the clock is made: a tick then reads no
// file (the C library reads the zone's file on its first look-up only).
class SystemClock final : public Clock {
  public:
    SystemClock();
    std::int64_t monotonicMs() override;
    LocalTime localTime() override;
};

// Starts at the given local time; advance() moves both scales together.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(LocalTime start = {2026, 12, 20, 9, 30, 0});
    std::int64_t monotonicMs() override { return ms_; }
    LocalTime localTime() override;
    void advance(std::int64_t ms) { ms_ += ms; }
    void setLocalTime(LocalTime t);

  private:
    std::int64_t ms_ = 0;
    std::int64_t epochOffsetMs_ = 0;  // local time at ms_ == 0, in ms since 1970 (UTC-like)
};

}  // namespace platform
