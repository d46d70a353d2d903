// Zooms, fades, flips, cubes, puzzles and rotations at known times, and the perspective draw
// under them.
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "render/Transform.h"
#include "transitions/QuadDraw.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {
namespace {

using test::Pattern;
using test::SamePixels;

TBitmap32 Solid(std::int32_t w, std::int32_t h, std::uint32_t argb) {
    TBitmap32 b(w, h);
    b.Clear(TColor32(argb));
    return b;
}

// Frames come every 16 ms of the test clock, the first at 0: frame k shows p = 16 (k - 1) / D.
constexpr int FrameAt(std::int32_t ms) {
    return ms / 16 + 1;
}

bool AllPixels(const TBitmap32& b, const std::function<bool(std::int32_t, std::int32_t)>& ok) {
    for (std::int32_t y = 0; y < b.Height(); ++y)
        for (std::int32_t x = 0; x < b.Width(); ++x)
            if (!ok(x, y)) return false;
    return true;
}

TEST(Fades, CrossfadeAtHalfTimeShowsBothPicturesAtHalfOpacity) {
    test::TransitionRig rig;
    TBitmap32 half;
    rig.Watch(Solid(8, 4, 0xFF000000), Solid(8, 4, 0xFFFFFFFF), 115, 320,
              [&](int frame, const TBitmap32& f) {
                  if (frame == FrameAt(160)) half = f;
              });
    ASSERT_FALSE(half.Empty());
    EXPECT_TRUE(AllPixels(half, [&](auto x, auto y) {
        const TColor32 c = half.Pixel(x, y);
        return c.A() == 255 && c.R() >= 126 && c.R() <= 130 && c.G() == c.R() && c.B() == c.R();
    }));
}

TEST(Fades, FadeToBlackDarkensToPureBlackAtLevel127ThenRises) {
    EXPECT_EQ(FadeLevel(2032, 4080), 127);
    EXPECT_EQ(FadeLevel(0, 4080), 0);
    test::TransitionRig rig;
    TBitmap32 quarter, black, threeQuarters;
    rig.Watch(Solid(8, 4, 0xFF40C0FF), Solid(8, 4, 0xFFFFFFFF), 116, 4080,
              [&](int frame, const TBitmap32& f) {
                  if (frame == FrameAt(1024)) quarter = f;  // level 64
                  if (frame == FrameAt(2032)) black = f;    // level 127
                  if (frame == FrameAt(3056)) threeQuarters = f;
              });
    // Level 64: the outgoing picture at opacity 255 - 128 over black, opaque.
    EXPECT_EQ(quarter.Pixel(3, 2), TColor32::FromArgb(255, 0x20, 0x60, 0x7F));
    EXPECT_TRUE(AllPixels(black, [&](auto x, auto y) { return black.Pixel(x, y) == clBlack32; }));
    // Level 191: the incoming white at opacity 128 over black.
    EXPECT_EQ(threeQuarters.Pixel(0, 0), TColor32(0xFF808080));
}

TEST(Flips, FlipImageRightIsEdgeOnAtHalfTime) {
    test::TransitionRig rig;
    const TBitmap32 oldImage = Solid(200, 100, 0xFF3366CC);
    TBitmap32 before, middle;
    rig.Watch(oldImage, Pattern(200, 100, 2), 121, 320, [&](int frame, const TBitmap32& f) {
        if (frame == FrameAt(144)) before = f;  // p = 0.45
        if (frame == FrameAt(160)) middle = f;  // p = 0.5
    });
    ASSERT_FALSE(middle.Empty());
    // Edge-on the picture has no width: black, at most a line at the centre.
    EXPECT_TRUE(AllPixels(middle, [&](auto x, auto y) {
        return x == 99 || x == 100 || middle.Pixel(x, y) == clBlack32;
    }));
    // Just before, a narrow band about the centre (89.2 to 108.8 wide) on black.
    EXPECT_EQ(before.Pixel(100, 50), TColor32(0xFF3366CC));
    EXPECT_TRUE(AllPixels(before, [&](auto x, auto y) {
        return (x >= 88 && x <= 110) || before.Pixel(x, y) == clBlack32;
    }));
}

TEST(Flips, TheBackIsTheIncomingPictureTheRightWayRound) {
    // Past the middle the mirrored incoming picture is drawn through mirrored slices.
    for (int m = 1; m <= 4; ++m) {
        for (const TSlice& s : FlipSlices(40, 30, m, 0.75)) {
            if (m <= 2)
                EXPECT_GT(s.Dest[0].X, s.Dest[1].X) << m;
            else
                EXPECT_GT(s.Dest[0].Y, s.Dest[3].Y) << m;
        }
    }
    test::TransitionRig rig;
    const TBitmap32 newImage = Pattern(64, 48, 2);
    TBitmap32 late;
    rig.Watch(Pattern(64, 48, 1), newImage, 121, 1600, [&](int frame, const TBitmap32& f) {
        if (frame == FrameAt(1584)) late = f;  // p = 0.99: nearly flat again
    });
    // Near the end the picture reads left to right: its left part shows the incoming left part.
    int same = 0;
    for (std::int32_t x = 1; x <= 20; ++x) same += late.Pixel(x, 24) == newImage.Pixel(x, 24);
    EXPECT_GE(same, 18);
}

TEST(Cubes, FacesAreSeenFromTheFrontOnly) {
    struct Case {
        int m;
        double p;
        bool outgoing, incoming;
    };
    for (const Case c : {Case{1, 0, true, false}, Case{2, 0, true, false}, Case{3, 0, true, false},
                         Case{4, 0, true, false}, Case{1, 1, false, true}, Case{3, 1, false, true},
                         Case{2, 0.5, true, true}, Case{4, 0.5, true, true}}) {
        const CubeFaces f = CubeSlices(800, 600, c.m, c.p);
        for (const TSlice& s : f.Outgoing) EXPECT_EQ(s.Visible, c.outgoing) << c.m << " " << c.p;
        for (const TSlice& s : f.Incoming) EXPECT_EQ(s.Visible, c.incoming) << c.m << " " << c.p;
    }
}

TEST(Cubes, CubeTurnDownStartsWithOnlyTheOutgoingPicture) {
    test::TransitionRig rig;
    TBitmap32 first;
    const auto r = rig.Watch(Solid(120, 90, 0xFFFF0000), Solid(120, 90, 0xFF0000FF), 127, 320,
                             [&](int frame, const TBitmap32& f) {
                                 if (frame == 1) first = f;
                             });
    EXPECT_TRUE(AllPixels(
        first, [&](auto x, auto y) { return first.Pixel(x, y) == TColor32(0xFFFF0000); }));
    EXPECT_TRUE(r.completed);
}

TEST(Puzzles, TilesOfATenthOfTheHeightAtMostThirtyColumns) {
    TRandom random;
    const auto tiles = MakePuzzleTiles(3000, 800, 1, random);
    ASSERT_EQ(tiles.size(), 300u);  // 30 columns of 10 rows
    EXPECT_EQ(tiles.back().X, 2320);
    EXPECT_EQ(tiles.back().TileW, 680);
    EXPECT_EQ(tiles.front().TileW, 80);
    // On 1366 x 768 the tiles of 77 end at the picture's edges.
    const auto wide = MakePuzzleTiles(1366, 768, 2, random);
    ASSERT_EQ(wide.size(), 180u);
    EXPECT_EQ(wide.back().X + wide.back().TileW, 1366);
    EXPECT_EQ(wide.back().Y + wide.back().TileH, 768);
    std::int64_t area = 0;
    for (const auto& t : wide) {
        area += std::int64_t{t.TileW} * t.TileH;
        EXPECT_EQ(t.TileStart, 0);
        EXPECT_GE(t.TileSpan, 0);
        EXPECT_LT(t.TileSpan, 1);
    }
    EXPECT_EQ(area, 1366 * 768);
}

TEST(Puzzles, TheLastColumnAndRowChangeDuringTheEffect) {
    // Tiles reaching past the picture were once never drawn until the final frame.
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1366, 768}}) {
        test::TransitionRig rig;
        TBitmap32 last;
        rig.Watch(Solid(w, h, 0xFF000000), Solid(w, h, 0xFFFFFFFF), 131, 320,
                  [&](int frame, const TBitmap32& f) {
                      if (frame == FrameAt(304)) last = f;  // p = 0.95, before the final frame
                  });
        ASSERT_FALSE(last.Empty());
        // Every tile has started by then (starts lie below 0.75).
        EXPECT_TRUE(AllPixels(last, [&](auto x, auto y) { return last.Pixel(x, y).R() > 150; }))
            << w << "x" << h;
    }
}

