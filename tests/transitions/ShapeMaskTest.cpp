// Which pixels the masks of the shaped wipes cover, and how they combine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TransitionTestSupport.h"
#include "transitions/ShapeMask.h"

namespace lumivale {
namespace {

TEST(ShapeMask, ARectangleCoversItsPixelsWhicheverWayItsCornersCome) {
    TShapeMask a(20, 10), b(20, 10);
    a.AddRect(2, 3, 7, 5);
    b.AddRect(7, 5, 2, 3);
    EXPECT_EQ(a.PixelCount(), 10);
    EXPECT_EQ(a.Bounds(), TRect(2, 3, 7, 5));
    EXPECT_TRUE(a.Contains(2, 3));
    EXPECT_FALSE(a.Contains(7, 4));  // the right edge is outside
    for (std::int32_t y = 0; y < 10; ++y) EXPECT_EQ(a.Row(y), b.Row(y));
    // Cut to the picture, however far outside it reaches.
    TShapeMask c(20, 10);
    c.AddRect(-1e12, -5, 1e12, 2);
    EXPECT_EQ(c.PixelCount(), 40);
}

TEST(ShapeMask, TrianglesCoverThePixelsWhoseCentresTheyHold) {
    TShapeMask t(10, 10);
    t.AddTriangle({0, 0}, {0, 4}, {4, 0});
    EXPECT_EQ(t.Row(0), (std::vector<TSpan>{{0, 3}}));  // centres 0.5 .. 2.5 left of x = 3.5
    EXPECT_EQ(t.Row(1), (std::vector<TSpan>{{0, 2}}));
    EXPECT_EQ(t.Row(2), (std::vector<TSpan>{{0, 1}}));
    EXPECT_TRUE(t.Row(3).empty());
    // Two triangles that halve a square cover it once: no gap, no overlap.
    TShapeMask upper(12, 12), lower(12, 12);
    upper.AddTriangle({0, 0}, {10, 0}, {0, 10});
    lower.AddTriangle({10, 0}, {10, 10}, {0, 10});
    TShapeMask both = upper;
    both.Unite(lower);
    EXPECT_EQ(both.PixelCount(), 100);
    upper.Intersect(lower);
    EXPECT_TRUE(upper.Empty());
    // Corners on one line cover nothing.
    TShapeMask flat(10, 10);
    flat.AddTriangle({1, 1}, {5, 5}, {9, 9});
    flat.AddTriangle({3, 0}, {3, 8}, {3, 4});
    EXPECT_TRUE(flat.Empty());
}

TEST(ShapeMask, PolygonsFillByNonZeroWinding) {
    TShapeMask poly(10, 10), tri(10, 10);
    const TFloatPoint corners[] = {{1, 1}, {9, 2}, {4, 8}};
    poly.AddPolygon(corners);
    tri.AddTriangle(corners[0], corners[1], corners[2]);
    for (std::int32_t y = 0; y < 10; ++y) EXPECT_EQ(poly.Row(y), tri.Row(y)) << y;
    // A five-pointed star drawn in one stroke: its centre winds twice and is filled.
    std::vector<TFloatPoint> star;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
    }
    TShapeMask s(100, 100);
    s.AddPolygon(star);
    EXPECT_TRUE(s.Contains(50, 50));
    EXPECT_TRUE(s.Contains(50, 15));
    EXPECT_FALSE(s.Contains(5, 5));
}

TEST(ShapeMask, EllipsesAndRoundedRectangles) {
    TShapeMask e(12, 12);
    e.AddEllipse(0, 0, 10, 10);
    EXPECT_NEAR(double(e.PixelCount()), std::numbers::pi * 25, 6);
    EXPECT_TRUE(e.Contains(5, 5));
    EXPECT_FALSE(e.Contains(0, 0));
    EXPECT_EQ(e.Bounds(), TRect(0, 0, 10, 10));
    for (std::int32_t y = 0; y < 10; ++y) {  // symmetric about the centre
        ASSERT_EQ(e.Row(y).size(), 1u);
        EXPECT_EQ(e.Row(y)[0].Left, 10 - e.Row(y)[0].Right);
        EXPECT_EQ(e.Row(y), e.Row(9 - y));
    }
    // A corner ellipse as large as the rectangle makes the ellipse; none leaves the rectangle.
    TShapeMask round(12, 12), square(12, 12), rect(12, 12);
    round.AddRoundRect(0, 0, 10, 10, 10, 10);
    square.AddRoundRect(0, 0, 10, 10, 0, 4);
    rect.AddRect(0, 0, 10, 10);
    for (std::int32_t y = 0; y < 12; ++y) {
        EXPECT_EQ(round.Row(y), e.Row(y));
        EXPECT_EQ(square.Row(y), rect.Row(y));
    }
    // Larger corner ellipses are limited to the rectangle's size.
    TShapeMask big(12, 12);
    big.AddRoundRect(0, 0, 10, 10, 40, 40);
    EXPECT_EQ(big.PixelCount(), e.PixelCount());
    TShapeMask none(12, 12);
    none.AddEllipse(3, 3, 3, 9);
    EXPECT_TRUE(none.Empty());
}

TEST(ShapeMask, ExclusiveOrIntersectionAndDifference) {
    TShapeMask whole(10, 6), hole(10, 6);
    whole.AddRect(0, 0, 10, 6);
    hole.AddRect(2, 2, 5, 4);
    TShapeMask outside = whole;
    outside.Xor(hole);
    EXPECT_EQ(outside.PixelCount(), 60 - 6);
    EXPECT_EQ(outside.Row(2), (std::vector<TSpan>{{0, 2}, {5, 10}}));
    TShapeMask diff = whole;
    diff.Subtract(hole);
    for (std::int32_t y = 0; y < 6; ++y) EXPECT_EQ(diff.Row(y), outside.Row(y));
    TShapeMask common = hole;
    common.Intersect(whole);
    EXPECT_EQ(common.PixelCount(), 6);
    // Spans that touch merge into one.
    TShapeMask touching(10, 6);
    touching.AddRect(0, 0, 3, 1);
    touching.AddRect(3, 0, 6, 1);
    touching.AddRect(8, 0, 9, 1);
    EXPECT_EQ(touching.Row(0), (std::vector<TSpan>{{0, 6}, {8, 9}}));
    touching.AddRect(5, 0, 8, 1);
    EXPECT_EQ(touching.Row(0), (std::vector<TSpan>{{0, 9}}));
}

TEST(ShapeMask, CopyThroughCopiesOnlyTheCoveredPixels) {
    const TBitmap32 src = test::Pattern(16, 8, 3);
    TBitmap32 dest(16, 8);
    dest.Clear(clWhite32);
    TShapeMask mask(16, 8);
    mask.AddEllipse(2, 1, 14, 7);
    CopyThrough(dest, src, mask);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(dest.Pixel(x, y), mask.Contains(x, y) ? src.Pixel(x, y) : clWhite32);
}

}  // namespace
}  // namespace lumivale
