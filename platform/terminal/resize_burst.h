#pragma once
// When a resize is drawn. A window dragged to a new size sends a burst of
// resizes, a thousand in a second; drawing each would cost a frame a
// millisecond that nobody sees. The first resize of a burst is drawn at once,
// the rest wait until the burst has settled (no resize for about a frame's
// time) and are drawn once, at the size the terminal has by then.

#include <cstdint>
#include <limits>

namespace platform {

class ResizeBurst {
  public:
    static constexpr std::int64_t SettleMs = 10;

    // A resize came at nowMs.
    void resized(std::int64_t nowMs) {
        if (!pending_)
            dueMs_ = nowMs < settledAtMs_ ? nowMs + SettleMs : nowMs;
        else if (dueMs_ > nowMs)
            dueMs_ = nowMs + SettleMs;  // waits for the burst's end
        pending_ = true;
        settledAtMs_ = nowMs + SettleMs;
    }
    // A resize to be drawn at once whatever came before: the terminal is back
    // from a command or a stop and must be drawn whole.
    void resizedAtOnce() {
        pending_ = true;
        dueMs_ = std::numeric_limits<std::int64_t>::min();
    }
    bool pending() const { return pending_; }
    bool due(std::int64_t nowMs) const { return pending_ && nowMs >= dueMs_; }
    // How long until the waiting resize is due: 0 when it is, -1 when none waits.
    std::int64_t waitMs(std::int64_t nowMs) const {
        if (!pending_) return -1;
        return dueMs_ > nowMs ? dueMs_ - nowMs : 0;
    }
    // The resize has been drawn.
    void taken() { pending_ = false; }

  private:
    bool pending_ = false;
    std::int64_t dueMs_ = 0;
    std::int64_t settledAtMs_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace platform
