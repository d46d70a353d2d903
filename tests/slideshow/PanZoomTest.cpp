#include <gtest/gtest.h>

#include "platform/Random.h"
#include "slideshow/GifPlayback.h"
#include "slideshow/PanZoom.h"
#include "slideshow/PanZoomFrame.h"

namespace lumivale {
namespace {

TEST(PanZoom, GrowthFromTheStrengthWithAStrengthOutsideOneToTenClamped) {
    TRandom random;
    EXPECT_EQ(ZoomGrowth(800, 1, false, random), 112);  // 800 div 10 + 800 div 25
    EXPECT_EQ(ZoomGrowth(800, 10, false, random), 800 + 400);
    EXPECT_EQ(ZoomGrowth(800, 0, false, random), 112);    // would divide by zero
    EXPECT_EQ(ZoomGrowth(800, 11, false, random), 1200);  // would make a divisor zero
    for (int i = 0; i < 50; ++i) {
        const std::int32_t h = ZoomGrowth(800, 1, true, random);
        EXPECT_GE(h, 32);
        EXPECT_LT(h, 112);
    }
}

TEST(PanZoom, EasingStartsSlowRunsEvenlyAndArrivesAtIntervalLessOneSecond) {
    const struct {
        std::int64_t elapsed;
        std::int32_t interval, eased;
    } cases[] = {
        {0, 5000, 0},       {500, 5000, 125},   {1000, 5000, 500}, {2500, 5000, 2000},
        {4500, 5000, 3875}, {5000, 5000, 4000}, {1000, 1000, 0},   {400, 1000, 0},
        {7000, 5000, 4000},                  // a late timer: the picture stays where it arrived
        {-5, 5000, 0},      {3000, 500, 0},  // an interval below a second does not move
    };
    for (const auto& c : cases)
        EXPECT_EQ(EasedTime(c.elapsed, c.interval), c.eased) << c.elapsed << " of " << c.interval;
}

TEST(PanZoom, TheMotionSpansTheSlideAndStaysStillWithoutEffects) {
    TRandom random;
    TPanZoomMotion m;
    m.Start({100, 50, 900, 650}, 1080, {}, random, 1000);
    EXPECT_FALSE(m.Moves());
    EXPECT_TRUE(m.Update(5000, 5000));

    // Rotate-and-zoom alone grows evenly about the centre: h = 112, r = round(112/800*600) = 84.
    m.Start({100, 50, 900, 650}, 1080, {false, true, 1, false}, random, 1000);
    EXPECT_EQ(m.EndRect, (TRect{44, 8, 956, 692}));
    EXPECT_GE(m.TotalRotation, -5);
    EXPECT_LE(m.TotalRotation, 5);
    EXPECT_FALSE(m.Update(1000 + 5000, 5000));  // when a 5 s slide's timer fires: 80 % there
    EXPECT_DOUBLE_EQ(m.CurrentRect.Left, 100 - 56 * 0.8);
    EXPECT_DOUBLE_EQ(m.CurrentAngle, 0.8 * m.TotalRotation);

    // A one-second slide stays at its start.
    m.Update(1000 + 900, 1000);
    EXPECT_EQ(m.CurrentRect, TFloatRect(m.StartRect));

    // Strength 10 on a wide picture over a long slide: the edge product needs 64 bits.
    m.Start({0, 0, 1920, 1080}, 1080, {false, true, 10, false}, random, 0);
    m.Update(3000000, 3600000);
    EXPECT_GT(m.CurrentRect.Right, 1920);
    EXPECT_LT(m.CurrentRect.Left, 0);
}

TEST(PanZoom, APictureAsHighAsTheSlideTurnsByItsComputedAngle) {
    TRandom random;
    TPanZoomMotion m;
    // 800 x 1080 filling the height, strength 1: h = 800 div 10 + 800 div 25 = 112, l = 56,
    // r = round(112 / 800 * 1080) = 151, t = 75: the end rectangle (504, -75, 1416, 1156).
    m.Start({560, 0, 1360, 1080}, 1080, {false, true, 1, false}, random, 0);
    EXPECT_EQ(m.EndRect, (TRect{504, -75, 1416, 1156}));
    // Half-diagonal d = sqrt(615.5^2 + 456^2) = 766.01, centre c = 540.5; T - T2 = 75 is not
    // above B2 - B = 76, so a = asin(540.5 / d) = 44.88 degrees; b = asin(615.5 / d) = 53.47
    // degrees; floor(a - b) = floor(-8.59) = -9, either way round.
    EXPECT_EQ(std::abs(m.TotalRotation), 9);
}

TEST(PanZoom, TheFinalFrameIsWhatTheMotionShowsAndStillPicturesAreDrawnInPlace) {
    TBitmap32 background(40, 30), image(10, 10), frame;
    background.Clear(TColor32(0xFF000080));
    image.Clear(TColor32(0xFFFF0000));
    TRandom random;
    TPanZoomMotion m;
    m.Start({5, 5, 15, 15}, 30, {}, random, 0);
    DrawPanZoomFrame(frame, background, image, {5, 5, 15, 15}, m, {});
    EXPECT_EQ(frame.Pixel(4, 4), TColor32(0xFF000080));
    EXPECT_EQ(frame.Pixel(5, 5), TColor32(0xFFFF0000));
    EXPECT_EQ(frame.Pixel(14, 14), TColor32(0xFFFF0000));
    EXPECT_EQ(frame.Pixel(15, 15), TColor32(0xFF000080));
}

TEST(GifPlayback, EachFrameStandsForItsDelayWithoutDriftAndResyncsWhenFarBehind) {
    TGifPlayback gif;
    gif.Start(1000, 100);
    EXPECT_FALSE(gif.Due(1099));
    ASSERT_TRUE(gif.Due(1107));
    EXPECT_EQ(gif.Show(1107, 50), 7u);  // a late tick...
    EXPECT_EQ(gif.FrameClock, 1100u);   // ... does not shift the frames after it
    EXPECT_FALSE(gif.Due(1149));
    EXPECT_TRUE(gif.Due(1150));
    EXPECT_EQ(gif.ChangesDue(1150, false), 2);
    EXPECT_EQ(gif.ChangesDue(1150, true), 1);  // the animation ended: nothing more is due
    // A minute of 60 Hz ticks with 70 ms frames: as many changes as the delays say.
    gif.Start(0, 70);
    for (std::uint32_t t = 0; t <= 60000; t += 16)
        if (gif.Due(t)) gif.Show(t, 70);
    EXPECT_EQ(gif.Shown, 60000 / 70);
    EXPECT_EQ(gif.ChangesDue(60000, false), 60000 / 70);
    // Five seconds without a tick: the frames go on from now, the missed ones are counted.
    gif.Start(0, 100);
    EXPECT_EQ(gif.Show(5100, 100), 5000u);
    EXPECT_EQ(gif.FrameClock, 5100u);
    EXPECT_EQ(gif.ChangesDue(5100, false), 1 + 50);
}

}  // namespace
}  // namespace lumivale
