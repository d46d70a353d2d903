/*
 * Checks which item TSlideScheduler picks next and how long SlideInterval gives it. The scheduler
 * keeps its position between calls, so each test builds new ones and either begins with
 * ChooseFirst or sets the fields directly to start from a known state. Order 0 runs in sequence, 1
 * draws at random and 2 follows a stored permutation.
 */
#include <gtest/gtest.h>

#include "slideshow/Scheduler.h"

namespace lumivale {
namespace {

// Each choice continues from the counter the last one left in s, so the result depends on the
// calls made before.
std::vector<int> Picks(TSlideScheduler& s, int count, int n, int order, bool first,
                       TRandom& random) {
    std::vector<int> picks;
    for (int i = 0; i < count; ++i) {
        s.ChooseNextCounter(n, order, first, random);
        picks.push_back(s.ItemCounter);
    }
    return picks;
}

TEST(Scheduler, SequentialOrderAndAFixedFirstItem) {
    TRandom random;
    TSlideScheduler s;
    s.ChooseFirst(3, 0, false, random);
    EXPECT_EQ(s.ItemCounter, 0);
    EXPECT_EQ(Picks(s, 4, 3, 0, false, random), (std::vector<int>{1, 2, 0, 1}));

    TSlideScheduler f;
    f.ChooseFirst(3, 0, true, random);
    EXPECT_EQ(f.ItemCounter, 0);
    // The fixed item is shown once: after 2 the count wraps to 1, where the run above wraps to 0.
    EXPECT_EQ(Picks(f, 4, 3, 0, true, random), (std::vector<int>{1, 2, 1, 2}));
}

TEST(Scheduler, BackStepsToThePreviousItem) {
    TRandom random;
    TSlideScheduler s;
    s.ItemCounter = 0;
    s.BackRequested = true;
    // A step back from 0 wraps to the last item, 2, and uses up the request.
    s.ChooseNextCounter(3, 0, false, random);
    EXPECT_EQ(s.ItemCounter, 2);
    EXPECT_FALSE(s.BackRequested);
    EXPECT_EQ(s.PreviousCounter, 0);
}

TEST(Scheduler, RandomOrderNeverRepeatsAnItemAtOnce) {
    TRandom random;
    random.Seed(7);
    for (int n : {2, 3, 10}) {
        TSlideScheduler s;
        s.ChooseFirst(n, 1, false, random);
        int last = s.ItemCounter;
        for (int i = 0; i < 500; ++i) {
            s.ChooseNextCounter(n, 1, false, random);
            ASSERT_NE(s.ItemCounter, last) << n;
            ASSERT_GE(s.ItemCounter, 0);
            ASSERT_LT(s.ItemCounter, n);
            last = s.ItemCounter;
        }
    }
    // Two items with a fixed first item: 0, then 1 at every later change.
    TSlideScheduler f;
    f.ChooseFirst(2, 1, true, random);
    EXPECT_EQ(Picks(f, 5, 2, 1, true, random), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(Scheduler, ShuffleCyclesOneFixedPermutation) {
    TRandom random;
    TSlideScheduler s;
    s.ItemOrder = {2, 0, 3, 1};
    // An item's successor is the entry after it in ItemOrder: 1 stands last, so 2 follows, then 0,
    // 3 and 1 again.
    EXPECT_EQ(Picks(s, 6, 4, 2, false, random), (std::vector<int>{1, 2, 0, 3, 1, 2}));
}

TEST(Scheduler, OneItemIsShownAgainWithoutAnEffect) {
    TRandom random;
    TSlideScheduler s;
    EXPECT_TRUE(s.ChooseFirst(1, 0, false, random));
    EXPECT_TRUE(s.ChooseNextCounter(1, 0, false, random));
    EXPECT_EQ(s.ItemCounter, 0);
    TSlideScheduler empty;
    empty.ChooseFirst(0, 0, false, random);
    EXPECT_EQ(empty.ItemCounter, -1);
    TSlideScheduler three;
    EXPECT_FALSE(three.ChooseFirst(3, 2, false, random));
    // A fixed first item keeps its effect: only the choice after it empties the selection.
    TSlideScheduler fixed;
    EXPECT_FALSE(fixed.ChooseFirst(1, 0, true, random));
    EXPECT_EQ(fixed.ItemCounter, 0);
    EXPECT_TRUE(fixed.ChooseNextCounter(1, 0, true, random));
}

TEST(Scheduler, IntervalsUseTheItemsDurationWithinBounds) {
    TImgData item;
    item.Duration = 30;
    EXPECT_EQ(SlideInterval(10, &item), 30000);
    item.Duration = -1;
    EXPECT_EQ(SlideInterval(10, &item), 10000);
    EXPECT_EQ(SlideInterval(10, nullptr), 10000);
    EXPECT_EQ(SlideInterval(0, nullptr), 1);
    EXPECT_EQ(SlideInterval(-5, nullptr), 1);
    // 2147483647 seconds times 1000 does not fit in 32 bits, so the interval stops at the largest
    // int.
    item.Duration = 0x7FFFFFFF;
    EXPECT_EQ(SlideInterval(10, &item), 0x7FFFFFFF);
}

}  // namespace
}  // namespace lumivale