TEST(ZoomInOut, TheIncomingPictureGrowsFromATenth) {
    const ZoomInOutFrame half = ZoomInOutAt(800, 600, 2, 0.5);
    EXPECT_EQ(half.InDest, TRect(360, 270, 440, 330));
    EXPECT_EQ(half.InAlpha, 255);
    EXPECT_EQ(half.OutSource, TRect(200, 150, 600, 450));
    EXPECT_EQ(ZoomInOutAt(800, 600, 2, 0.1).InAlpha, 128);  // fading in: round(0.5 x 255)
    EXPECT_EQ(ZoomInOutAt(800, 600, 2, 0.96).InDest, TRect(0, 0, 800, 600));
    // Zoom In And Out: the outgoing picture's centre, then the incoming one's.
    const ZoomInOutFrame quarter = ZoomInOutAt(800, 600, 1, 0.25);
    EXPECT_EQ(quarter.OutSource, TRect(200, 150, 600, 450));
    EXPECT_TRUE(quarter.InSource.IsEmpty());
    const ZoomInOutFrame late = ZoomInOutAt(800, 600, 1, 0.75);
    EXPECT_EQ(late.InSource, TRect(200, 150, 600, 450));
    EXPECT_TRUE(late.OutSource.IsEmpty());
}

TEST(Zooms, RectanglesGrowFromTheirStartToTheWholePicture) {
    test::SimulatedClock clock;
    const TBitmap32 pic(800, 600);
    auto in = MakeZooms(800, 600, 1000, 1, &pic, clock.Now());
    auto quattro = MakeZooms(800, 600, 1000, 12, &pic, clock.Now());
    ASSERT_EQ(quattro.size(), 4u);
    clock.Advance(500);
    EXPECT_TRUE(in[0].Step(clock.Now()));
    EXPECT_EQ(in[0].DestRect, TRect(200, 150, 600, 450));
    EXPECT_EQ(in[0].SourceRect, TRect(0, 0, 800, 600));
    for (auto& z : quattro) z.Step(clock.Now());
    EXPECT_EQ(quattro[0].DestRect, TRect(100, 75, 300, 225));
    EXPECT_EQ(quattro[3].SourceRect, TRect(400, 300, 800, 600));
    // Past the end the last rectangles stay.
    clock.Advance(600);
    EXPECT_FALSE(in[0].Step(clock.Now()));
    EXPECT_EQ(in[0].DestRect, TRect(200, 150, 600, 450));
}

