#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "platform/Clock.h"
#include "render/FrameClock.h"

namespace lumivale {
namespace {

// Moves for `ticks` ticks, changing monitor 1 at each.
class Mover final : public TAnimation {
  public:
    explicit Mover(int ticks) : left_(ticks) {}
    bool Tick(TFrameClock& clock, std::uint32_t now) override {
        seen.push_back(now);
        clock.Invalidate(1);
        clock.Invalidate(1);  // twice in a tick: shown once
        return --left_ > 0;
    }
    std::vector<std::uint32_t> seen;

  private:
    int left_;
};

TEST(FrameClock, TicksWhileSomethingMovesAndShowsEachChangedMonitorOncePerTick) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::uint32_t now = 5000;
    const ScopedClock clock([&] { return now; });
    std::vector<int> shown;
    TFrameClock frames([&](int monitor) { shown.push_back(monitor); });
    Mover mover(3);
    frames.Add(mover);
    EXPECT_FALSE(frames.Ticking());  // nothing asked it to tick
    frames.Wake();
    EXPECT_TRUE(frames.Ticking());
    for (int i = 0; i < 3; ++i, now += 16) frames.Tick();
    EXPECT_EQ(mover.seen, (std::vector<std::uint32_t>{5000, 5016, 5032}));
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(frames.Ticking());  // nothing moves any more

    // A change outside a tick is shown at once; a removed animation is not ticked.
    frames.Invalidate(0);
    EXPECT_EQ(shown.back(), 0);
    frames.Remove(mover);
    frames.Tick();
    EXPECT_EQ(mover.seen.size(), 3u);
}

TEST(RefreshPacing, OneTickPerRefreshOnTheBoundariesWhetherTicksComeEarlyOrLate) {
    TRefreshPacing pacing(60);
    EXPECT_NEAR(pacing.PeriodMs(), 16.667, 0.001);
    pacing.Start(1000);
    const double p = pacing.PeriodMs();
    EXPECT_DOUBLE_EQ(pacing.NextTick(1000), 1000 + p);
    // A timer of whole milliseconds fires a little early or late: the tick still belongs to
    // the boundary it aimed at, and the next one is a period later.
    EXPECT_DOUBLE_EQ(pacing.NextTick(1000 + p - 0.9), 1000 + 2 * p);
    EXPECT_DOUBLE_EQ(pacing.NextTick(1000 + p + 3), 1000 + 2 * p);
    // Late by more than a period: the next boundary after it, none in the past.
    EXPECT_DOUBLE_EQ(pacing.NextTick(1000 + 2.5 * p), 1000 + 3 * p);
    // A rate the display cannot have counts as 60 Hz; 144 Hz is kept.
    EXPECT_NEAR(TRefreshPacing(0).PeriodMs(), 16.667, 0.001);
    EXPECT_NEAR(TRefreshPacing(144).PeriodMs(), 6.944, 0.001);
}

TEST(FrameClock, TellsWhetherAMonitorsFrameOrOnlyItsOverlaysChanged) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::vector<std::pair<int, bool>> shown;
    TFrameClock* self = nullptr;
    TFrameClock frames([&](int monitor) {
        shown.push_back({monitor, self->FrameChanged(monitor)});
    });
    self = &frames;
    frames.InvalidateOverlays(2);
    frames.Invalidate(3);
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{2, false}, {3, true}}));
    EXPECT_FALSE(frames.FrameChanged(3));  // only while it is shown
}

}  // namespace
}  // namespace lumivale
