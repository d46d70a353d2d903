/*
 * Checks the pixel arithmetic of a slide: where a picture is placed in each mode, the colours and
 * steps of the background gradients, and the white border and transparent margin around a picture.
 * The placement tests pass their random source in as a function. Scripted supplies known numbers
 * and records the ranges asked for, so rectangles can be compared exactly, while a seeded TRandom
 * checks that many draws stay within their limits. The gradient and frame tests paint small
 * bitmaps and probe the pixels on both sides of each boundary.
 */
#include <gtest/gtest.h>

#include <deque>

#include "slideshow/Gradient.h"
#include "slideshow/ImageFrame.h"
#include "slideshow/Placement.h"

namespace lumivale {
namespace {

// Hands out scripted numbers and records what they were drawn from.
struct Scripted {
    // Taken from the front; once the queue is empty, further draws yield 0.
    std::deque<std::int32_t> Values;
    // The argument of each draw in order, which shows both the ranges and how many draws were
    // made.
    std::vector<std::int32_t> Asked;
    // The returned function keeps a pointer to this object, so the Scripted must stay alive and in
    // place while the function is in use.
    TRandomInt Fn() {
        return [this](std::int32_t n) {
            Asked.push_back(n);
            const std::int32_t v = Values.empty() ? 0 : Values.front();
            if (!Values.empty()) Values.pop_front();
            return v;
        };
    }
};

// W and H are the slide's size, w and h the picture's. Random is the script for the draws, and
// Asked the ranges the placement must request, in that order.
struct PlaceCase {
    std::int32_t W, H, w, h, Mode;
    std::deque<std::int32_t> Random;
    TRect Expected;
    std::vector<std::int32_t> Asked;
};

TEST(Placement, EveryModeByTheIntegerRules) {
    // Fit takes 800 x 600 to 1440 x 1080, leaving (1920 - 1440) / 2 = 240 at the left. Centring an
    // oversized picture truncates towards zero: (1920 - 2001) / 2 = -40, not -41. A random mode
    // asks for the difference in size, 1920 - 800 = 1120, but for one more when the picture is the
    // larger, 2001 - 1920 + 1 = 82 less one for the exclusive end, that is 81.
    const PlaceCase cases[] = {
        {1920, 1080, 800, 600, smFit, {}, {240, 0, 1680, 1080}, {}},
        {1920, 1080, 800, 600, smFill, {}, {0, -180, 1920, 1260}, {}},
        {1920, 1080, 800, 600, smStretch, {}, {0, 0, 1920, 1080}, {}},
        {1920, 1080, 1000, 100, smFit, {}, {0, 444, 1920, 636}, {}},  // 192 / 2 = 96
        {1920, 1080, 1000, 100, smFill, {}, {-4440, 0, 6360, 1080}, {}},
        {1920, 1080, 800, 600, smCenter, {}, {560, 240, 1360, 840}, {}},
        {1920, 1080, 2001, 1101, smCenter, {}, {-40, -10, 1961, 1091}, {}},
        {1920, 1080, 800, 600, smFitBigCenter, {}, {560, 240, 1360, 840}, {}},
        {1920, 1080, 3000, 1000, smFitBigCenter, {}, {0, 220, 1920, 860}, {}},
        {1920, 1080, 800, 600, smRandom, {7, 9}, {7, 9, 807, 609}, {1120, 480}},
        {1920, 1080, 2001, 1101, smRandom, {80, 20}, {-80, -20, 1921, 1081}, {81, 21}},
        {1920, 1080, 1920, 1080, smRandom, {}, {0, 0, 1920, 1080}, {0, 0}},
        {1920, 1080, 800, 600, smFitBigRandom, {5, 6}, {5, 6, 805, 606}, {1120, 480}},
        // Too big: fitted (1920 x 640 at top 220), then moved within the free margin.
        {1920, 1080, 3000, 1000, smFitBigRandom, {300}, {0, 300, 1920, 940}, {440}},
        {1920, 1080, 800, 600, 9, {100}, {100, 0, 1540, 1080}, {480}},
    };
    for (const auto& c : cases) {
        Scripted r{c.Random, {}};
        EXPECT_EQ(ComputePlacement(c.W, c.H, c.w, c.h, c.Mode, false, r.Fn()), c.Expected)
            << "mode " << c.Mode << " " << c.w << "x" << c.h;
        // An empty list matters too: modes without chance must not draw at all, or they would
        // shift the numbers later callers get.
        EXPECT_EQ(r.Asked, c.Asked) << "mode " << c.Mode;
    }
    Scripted none;
    // The flag overrides the mode: with smFit the picture would start at 240, yet it covers the
    // whole slide.
    EXPECT_EQ(ComputePlacement(1920, 1080, 800, 600, smFit, true, none.Fn()),
              (TRect{0, 0, 1920, 1080}));
    // A picture without width has no aspect ratio to fit by and yields an empty rectangle.
    EXPECT_TRUE(ComputePlacement(1920, 1080, 0, 600, smFit, false, none.Fn()).IsEmpty());
}

TEST(Placement, SeededRandomModesStayInsideTheirRanges) {
    TRandom seeded;
    // A fixed seed makes a failure repeatable.
    seeded.Seed(42);
    const TRandomInt random = RandomIntOf(seeded);
    for (int i = 0; i < 200; ++i) {
        const TRect small = ComputePlacement(1920, 1080, 800, 600, smRandom, false, random);
        ASSERT_GE(small.Left, 0);
        ASSERT_LE(small.Right, 1920);
        ASSERT_LE(small.Bottom, 1080);
        const TRect large = ComputePlacement(1920, 1080, 2000, 1100, smRandom, false, random);
        // The picture is 80 wider than the slide and the range's end is exclusive, so the furthest
        // shift is -79.
        ASSERT_GT(large.Left, -80);
        ASSERT_LE(large.Left, 0);
        const TRect fitted =
            ComputePlacement(1920, 1080, 3000, 1000, smFitBigRandom, false, random);
        // Fitted to the width, 1000 * 1920 / 3000 = 640 rows, which leaves the top free to move
        // between 0 and 440.
        ASSERT_EQ(fitted.Height(), 640);
        ASSERT_GE(fitted.Top, 0);
        ASSERT_LE(fitted.Bottom, 1080);
    }
}

TEST(Placement, PlaceImageBlendsThePictureWithItsAlpha) {
    TBitmap32 slide(40, 30);
    slide.Clear(TColor32(0xFF0000FFu));
    TBitmap32 image(20, 15);
    image.Clear(TColor32(0xFFFF0000u));
    // The band is red with alpha 0, so a copy that ignored alpha would show red. Doubled in size
    // it covers slide rows 0 to 9, and the probes at rows 2 and 25 lie well away from its edge.
    image.FillRect({0, 0, 20, 5}, TColor32(0x00FF0000u));  // transparent top band
    Scripted none;
    const TRect r = PlaceImage(image, slide, smFit, false, none.Fn());
    EXPECT_EQ(r, (TRect{0, 0, 40, 30}));
    EXPECT_EQ(slide.Pixel(20, 2), TColor32(0xFF0000FFu));
    EXPECT_EQ(slide.Pixel(20, 25), TColor32(0xFFFF0000u));
}

TEST(Gradient, StepColoursRoundHalvesAwayFromZero) {
    const TColor32 black = clBlack32;
    const TColor32 white = clWhite32;
    EXPECT_EQ(GradientStepColor(black, white, 0, 255), black);
    EXPECT_EQ(GradientStepColor(black, white, 255, 255), white);
    // 1 * 255 / 2 = 127.5 -> 128; downwards -127.5 -> -128.
    EXPECT_EQ(GradientStepColor(black, white, 1, 2).R(), 128);
    EXPECT_EQ(GradientStepColor(white, black, 1, 2).R(), 127);
    // Red runs from 10 to 13, so the halfway step adds 1.5, rounded to 2.
    EXPECT_EQ(GradientStepColor(TColor32(0xFF0A0000u), TColor32(0xFF0D0000u), 1, 2).R(), 12);
    // A zero step count (one pixel high) gives colour 1 instead of a division by zero.
    EXPECT_EQ(GradientStepColor(TColor32(0xFF123456u), white, 0, 0), TColor32(0xFF123456u));
    EXPECT_EQ(PainterStyle(2), 0);
    EXPECT_EQ(PainterStyle(1), 1);
    EXPECT_EQ(PainterStyle(8), 12);
}

TEST(Gradient, StylesPaintTheirSteps) {
    const TColor32 c1(0xFF000000u), c2(0xFFFFFFFFu);
    TBitmap32 b(256, 4);
    // 256 columns for steps 0 to 255, so column x shows exactly step x.
    PaintGradient(b, 0, c1, b.BoundsRect(), c2);  // one column per step
    for (std::int32_t x = 0; x < 256; ++x)
        ASSERT_EQ(b.Pixel(x, 3), GradientStepColor(c1, c2, x, 255));
    TBitmap32 rows(4, 30);
    PaintGradient(rows, 4, c1, rows.BoundsRect(), c2);  // mirrored: c1 at both edges
    EXPECT_EQ(rows.Pixel(0, 0), c1);
    EXPECT_EQ(rows.Pixel(0, 29), c1);
    EXPECT_EQ(rows.Pixel(0, 15), c2);
    EXPECT_EQ(rows.Pixel(0, 14), c2);
    // Each half has 15 rows, and row 1 is step 1 of 15, a grey of 17. Step 14 would be 238, but
    // both middle rows must reach the full second colour.
    EXPECT_EQ(rows.Pixel(0, 1), GradientStepColor(c1, c2, 1, 15));
    TBitmap32 line(40, 1);  // one pixel high: colour 1 everywhere, no division by zero
    PaintGradient(line, 4, TColor32(0xFF336699u), line.BoundsRect(), c2);
    EXPECT_EQ(line.Pixel(39, 0), TColor32(0xFF336699u));
    // Style 3 on 1920 x 1080: step k covers from trunc(k * 1920 / 2 / 255) inwards.
    TBitmap32 big(1920, 1080);
    PaintGradient(big, 3, c1, big.BoundsRect(), c2);
    EXPECT_EQ(big.Pixel(0, 0), c1);
    // The probes sit halfway along one side, so the nearer edge decides the step: step 1 begins at
    // column 3 but already at row 2.
    EXPECT_EQ(big.Pixel(2, 540), GradientStepColor(c1, c2, 0, 255));
    EXPECT_EQ(big.Pixel(3, 540), GradientStepColor(c1, c2, 1, 255));  // 1920/2/255 = 3.76
    EXPECT_EQ(big.Pixel(7, 540), GradientStepColor(c1, c2, 2, 255));  // 7.53
    EXPECT_EQ(big.Pixel(540, 1), GradientStepColor(c1, c2, 0, 255));  // 1080/2/255 = 2.12
    EXPECT_EQ(big.Pixel(540, 2), GradientStepColor(c1, c2, 1, 255));
}

TEST(ImageFrame, BorderOutlinesAndFrameSizes) {
    TBitmap32 slide(100, 80);
    DrawWhiteBorder(slide, {30, 30, 50, 50});
    EXPECT_EQ(slide.Pixel(29, 29), clWhite32);  // outline 1
    EXPECT_EQ(slide.Pixel(10, 10), clWhite32);  // outline 20
    EXPECT_EQ(slide.Pixel(69, 69), clWhite32);  // right and bottom exclusive: 50 + 20 - 1
    EXPECT_EQ(slide.Pixel(70, 70), clTransparent32);
    EXPECT_EQ(slide.Pixel(9, 9), clTransparent32);
    // The border lies around the rectangle and leaves its inside untouched.
    EXPECT_EQ(slide.Pixel(40, 40), clTransparent32);

    TBitmap32 image(10, 8);
    image.Clear(TColor32(0xFF00FF00u));
    struct Case {
        bool Border, Rotate;
        TPoint Size;
        TRect Rect;
    } const cases[] = {
        {false, false, {20, 16}, {5, 5, 25, 21}},
        {true, false, {60, 56}, {-15, -15, 45, 41}},
        {false, true, {22, 18}, {5, 5, 25, 21}},
        {true, true, {62, 58}, {-15, -15, 45, 41}},
    };
    for (const auto& c : cases) {
        // BuildImageFrame changes the rectangle it is given, so each case needs a fresh one. A
        // border widens it by 20 on every side; the one-pixel margin for rotation enlarges the
        // bitmap but not the rectangle.
        TRect r{5, 5, 25, 21};
        TBitmap32 frame;
        BuildImageFrame(image, r, c.Border, c.Rotate, frame);
        EXPECT_EQ((TPoint{frame.Width(), frame.Height()}), c.Size) << c.Border << c.Rotate;
        EXPECT_EQ(r, c.Rect);
        EXPECT_EQ(frame.DrawMode(), TDrawMode::Blend);
        const std::int32_t margin = c.Rotate ? 1 : 0;
        // The corner belongs to the outermost layer: margin, then border, then picture.
        EXPECT_EQ(frame.Pixel(0, 0), c.Rotate   ? clTransparent32
                                     : c.Border ? clWhite32
                                                : TColor32(0xFF00FF00u));
        if (c.Border) {
            // The border's last column and the picture's first, both moved right by the margin.
            EXPECT_EQ(frame.Pixel(margin + 19, frame.Height() / 2), clWhite32);
            EXPECT_EQ(frame.Pixel(margin + 20, frame.Height() / 2), TColor32(0xFF00FF00u));
        }
    }
}

}  // namespace
}  // namespace lumivale