TEST(RotateZooms, NothingSpinsAtScaleZero) {
    const TCorners start = RotateZoomCorners(64, 48, 1, 0);
    for (const auto& c : start) EXPECT_EQ(c, (TFloatPoint{32, 24}));
    TBitmap32 dest = Solid(64, 48, 0xFF00FF00);
    EXPECT_FALSE(DrawQuadNearest(dest, Pattern(64, 48, 1), {1, 1, 63, 47}, start));
    EXPECT_TRUE(
        AllPixels(dest, [&](auto x, auto y) { return dest.Pixel(x, y) == TColor32(0xFF00FF00); }));

    // The first frame of a zoom in and rotate is the outgoing picture untouched.
    test::TransitionRig rig;
    const TBitmap32 oldImage = Pattern(64, 48, 1);
    TBitmap32 first;
    rig.Watch(oldImage, Pattern(64, 48, 2), 135, 320, [&](int frame, const TBitmap32& f) {
        if (frame == 1) first = f;
    });
    EXPECT_TRUE(SamePixels(first, oldImage));
    // A quarter turn clockwise at full size: the top-left inset corner goes to the top right.
    const TCorners q = RotateZoomCorners(100, 100, 3, 0.0);
    EXPECT_NEAR(q[0].X, 1, 1e-9);
    const TCorners r = RotateZoomCorners(100, 100, 1, 0.25 + 1e-12);
    EXPECT_NEAR(r[0].X, 50 + 0.25 * 49, 1e-6);
    EXPECT_NEAR(r[0].Y, 50 - 0.25 * 49, 1e-6);
}

