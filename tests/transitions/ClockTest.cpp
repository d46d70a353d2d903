/*
 * Runs WaitAtLeast on a fake clock whose sleep callback moves the counter, so no real time passes.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace lumivale {
namespace {

TEST(Clock, WaitAtLeastWaitsStrictlyLongerAndSurvivesAWrap) {
    // The second start lies 16 below the wrap, so the wait ends with the counter at 0.
    for (const std::uint32_t start : {1000u, 0xFFFFFFF0u}) {
        std::uint32_t now = start;
        int sleeps = 0;
        const ScopedClock clock([&] { return now; },
                                [&] {
                                    ++now;
                                    ++sleeps;
                                    return 0u;
                                });
        WaitAtLeast(15);
        EXPECT_EQ(static_cast<std::uint32_t>(now - start), 16u) << start;
        EXPECT_EQ(sleeps, 16);
    }
}

TEST(Clock, ABackwardJumpEndsTheWaitToo) {
    std::uint32_t now = 5000;
    const ScopedClock clock([&] { return now; },
                            [&] {
                                now -= 20;  // the counter was reset
                                return 0u;
                            });
    // One sleep is enough: 4980 minus 5000 wraps to a huge unsigned difference, far above 15.
    WaitAtLeast(15);
    EXPECT_EQ(now, 4980u);
}

}  // namespace
}  // namespace lumivale
