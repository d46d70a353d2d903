// The ellipses, triangles, random shapes and sweeps at known times.
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/ShapeLayouts.h"

namespace lumivale {
namespace {

using test::Pattern;
using test::SamePixels;

TShapeMask MaskOf(const std::vector<TTriangle>& triangles, std::int32_t w, std::int32_t h) {
    TShapeMask mask(w, h);
    for (const TTriangle& t : triangles) mask.AddTriangle(t.A, t.B, t.C);
    return mask;
}

TEST(Ellipses, GrowFromNothingToThePictureAndCloseTheirCorners) {
    struct Case {
        int m;
        double p;
        std::int64_t pixels;  // -1: some, but not all
    };
    constexpr std::int64_t all = 240 * 150;
    for (const Case c : {Case{1, 0, 0}, Case{1, 0.5, -1}, Case{1, 1, all}, Case{2, 0, 0},
                         Case{2, 0.5, -1}, Case{2, 1, all}, Case{3, 0.6, -1}, Case{3, 1, all},
                         Case{4, 1, all}, Case{5, 1, all}, Case{6, 0.3, -1}, Case{6, 1, all}}) {
        TShapeMask mask;
        EllipseMask(mask, 240, 150, c.m, c.p);
        if (c.pixels >= 0)
            EXPECT_EQ(mask.PixelCount(), c.pixels) << c.m << " at " << c.p;
        else
            EXPECT_TRUE(mask.PixelCount() > 0 && mask.PixelCount() < all) << c.m << " at " << c.p;
    }
    // Ellipse From Right closes its corners across at half the rate of Ellipse From Left.
    TShapeMask left, right;
    EllipseMask(left, 240, 150, 3, 0.95);
    EllipseMask(right, 240, 150, 4, 0.95);
    EXPECT_FALSE(right.Contains(0, 0));  // the far corners, on the left
    EXPECT_LT(right.PixelCount(), left.PixelCount());
}

TEST(Shapes, ClockAtThreeTenthsShowsTheTopTriangleAndPartOfTheRight) {
    const auto t = ShapeTriangles(800, 600, 7, 0.3);
    ASSERT_EQ(t.size(), 2u);
    const TShapeMask mask = MaskOf(t, 800, 600);
    EXPECT_TRUE(mask.Contains(400, 5));  // the top triangle, whole
    EXPECT_TRUE(mask.Contains(10, 2));
    EXPECT_TRUE(mask.Contains(790, 50));  // the right one, begun: down to y = 120
    EXPECT_FALSE(mask.Contains(790, 200));
    EXPECT_FALSE(mask.Contains(400, 500));
    // Everything is uncovered at the end of every member.
    for (int m = 1; m <= 19; ++m) {
        if (m == 9 || m == 7 || m == 8) continue;  // the clocks finish through their phases
        EXPECT_GT(MaskOf(ShapeTriangles(120, 90, m, 1.0), 120, 90).PixelCount(), 120 * 90 * 9 / 10)
            << m;
    }
}

TEST(Shapes, ChaosStarAddsEveryTriangleDueInOneFrame) {
    TChaosStar star;
    const auto first = star.Step(800, 600, 0.1);  // a slow frame: k = 1 .. 26 at once
    EXPECT_EQ(first.size(), 26u);
    EXPECT_EQ(star.Count, 26);
    EXPECT_TRUE(star.Step(800, 600, 0.1).empty());
    EXPECT_EQ(star.Step(800, 600, 1.0).size(), 230u);
    // k = 1: horizontal offsets scaled by H (cos 1 x 600 / 256), vertical ones by W.
    EXPECT_EQ(first[0].B, (TFloatPoint{401, 303}));
}

TEST(RandomShapes, UnitsOfEachMember) {
    const auto rows = RandomShapeUnits(240, 150, 1);
    ASSERT_EQ(rows.size(), 75u);
    EXPECT_EQ(rows[1], TRect(0, 2, 240, 4));
    EXPECT_EQ(RandomShapeUnits(240, 150, 2).size(), 60u);
    const auto cells = RandomShapeUnits(240, 150, 3);
    ASSERT_EQ(cells.size(), 1444u);           // (150 div 4 + 1) squared
    EXPECT_EQ(cells[1], TRect(6, 0, 12, 4));  // i = 1, j = 0
    EXPECT_EQ(cells[38], TRect(0, 4, 6, 8));  // i = 0, j = 1
    const auto ellipses = RandomShapeUnits(240, 150, 5);
    ASSERT_EQ(ellipses.size(), 121u);
    EXPECT_EQ(ellipses[0], TRect(-24, -15, 24, 15));  // two cells across, centred on (0, 0)
    // Grids without a cell: narrower than 4 or lower than 8 pixels.
    EXPECT_TRUE(RandomShapeUnits(3, 100, 2).empty());
    EXPECT_TRUE(RandomShapeUnits(100, 7, 4).empty());
    EXPECT_TRUE(RandomShapeUnits(100, 1, 1).empty());
}

TEST(RandomShapes, TheLastLineIsLeftToTheFinalFrame) {
    test::TransitionRig rig;
    const TBitmap32 oldImage = Pattern(240, 150, 1), newImage = Pattern(240, 150, 0x808080);
    TBitmap32 lastOfEffect, previous;
    const auto r = rig.Watch(oldImage, newImage, 96, 1000, [&](int, const TBitmap32& f) {
        lastOfEffect = previous;
        previous = f;
    });
    ASSERT_TRUE(r.completed);
    int oldRows = 0;
    for (std::int32_t y = 0; y < 150; ++y)
        oldRows += lastOfEffect.Pixel(100, y) == oldImage.Pixel(100, y);
    EXPECT_EQ(oldRows, 2);  // one unit of two rows
    EXPECT_TRUE(SamePixels(previous, newImage));
}

TEST(RandomShapes, PicturesWithoutUnitsEndAtOnce) {
    for (const auto& [effect, w, h] : {std::tuple{97, 3, 100}, std::tuple{99, 100, 7}}) {
        test::TransitionRig rig;
        const TBitmap32 newImage = Pattern(w, h, 2);
        const auto r = rig.Run(Pattern(w, h, 1), newImage, effect, 1000);
        EXPECT_TRUE(SamePixels(r.lastFrame, newImage)) << effect;
        EXPECT_LT(r.ended - r.started, 100u) << effect;
    }
}

TEST(Sweeps, FromOutsideInOn800x600) {
    TSweep s;
    s.Init(800, 600, 1000, 2);
    EXPECT_EQ(s.E, 100);
    EXPECT_EQ(s.F, 75);
    EXPECT_EQ(s.Right, 701);
    EXPECT_EQ(s.Frame(), TRect(0, 0, 100, 75));
    // (8 W + 7 H) / D = 10.6 pixels per ms: at 80 ms the block has passed x = 701 and turns
    // down.
    s.Advance(80);
    EXPECT_EQ(s.X, 701);
    EXPECT_EQ(s.Y, 0);
    EXPECT_EQ(s.DY, 1);
    EXPECT_EQ(s.Top, 74);
    EXPECT_EQ(s.S, 701);  // the 147 pixels past the corner are still to go
    EXPECT_EQ(s.Frame(), TRect(0, 0, 800, 75));
    s.Advance(96);  // 1017.6 pixels in all
    EXPECT_EQ(s.X, 701);
    EXPECT_EQ(s.Y, 317);
}

TEST(Sweeps, TheSpiralEndsOnTimeAndTinyPicturesEndToo) {
    // Walked at 16 ms a frame, the spiral of a normal picture ends within its time; that of a
    // picture under 8 pixels has blocks of one pixel and ends as well.
    for (int m : {1, 2})
        for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}, std::pair{7, 5}}) {
            TSweep s;
            s.Init(w, h, 1000, m);
            std::int64_t t = 0;
            while (!s.Done() && t < 100000) s.Frame(), s.Advance(t += 16);
            EXPECT_TRUE(s.Done()) << m << " " << w << "x" << h;
            if (w >= 8) {
                EXPECT_LE(t, 1100) << m << " " << w << "x" << h;
            }
        }
    // Whatever the spiral does, the effect ends at one and a half times its length.
    test::TransitionRig rig;
    const TBitmap32 newImage = Pattern(15, 15, 2);
    const auto r = rig.Run(Pattern(15, 15, 1), newImage, 102, 320);
    EXPECT_TRUE(SamePixels(r.lastFrame, newImage));
    EXPECT_LE(r.ended - r.started, 480u + 16);
}

}  // namespace
}  // namespace lumivale