TEST(QuadDraw, MapsCornersExactly) {
    const TBitmap32 src = Pattern(40, 30, 7);
    TBitmap32 copy(40, 30), mirror(40, 30);
    EXPECT_TRUE(DrawQuadNearest(copy, src, {0, 0, 40, 30}, CornersOf({0, 0, 40, 30})));
    EXPECT_TRUE(SamePixels(copy, src));
    EXPECT_TRUE(DrawQuadNearest(mirror, src, {0, 0, 40, 30}, CornersOf({40, 0, 0, 30})));
    EXPECT_TRUE(AllPixels(
        mirror, [&](auto x, auto y) { return mirror.Pixel(x, y) == src.Pixel(39 - x, y); }));
    // Blended at half opacity over black.
    TBitmap32 white = Solid(4, 4, 0xFFFFFFFF), black = Solid(4, 4, 0xFF000000);
    white.SetDrawMode(TDrawMode::Blend);
    white.SetMasterAlpha(128);
    DrawQuadNearest(black, white, {0, 0, 4, 4}, CornersOf({0, 0, 4, 4}));
    EXPECT_EQ(black.Pixel(2, 2), TColor32(0xFF808080));
}

TEST(QuadDraw, SlicesThatShareAnEdgeLeaveNoGap) {
    // At p = 0 the slice edges of a 150 high flip fall exactly on pixel centres (7.5 k).
    for (int m : {1, 3}) {
        TBitmap32 frame = Solid(200, 150, 0xFF00FF00);
        const TBitmap32 src = Solid(200, 150, 0xFF123456);
        for (const TSlice& s : FlipSlices(200, 150, m, 0))
            DrawQuadNearest(frame, src, s.Source, s.Dest);
        EXPECT_TRUE(AllPixels(frame, [&](auto x, auto y) {
            return frame.Pixel(x, y) == TColor32(0xFF123456);
        })) << m;
    }
    // Joined, a face draws the same picture through one mapping.
    const TBitmap32 src = Pattern(300, 200, 3);
    for (int m = 1; m <= 4; ++m) {
        TBitmap32 sliced(300, 200), joined(300, 200);
        const auto slices = FlipSlices(300, 200, m, 0.3);
        for (const TSlice& s : slices) DrawQuadNearest(sliced, src, s.Source, s.Dest);
        const auto pieces = JoinSlices(slices, m <= 2);
        ASSERT_EQ(pieces.size(), 1u);
        DrawQuadNearest(joined, src, pieces[0].Source, pieces[0].Dest);
        int differ = 0;
        for (std::int32_t y = 0; y < 200; ++y)
            for (std::int32_t x = 0; x < 300; ++x)
                differ += sliced.Pixel(x, y) != joined.Pixel(x, y);
        EXPECT_LT(differ, 300) << m;  // at most a pixel here and there on a seam
    }
}

TEST(QuadDraw, AgreesWithTheGeneralProjectiveDraw) {
    // Rows on one source row, rows read through a column table, and gathered rows, against
    // the bitmap library's per-pixel projective draw (which agrees up to rounding at edges).
    const TBitmap32 src = Pattern(320, 240, 5);
    const TFloatRect inset{1, 1, 319, 239};
    auto face = [&](const std::vector<TSlice>& slices, bool across) {
        return JoinSlices(slices, across).at(0).Dest;
    };
    const TCorners cases[] = {
        face(FlipSlices(320, 240, 1, 0.3), true), face(FlipSlices(320, 240, 3, 0.3), false),
        face(CubeSlices(320, 240, 2, 0.4).Incoming, true), RotateZoomCorners(320, 240, 1, 0.6)};
    for (const TCorners& to : cases) {
        TBitmap32 ours(320, 240), general(320, 240);
        ASSERT_TRUE(DrawQuadNearest(ours, src, inset, to));
        TProjectiveTransformation t;
        t.SrcRect = inset;
        t.Corners = to;
        Transform(general, src, t);
        int differ = 0, drawn = 0;
        for (std::int32_t y = 0; y < 240; ++y)
            for (std::int32_t x = 0; x < 320; ++x) {
                drawn += general.Pixel(x, y) != TColor32(0);
                differ += ours.Pixel(x, y) != general.Pixel(x, y);
            }
        EXPECT_GT(drawn, 5000);
        EXPECT_LT(differ, drawn / 100) << to[0].X << ", " << to[0].Y;
    }
}

