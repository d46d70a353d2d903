// The geometry of the slide and unfold members at known times.
#include <gtest/gtest.h>

#include <cmath>

#include "TransitionTestSupport.h"
#include "transitions/Layouts.h"

namespace lumivale {
namespace {

TEST(Layouts, SlideFromLeftAtAQuarter) {
    test::SimulatedClock clock;
    const TBitmap32 pic(800, 600);
    SlideSet s = MakeSlides(800, 600, 1000, 5, &pic, &pic, clock.Now());
    ASSERT_EQ(s.tiles.size(), 1u);
    clock.Advance(250);
    EXPECT_TRUE(s.tiles[0].Step(clock.Now()));
    // The picture starts 800 pixels to the left and has covered a quarter of the way: -800 + 200 =
    // -600. Only its right 200 columns are inside, so they are the source, drawn at the left edge.
    EXPECT_DOUBLE_EQ(s.tiles[0].CurX, -600);
    EXPECT_EQ(s.tiles[0].SourceF, TFloatRect(600, 0, 800, 600));
    EXPECT_EQ(s.tiles[0].DestF, TFloatRect(0, 0, 200, 600));
}

TEST(Layouts, DoorCloseHalfWayAndOnAnOddWidth) {
    test::SimulatedClock clock;
    const TBitmap32 pic(800, 600);
    SlideSet s = MakeSlides(800, 600, 1000, 9, &pic, &pic, clock.Now());
    clock.Advance(500);
    for (auto& t : s.tiles) t.Step(clock.Now());
    // Each door is 400 wide and has come in by 200. The left one shows its inner half, 200 to 400,
    // at the left edge, and the right one mirrors it.
    EXPECT_EQ(s.tiles[0].SourceF, TFloatRect(200, 0, 400, 600));
    EXPECT_EQ(s.tiles[0].DestF, TFloatRect(0, 0, 200, 600));
    EXPECT_EQ(s.tiles[1].SourceF, TFloatRect(400, 0, 600, 600));
    EXPECT_EQ(s.tiles[1].DestF, TFloatRect(600, 0, 800, 600));

    const TBitmap32 odd(801, 600);
    SlideSet o = MakeSlides(801, 600, 1000, 9, &odd, &odd, clock.Now());
    // 801 / 2 rounds down to 400. The right door starts at that same column and takes the odd
    // pixel, so the doors leave no gap.
    EXPECT_EQ(o.tiles[0].TileRight, 400);
    EXPECT_EQ(o.tiles[1].TileLeft, 400);
    EXPECT_EQ(o.tiles[1].TileRight, 801);
}

TEST(Layouts, VerticalLinesFromSidesHalfWay) {
    test::SimulatedClock clock;
    const TBitmap32 pic(800, 600);
    UnfoldSet s = MakeUnfolds(800, 600, 1000, 21, &pic, clock.Now());
    ASSERT_EQ(s.strips.size(), 2u);
    EXPECT_EQ(s.strips[0].Count, 200);
    clock.Advance(500);
    for (auto& f : s.strips) f.Step(clock.Now());
    ASSERT_EQ(s.strips[0].NewDests.size(), 100u);
    ASSERT_EQ(s.strips[1].NewDests.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        // Half of the 200 lines are out on each side, every one 2 wide and 4 apart. The left set
        // takes columns 0 and 1 of each four and the right set columns 2 and 3, so the full sets
        // interleave to cover the width.
        EXPECT_EQ(s.strips[0].NewDests[i], TRect(4 * i, 0, 4 * i + 2, 600));
        EXPECT_EQ(s.strips[1].NewDests[i], TRect(798 - 4 * i, 0, 800 - 4 * i, 600));
    }
}

TEST(Layouts, WideAndOddPictures) {
    const TBitmap32 wide(1366, 768);
    UnfoldSet lines = MakeUnfolds(1366, 768, 1000, 21, &wide, 0);
    // 1366 / 4 is 341.5 and the count is rounded up, so that the last columns get a line too.
    EXPECT_EQ(lines.strips[0].Count, 342);
    EXPECT_EQ(lines.strips[0].StepX, 4);
    UnfoldSet download = MakeUnfolds(1366, 768, 1000, 41, &wide, 0);
    ASSERT_EQ(download.strips.size(), 4u);
    // The step is a fraction, about 8.05 pixels; 170 of them span 1368, slightly more than the
    // picture's width.
    EXPECT_DOUBLE_EQ(download.strips[0].StepX, 1368.0 / 170);
    EXPECT_EQ(download.strips[3].Count, 4 * 170);

    // Unfold From Both Sides on an odd width meets at 401 and 400.
    const TBitmap32 odd(801, 600);
    UnfoldSet both = MakeUnfolds(801, 600, 1000, 9, &odd, 0);
    EXPECT_EQ(both.folds[0].EndX, 401);
    EXPECT_EQ(both.folds[1].EndX, 400);
}

// A 1 x 1 picture in no time at all: every strip and fold, after its step, has finite
// coordinates and rectangles inside the picture.
TEST(Layouts, TinyPicturesNeverDivideByZero) {
    const TBitmap32 pixel(1, 1);
    // Right and bottom edges are exclusive, so 1 is allowed, and an empty rectangle passes as
    // well.
    const auto inside = [](const TRect& r) {
        return 0 <= r.Left && r.Left <= r.Right && r.Right <= 1 && 0 <= r.Top &&
               r.Top <= r.Bottom && r.Bottom <= 1;
    };
    for (int m = 1; m <= 42; ++m) {
        // The length of 0 makes any division by elapsed or total time a risk, besides those by the
        // size.
        UnfoldSet s = MakeUnfolds(1, 1, 0, m, &pixel, 0);
        for (auto& f : s.strips) {
            f.Step(0);
            for (const double v : {f.X, f.Y, f.StripW, f.StripH, f.StepX, f.StepY})
                EXPECT_TRUE(std::isfinite(v)) << "member " << m;
            for (const auto* rects : {&f.NewSources, &f.NewDests})
                for (const TRect& r : *rects) EXPECT_TRUE(inside(r)) << "member " << m;
        }
        // Members differ in whether they fill strips or folds (21 has strips, 9 has folds), so
        // both lists are walked for each one.
        for (auto& f : s.folds) {
            f.Step(0);
            for (const double v : {f.PrevX, f.PrevY, f.CurX, f.CurY})
                EXPECT_TRUE(std::isfinite(v)) << "member " << m;
            EXPECT_TRUE(inside(f.SourceRect)) << "member " << m;
            EXPECT_TRUE(inside(f.DestRect)) << "member " << m;
        }
    }
}

}  // namespace
}  // namespace lumivale
