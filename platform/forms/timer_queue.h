#pragma once
// When each ticking timer of a form is next due, on the monotonic clock in
// milliseconds, and which one is due now. A timer ticks once an interval. After
// a stop longer than its interval (a command that ran, a terminal that was
// suspended) it ticks once, not once for each interval it missed, and keeps its
// rhythm from then on. A timer whose tick is being handled does not tick again
// until it is finished, so a handler that waits in a modal box is never
// re-entered by its own timer.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

class TimerQueue {
  public:
    // A timer, known by its name, first due an interval after now.
    void add(std::string_view timer, int intervalMs, std::int64_t now);

    // When the next timer that is not busy falls due; nullopt when none waits.
    std::optional<std::int64_t> nextDue() const;

    // The first timer, in the order added, that is due at now and not busy, its
    // tick taken: it is busy until finished(), and due again an interval later,
    // or an interval after now when it has fallen further behind than that.
    // nullopt when none is due.
    std::optional<std::string_view> takeDue(std::int64_t now);
    void finished(std::string_view timer);

  private:
    struct Timer {
        std::string_view name;
        int interval = 0;
        std::int64_t due = 0;
        bool busy = false;
    };
    std::vector<Timer> timers_;
};

}  // namespace platform