// Composed over the frame before (only what its pieces left restored), frame after frame, the
// pieces give the frame that composing it whole gives: spinning over a picture, a cube's faces
// on black, and a cube's faces after a frame the pieces drew over their background.
TEST(QuadDraw, ComposingOverTheFrameBeforeGivesTheWholeFrame) {
    const std::int32_t W = 96, H = 64;
    const TBitmap32 picture = Pattern(W, H, 3), other = Pattern(W, H, 8), ground = Pattern(W, H, 5);
    using MakePieces = std::function<void(double, std::vector<TPiece>&)>;
    const struct {
        const char* name;
        const TBitmap32* background;
        MakePieces make;
    } cases[] = {
        {"spin", &ground,
         [&](double p, std::vector<TPiece>& pieces) {
             pieces.push_back({&picture, {1, 1, W - 1.0, H - 1.0}, RotateZoomCorners(W, H, 1, p)});
         }},
        {"cube", nullptr,
         [&](double p, std::vector<TPiece>& pieces) {
             const CubeFaces faces = CubeSlices(W, H, 3, p);
             for (const TSlice& s : JoinSlices(faces.Outgoing, false))
                 pieces.push_back({&other, s.Source, s.Dest});
             for (const TSlice& s : JoinSlices(faces.Incoming, false))
                 pieces.push_back({&picture, s.Source, s.Dest});
         }},
        {"shrinking", &ground,
         [&](double p, std::vector<TPiece>& pieces) {
             pieces.push_back({&picture, {1, 1, W - 1.0, H - 1.0}, RotateZoomCorners(W, H, 4, p)});
             pieces.push_back({&other, {0, 0, 10, 10}, CornersOf({p * 80, 5, p * 80 + 10, 20})});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 screen(W, H), whole(W, H);
        TShapeMask drawn[2];
        std::vector<TPiece> pieces;
        bool held = false;
        for (int k = 0; k <= 40; ++k) {
            pieces.clear();
            c.make(k / 40.0, pieces);
            TShapeMask scratch;
            ASSERT_TRUE(ComposePieces(whole, pieces, c.background, scratch));
            held = ComposePieces(screen, pieces, c.background, drawn[k % 2],
                                 held ? &drawn[(k + 1) % 2] : nullptr);
            ASSERT_TRUE(SamePixels(screen, whole)) << "frame " << k;
        }
    }
}

TEST(QuadDraw, ShapesWithoutAreaDrawNothing) {
    TBitmap32 dest = Solid(20, 10, 0xFF00FF00);
    const TBitmap32 src = Pattern(20, 10, 1);
    // A picture seen edge-on: all four corners on the line x = 10.
    const TCorners line{TFloatPoint{10, 0}, TFloatPoint{10, 2}, TFloatPoint{10, 8},
                        TFloatPoint{10, 10}};
    EXPECT_FALSE(DrawQuadNearest(dest, src, {0, 0, 20, 10}, line));
    EXPECT_FALSE(DrawQuadNearest(dest, src, {5, 5, 5, 9}, CornersOf({0, 0, 20, 10})));
    EXPECT_TRUE(
        AllPixels(dest, [&](auto x, auto y) { return dest.Pixel(x, y) == TColor32(0xFF00FF00); }));
}

TEST(FoldFade, TheBandFadesAcrossItsWidth) {
    test::SimulatedClock clock;
    const TBitmap32 pic = Solid(20, 4, 0xFF112233);
    TFoldFade fade;
    fade.Init(0, 0, 5, 4, 1000, 10, 0, &pic, &pic, 1, nullptr, clock.Now());
    ASSERT_TRUE(fade.Step(clock.Now()));
    EXPECT_EQ(fade.DestRect, TRect(0, 0, 5, 4));
    const std::uint8_t expected[] = {255, 192, 128, 64, 0};  // ceil((4 - i) 255 / 4)
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fade.Band.Pixel(i, 1), TColor32(0x00112233).WithAlpha(expected[i]));
    // A band one pixel across (a picture of ten pixels or fewer) is opaque rather than 0 / 0.
    TFoldFade thin;
    thin.Init(2, 0, 1, 4, 1000, 10, 0, &pic, &pic, 2, nullptr, clock.Now());
    ASSERT_TRUE(thin.Step(clock.Now()));
    EXPECT_EQ(thin.Band.Pixel(0, 0).A(), 255);
    // Off the picture nothing is drawn.
    TFoldFade off;
    off.Init(-30, 0, 5, 4, 1000, -20, 0, &pic, &pic, 1, nullptr, clock.Now());
    off.Step(clock.Now());
    EXPECT_TRUE(off.DestRect.IsEmpty());
}

}  // namespace
}  // namespace lumivale
