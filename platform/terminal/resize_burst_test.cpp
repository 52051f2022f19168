/*
 * Checks the burst timing on simulated milliseconds, so no real clock or terminal is involved. One
 * test replays lists of resize times through a polling loop and compares the draw times; the other
 * calls the class directly to check its waits and the immediate redraw.
 */
#include "platform/terminal/resize_burst.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

// Resizes at the given milliseconds; a loop that looks every millisecond draws
// what is due. The times at which it drew come out.
std::vector<std::int64_t> drawTimes(const std::vector<std::int64_t>& resizes) {
    ResizeBurst burst;
    std::vector<std::int64_t> drawn;
    std::size_t next = 0;
    // Times must be ascending and early enough to settle before 3000: one that is passed over
    // blocks those after it.
    for (std::int64_t now = 0; now < 3000; ++now) {
        // Equal times all go in before due() is asked, so {7, 7} draws once, at 7.
        while (next < resizes.size() && resizes[next] == now)
            burst.resized(resizes[next++]);
        if (burst.due(now)) {
            drawn.push_back(now);
            burst.taken();
        }
    }
    EXPECT_FALSE(burst.pending());
    return drawn;
}

std::vector<std::int64_t> everyMs(std::int64_t from, std::int64_t count, std::int64_t step = 1) {
    std::vector<std::int64_t> times;
    for (std::int64_t i = 0; i < count; ++i)
        times.push_back(from + i * step);
    return times;
}

TEST(ResizeBurst, FirstDrawnAtOnceTheRestOnceTheBurstHasSettled) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> resizes;
        std::vector<std::int64_t> drawn;
    };
    // In the fourth case the last resize comes at 1099 and is drawn 10 ms later.
    const Case cases[] = {
        {"OneResize", {5}, {5}},
        {"ResizesFarApart", {0, 50, 100}, {0, 50, 100}},
        {"TwoInOneMillisecond", {7, 7}, {7}},
        {"AThousandInASecond", everyMs(100, 1000), {100, 1109}},
        {"ABurstEveryFiveMilliseconds", everyMs(0, 100, 5), {0, 505}},
        {"AnotherBurstAfterTheFirstSettled", {0, 3, 6, 40, 42}, {0, 16, 40, 52}},
        {"OneAfterTheFirstAlone", {0, 9}, {0, 19}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawTimes(c.resizes), c.drawn) << c.name;
    }
}

TEST(ResizeBurst, WaitsExactlyUntilDueAndAtOnceWhenAsked) {
    ResizeBurst burst;
    EXPECT_EQ(burst.waitMs(0), -1) << "nothing waits";
    burst.resized(0);
    EXPECT_EQ(burst.waitMs(0), 0);
    burst.taken();
    // Still inside the window that the resize at 0 opened until 10, so it is due at 4 + 10 = 14.
    burst.resized(4);
    EXPECT_EQ(burst.waitMs(4), 10);
    EXPECT_EQ(burst.waitMs(9), 5);
    EXPECT_FALSE(burst.due(13));
    EXPECT_TRUE(burst.due(14));

    burst.resizedAtOnce();  // back from a command in the middle of a burst
    EXPECT_TRUE(burst.due(5));
    EXPECT_EQ(burst.waitMs(5), 0);
}

}  // namespace
}  // namespace platform
