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

// A picture of varied pixels: alpha 255, or from `alphaMin` up, as `mode` draws it, with a
// transparent one-pixel margin when `margin` (a turning slide's image frame).
TBitmap32 Noise(std::int32_t w, std::int32_t h, std::uint32_t seed, std::uint32_t alphaMin,
                bool margin) {
    TBitmap32 b(w, h);
    std::uint32_t x = seed;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t i = 0; i < w; ++i) {
            x = x * 1664525u + 1013904223u;
            const std::uint32_t a = alphaMin + (x >> 24) % (256 - alphaMin);
            const bool edge = margin && (i == 0 || y == 0 || i == w - 1 || y == h - 1);
            b.SetPixel(i, y, TColor32(edge ? 0u : (a << 24) | ((x >> 4) & 0xFFFFFFu)));
        }
    return b;
}

TEST(PanZoom, AFrameComposedInPartsHasTheDrawnFramesPixelsAndWritesOnlyItsParts) {
    constexpr std::int32_t W = 700, H = 300;
    const TBitmap32 background = Noise(W, H, 7, 255, false);
    const TRect imageRect{180, 60, 480, 260};
    struct Picture {
        const char* Name;
        TPanZoomSettings Settings;
        std::uint32_t AlphaMin;
        TDrawMode Mode;
        std::uint8_t Master;
    };
    const Picture pictures[] = {
        {"still GIF, opaque", {}, 255, TDrawMode::Opaque, 255},
        {"still GIF, see-through", {}, 0, TDrawMode::Blend, 255},
        {"pan-zoom", {true, false, 10, false}, 255, TDrawMode::Opaque, 255},
        {"pan-zoom, see-through", {true, false, 10, false}, 0, TDrawMode::Blend, 255},
        {"rotate-zoom", {false, true, 10, false}, 255, TDrawMode::Opaque, 255},
        {"rotate-zoom, half faded", {false, true, 10, false}, 128, TDrawMode::Opaque, 128},
        {"pan and rotate", {true, true, 4, false}, 255, TDrawMode::Opaque, 255},
    };
    // The whole frame, single pixels, parts inside the picture, across its edges and across the
    // turned draw's 256-pixel tiles, thin rows and columns, and parts beyond the frame.
    const TRect parts[] = {{0, 0, W, H},       {0, 0, 1, 1},        {300, 120, 340, 150},
                           {170, 50, 200, 80}, {250, 40, 530, 47},  {255, 0, 258, H},
                           {-5, 290, 20, 310}, {0, 200, W, 201},    {470, 100, 720, 310},
                           {181, 61, 182, 62}, {479, 259, 481, 261}};
    constexpr std::uint32_t kUntouched = 0x12345678u;
    for (const Picture& p : pictures) {
        const bool turns = p.Settings.RotateZoom;
        TBitmap32 image = Noise(imageRect.Width() + (turns ? 2 : 0),
                                imageRect.Height() + (turns ? 2 : 0), 11, p.AlphaMin, turns);
        image.SetDrawMode(p.Mode);
        image.SetMasterAlpha(p.Master);
        for (const std::uint32_t seed : {1u, 2u}) {
            TRandom random;
            random.Seed(seed);
            TPanZoomMotion motion;
            motion.Start(imageRect, H, p.Settings, random, 0);
            for (const std::uint32_t at : {0u, 1700u, 6400u, 9000u}) {
                motion.Update(at, 10000);
                TBitmap32 drawn;
                DrawPanZoomFrame(drawn, background, image, imageRect, motion, p.Settings);
                for (const TRect& part : parts) {
                    SCOPED_TRACE(testing::Message() << p.Name << ", seed " << seed << " at " << at
                                                    << " ms, part " << part.Left << "," << part.Top
                                                    << " " << part.Right << "," << part.Bottom);
                    TBitmap32 dest(W, H);
                    dest.Clear(TColor32(kUntouched));
                    ComposePanZoomFrame(dest, part, background, image, imageRect, motion,
                                        p.Settings);
                    int wrong = 0;
                    for (std::int32_t y = 0; y < H; ++y)
                        for (std::int32_t x = 0; x < W; ++x) {
                            const std::uint32_t expected =
                                part.Contains({x, y}) ? drawn.Pixel(x, y).Argb : kUntouched;
                            if (dest.Pixel(x, y).Argb != expected && wrong++ < 3)
                                ADD_FAILURE()
                                    << "pixel " << x << "," << y << ": " << std::hex
                                    << dest.Pixel(x, y).Argb << " instead of " << expected;
                        }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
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
