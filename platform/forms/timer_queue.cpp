/*
 * Keeps timers in the order added and scans them one by one. takeDue() marks a timer busy, which
 * hides it from both scans until finished() clears the mark.
 */
#include "platform/forms/timer_queue.h"

#include <algorithm>

namespace platform {

void TimerQueue::add(std::string_view timer, int intervalMs, std::int64_t now) {
    // Only a view of the name is kept, so its characters must outlive the queue.
    timers_.push_back({timer, intervalMs, now + intervalMs, false});
}

std::optional<std::int64_t> TimerQueue::nextDue() const {
    std::optional<std::int64_t> next;
    for (const Timer& t : timers_)
        if (!t.busy) next = std::min(next.value_or(t.due), t.due);
    return next;
}

std::optional<std::string_view> TimerQueue::takeDue(std::int64_t now) {
    for (Timer& t : timers_) {
        if (t.busy || t.due > now) continue;
        // Stepping from the old due time keeps a late tick on its rhythm: due at 1000, interval
        // 1000, taken at 1300, next due at 2000.
        t.due += t.interval;
        // After a long stop, tick once and keep the rhythm from now.
        if (t.due <= now) t.due = now + t.interval;
        t.busy = true;
        return t.name;
    }
    return std::nullopt;
}

void TimerQueue::finished(std::string_view timer) {
    for (Timer& t : timers_)
        if (t.name == timer) t.busy = false;
}

}  // namespace platform
