// When timers fall due, and the catch-up rule: after a long stop a timer ticks
// once and keeps its rhythm from then, instead of ticking for every interval it
// missed.
#include "platform/forms/timer_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// One look at the queue: the timer taken at now ("" for none); then, with
// finish, the busy timer's handler is done; then the next due time.
struct Step {
    std::int64_t now;
    std::string takes;
    bool finish;
    std::optional<std::int64_t> nextDue;
};

void play(TimerQueue& queue, const std::vector<Step>& steps) {
    std::vector<std::string> busy;
    for (const Step& step : steps) {
        SCOPED_TRACE("at " + std::to_string(step.now));
        const std::optional<std::string_view> taken = queue.takeDue(step.now);
        EXPECT_EQ(std::string(taken.value_or("")), step.takes);
        if (taken) busy.emplace_back(*taken);
        if (step.finish) {
            for (const std::string& timer : busy)
                queue.finished(timer);
            busy.clear();
        }
        EXPECT_EQ(queue.nextDue(), step.nextDue);
    }
}

TEST(TimerQueue, TicksOnceAnIntervalAndCatchesUpOnceAfterALongStop) {
    struct Case {
        const char* name;
        std::vector<Step> steps;  // Timer_A, every 1000 ms from 0
    };
    const Case cases[] = {
        {"not due before its interval",
         {{999, "", true, 1000}, {1000, "Timer_A", true, 2000}, {1000, "", true, 2000}}},
        {"a late tick keeps the rhythm",
         {{1300, "Timer_A", true, 2000}, {2000, "Timer_A", true, 3000}}},
        {"after a stop of several intervals: one tick, then an interval after now",
         {{3500, "Timer_A", true, 4500}, {3500, "", true, 4500}, {4500, "Timer_A", true, 5500}}},
        {"exactly one interval behind counts as a long stop",
         {{2000, "Timer_A", true, 3000}, {2000, "", true, 3000}}},
        {"a busy timer neither ticks nor wakes the loop until it is finished",
         {{1000, "Timer_A", false, std::nullopt},
          {2500, "", true, 2000},
          {2500, "Timer_A", true, 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerQueue queue;
        queue.add("Timer_A", 1000, 0);
        play(queue, c.steps);
    }
}

TEST(TimerQueue, TimersDueTogetherTickInTheOrderAddedOnceEach) {
    TimerQueue queue;
    EXPECT_EQ(queue.nextDue(), std::nullopt);
    queue.add("Timer_Slow", 1000, 0);
    queue.add("Timer_Fast", 300, 100);
    play(queue, {{400, "Timer_Fast", true, 700},
                 {1000, "Timer_Slow", false, 700},
                 {1000, "Timer_Fast", false, std::nullopt},
                 {1000, "", true, 1300}});
}

}  // namespace
}  // namespace platform
