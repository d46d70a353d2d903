#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "render/Bitmap32.h"
#include "render/PixelRows.h"
#include "render/Transform.h"

namespace lumivale {
namespace {

constexpr TColor32 kRed{0xFFFF0000u};
constexpr TColor32 kBlue{0xFF0000FFu};

// A 40 x 30 bitmap whose every pixel is distinct: x in red, y in green, opaque.
TBitmap32 Ramp(std::int32_t w = 40, std::int32_t h = 30) {
    TBitmap32 b(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor32::FromArgb(255, std::uint8_t(x * 5), std::uint8_t(y * 7), 9));
    return b;
}

TEST(Color32, WinColoursSwapRedAndBlue) {
    EXPECT_EQ(Color32FromWinColor(0x00332211u), TColor32(0xFF112233u));
    EXPECT_EQ(WinColorFromColor32(TColor32(0xFF112233u)), 0x00332211u);
}

TEST(BlendPixel, MixesOverOpaqueAndComposesOverTransparent) {
    const TColor32 white = clWhite32;
    const TColor32 halfRed = kRed.WithAlpha(128);
    // Over opaque: Div255(255 * 128 + 255 * 127) = 255 for red, Div255(255 * 127) = 127 else.
    EXPECT_EQ(BlendPixel(halfRed, white), TColor32(0xFFFF7F7Fu));
    // Master alpha scales the source alpha: 255 * 128 / 255 = 128.
    EXPECT_EQ(BlendPixel(kRed, white, 128), TColor32(0xFFFF7F7Fu));
    EXPECT_EQ(BlendPixel(kRed, kBlue, 0), kBlue);
    EXPECT_EQ(BlendPixel(TColor32(0x00123456u), kBlue), kBlue);
    // Onto transparent black the source comes back unchanged, colour and alpha.
    EXPECT_EQ(BlendPixel(TColor32(0x80336699u), clTransparent32), TColor32(0x80336699u));
    // Two half coverings add up to three quarters, colour weighted by coverage.
    const TColor32 both = BlendPixel(kRed.WithAlpha(128), kBlue.WithAlpha(128));
    EXPECT_EQ(both.A(), 128 + 64);
    EXPECT_EQ(both.R(), (255 * 128 + 96) / 192);
    EXPECT_EQ(both.B(), (255 * 64 + 96) / 192);
}

TEST(PixelRows, VectorBlendsGiveTheScalarPixels) {
    std::mt19937 rng(7);
    const std::size_t n = 1037;  // not a multiple of any vector width
    std::vector<std::uint32_t> src(n), dst(n);
    for (std::size_t i = 0; i < n; ++i) {
        src[i] = rng();
        dst[i] = rng() | (i % 3 == 0 ? 0 : 0xFF000000u);  // mostly opaque backgrounds
        if (i % 5 == 0) src[i] |= 0xFF000000u;
        if (i % 7 == 0) src[i] &= 0x00FFFFFFu;
    }
    for (const std::uint8_t master : {255, 128, 1}) {
        auto expected = dst, sse = dst, avx = dst;
        pixelrows::BlendScalar(expected.data(), src.data(), n, master);
        pixelrows::BlendSse2(sse.data(), src.data(), n, master);
        EXPECT_EQ(sse, expected) << int(master);
        if (pixelrows::HasAvx2()) {
            pixelrows::BlendAvx2(avx.data(), src.data(), n, master);
            EXPECT_EQ(avx, expected) << int(master);
        }
    }
    if (!pixelrows::HasAvx2())
        GTEST_SKIP() << "the AVX2 bodies were not checked: this processor has no AVX2";
}

// The first pixel where two rows differ, or -1: a whole row would be too long to print.
std::ptrdiff_t FirstDifference(const std::vector<std::uint32_t>& a,
                               const std::vector<std::uint32_t>& b) {
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? -1 : m.first - a.begin();
}

// Opaque over opaque takes the vector bodies' sixteen-pixel path: every pair of channel
// values in every channel, at every master alpha, must give the scalar pixel.
TEST(PixelRows, VectorBlendsOfOpaqueRowsGiveTheScalarPixelsForEveryChannelPair) {
    std::vector<std::uint32_t> src(65536), dst(65536);
    for (std::uint32_t k = 0; k < 65536; ++k) {
        const std::uint32_t f = k & 255, b = k >> 8;
        src[k] =
            TColor32::FromArgb(255, std::uint8_t(f), std::uint8_t(255 - f), std::uint8_t(f ^ 0x5A))
                .Argb;
        dst[k] =
            TColor32::FromArgb(255, std::uint8_t(b), std::uint8_t(b ^ 0xA5), std::uint8_t(255 - b))
                .Argb;
    }
    for (int master = 1; master <= 255; ++master) {
        auto expected = dst, sse = dst, avx = dst;
        pixelrows::BlendScalar(expected.data(), src.data(), src.size(), std::uint8_t(master));
        pixelrows::BlendSse2(sse.data(), src.data(), src.size(), std::uint8_t(master));
        ASSERT_EQ(FirstDifference(sse, expected), -1) << master;
        if (pixelrows::HasAvx2()) {
            pixelrows::BlendAvx2(avx.data(), src.data(), src.size(), std::uint8_t(master));
            ASSERT_EQ(FirstDifference(avx, expected), -1) << master;
        }
    }
    if (!pixelrows::HasAvx2())
        GTEST_SKIP() << "the AVX2 bodies were not checked: this processor has no AVX2";
}

// Runs that are opaque but for one pixel, in the source or the background, at each place in
// a run of sixteen: the vector bodies must leave their fast paths for exactly those runs.
TEST(PixelRows, VectorBlendsHandleOneTranslucentPixelAnywhereInARun) {
    std::mt19937 rng(11);
    const std::size_t runs = 64, n = runs * 16 + 9;  // and a tail past the last whole run
    for (const bool inSource : {true, false}) {
        std::vector<std::uint32_t> src(n), dst(n);
        for (std::size_t i = 0; i < n; ++i) {
            src[i] = rng() | 0xFF000000u;
            dst[i] = rng() | 0xFF000000u;
        }
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t i = r * 16 + r % 16;
            const std::uint32_t alpha = std::uint32_t(r * 4) << 24;  // 0 (transparent) first
            (inSource ? src : dst)[i] = ((inSource ? src : dst)[i] & 0x00FFFFFFu) | alpha;
        }
        for (const std::uint8_t master : {255, 200, 128, 1}) {
            auto expected = dst, sse = dst, avx = dst;
            pixelrows::BlendScalar(expected.data(), src.data(), n, master);
            pixelrows::BlendSse2(sse.data(), src.data(), n, master);
            EXPECT_EQ(sse, expected) << inSource << ' ' << int(master);
            if (pixelrows::HasAvx2()) {
                pixelrows::BlendAvx2(avx.data(), src.data(), n, master);
                EXPECT_EQ(avx, expected) << inSource << ' ' << int(master);
            }
            // The one-pass blend onto a copy gives the same pixels as copy-then-blend.
            std::vector<std::uint32_t> mixed(n, 0x12345678u);
            pixelrows::Mix(mixed.data(), dst.data(), src.data(), n, master);
            EXPECT_EQ(mixed, expected) << inSource << ' ' << int(master);
        }
    }
    if (!pixelrows::HasAvx2())
        GTEST_SKIP() << "the AVX2 bodies were not checked: this processor has no AVX2";
}

TEST(Bitmap32, RefusesAbsurdSizes) {
    EXPECT_THROW(TBitmap32(-1, 5), TBitmapError);
    EXPECT_THROW(TBitmap32(70000, 1), TBitmapError);
    EXPECT_THROW(TBitmap32(40000, 40000), TBitmapError);
    TBitmap32 b(40, 30);
    EXPECT_THROW(b.SetSize(65535, 65535), TBitmapError);
    EXPECT_EQ(b.Width(), 40);  // a refused size leaves the bitmap as it was
}

TEST(Bitmap32, FillFrameAndFlipsTouchExactlyTheirPixels) {
    TBitmap32 b(40, 30);
    b.FillRect({-5, 28, 3, 40}, kRed);  // clipped to (0, 28, 3, 30)
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            EXPECT_EQ(b.Pixel(x, y), x < 3 && y >= 28 ? kRed : clTransparent32) << x << "," << y;

    b.Clear();
    b.FrameRect({2, 3, 6, 7}, clWhite32);  // outline of columns 2..5, rows 3..6
    int count = 0;
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) count += b.Pixel(x, y) == clWhite32;
    EXPECT_EQ(count, 12);
    EXPECT_EQ(b.Pixel(5, 6), clWhite32);
    EXPECT_EQ(b.Pixel(4, 5), clTransparent32);

    TBitmap32 r = Ramp();
    const TBitmap32 original = r;
    r.FlipHorz();
    r.FlipVert();
    EXPECT_EQ(r.Pixel(0, 0), original.Pixel(39, 29));
    EXPECT_EQ(r.Pixel(10, 20), original.Pixel(29, 9));
}

TEST(Bitmap32, LargeBitmapsStartClearedWhetherMemoryIsNewOrReused) {
    const auto allAre = [](const TBitmap32& b, std::uint32_t v) {
        return std::all_of(b.Bits(), b.Bits() + b.PixelCount(),
                           [v](std::uint32_t p) { return p == v; });
    };
    TBitmap32 b(1920, 1080);  // mapped memory
    EXPECT_TRUE(allAre(b, 0));
    b.Clear(kRed);
    b.SetSize(1080, 1920);  // same pixel count: the memory is kept and cleared
    EXPECT_TRUE(allAre(b, 0));
    b.Clear(kBlue);
    TBitmap32 copy = b;
    EXPECT_TRUE(allAre(copy, kBlue.Argb));
    copy.SetSize(2000, 1100);
    EXPECT_TRUE(allAre(copy, 0));
    b = std::move(copy);
    EXPECT_EQ(b.Width(), 2000);
}

TEST(Bitmap32, UnscaledDrawClipsSourceAndDestinationInStep) {
    const TBitmap32 src = Ramp(10, 10);
    TBitmap32 dst(40, 30);
    src.DrawTo(dst, -3, 25);  // only columns 3..9 and rows 0..4 of the source land
    EXPECT_EQ(dst.Pixel(0, 25), src.Pixel(3, 0));
    EXPECT_EQ(dst.Pixel(6, 29), src.Pixel(9, 4));
    EXPECT_EQ(dst.Pixel(7, 29), clTransparent32);
    EXPECT_EQ(dst.Pixel(0, 24), clTransparent32);
}

TEST(Bitmap32, BlendModeAppliesMasterAlpha) {
    TBitmap32 src(4, 4);
    src.Clear(kRed);
    src.SetDrawMode(TDrawMode::Blend);
    src.SetMasterAlpha(128);
    TBitmap32 dst(4, 4);
    dst.Clear(kBlue);
    src.DrawTo(dst, 0, 0);
    EXPECT_EQ(dst.Pixel(2, 2), TColor32(0xFF80007Fu));
}

struct StretchCase {
    TResampler Resampler;
    TRect Dst;
};

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchTest, UniformColourStaysExactAndClippingKeepsTheScale) {
    const auto& c = GetParam();
    TBitmap32 flat(37, 23);
    flat.Clear(TColor32(0xFF204060u));
    flat.SetResampler(c.Resampler);
    TBitmap32 dst(40, 30);
    flat.DrawTo(dst, c.Dst);
    const TRect inside = c.Dst.Intersect(dst.BoundsRect());
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(dst.Pixel(x, y),
                      inside.Contains({x, y}) ? TColor32(0xFF204060u) : clTransparent32)
                << x << "," << y;

    // The visible part of a clipped draw equals the same part of an unclipped one.
    TBitmap32 ramp = Ramp();
    ramp.SetResampler(c.Resampler);
    TBitmap32 big(400, 300);
    const TRect shifted = c.Dst.Offset(100, 100);
    ramp.DrawTo(big, shifted);
    TBitmap32 small(40, 30);
    ramp.DrawTo(small, c.Dst);
    for (std::int32_t y = inside.Top; y < inside.Bottom; ++y)
        for (std::int32_t x = inside.Left; x < inside.Right; ++x)
            ASSERT_EQ(small.Pixel(x, y), big.Pixel(x + 100, y + 100)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, StretchTest,
    ::testing::Values(StretchCase{TResampler::Linear, {5, 4, 35, 26}},      // reduce
                      StretchCase{TResampler::Linear, {-30, -20, 70, 50}},  // enlarge, clipped
                      StretchCase{TResampler::Linear, {3, 2, 7, 29}},       // strong reduction
                      StretchCase{TResampler::Nearest, {-10, 5, 45, 12}},
                      StretchCase{TResampler::Nearest, {1, 1, 3, 3}}));

TEST(Stretch, NearestDoublingRepeatsEachPixel) {
    const TBitmap32 src = Ramp(20, 15);
    TBitmap32 dst(40, 30);
    src.DrawTo(dst, dst.BoundsRect());
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x / 2, y / 2));
}

TEST(Stretch, LinearAtScaleOneCopiesAndHalvingAverages) {
    TBitmap32 src = Ramp();
    src.SetResampler(TResampler::Linear);
    TBitmap32 dst(40, 30);
    src.DrawTo(dst, dst.BoundsRect(), TFloatRect(src.BoundsRect()));
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y));

    // Columns alternating black and white halve to grey: every source pixel counts.
    TBitmap32 stripes(40, 2);
    for (std::int32_t x = 0; x < 40; ++x)
        stripes.FillRect({x, 0, x + 1, 2}, x % 2 ? clWhite32 : clBlack32);
    stripes.SetResampler(TResampler::Linear);
    TBitmap32 half(20, 1);
    stripes.DrawTo(half, half.BoundsRect());
    for (std::int32_t x = 1; x < 19; ++x) EXPECT_NEAR(half.Pixel(x, 0).R(), 128, 1) << x;
}

TEST(Stretch, TranslucentEdgesKeepTheirColour) {
    // A red square with a transparent black surround: enlarged, the edge pixels fade in
    // alpha but stay pure red instead of darkening.
    TBitmap32 src(4, 4);
    src.FillRect({1, 1, 3, 3}, kRed);
    src.SetResampler(TResampler::Linear);
    TBitmap32 dst(40, 40);
    src.DrawTo(dst, dst.BoundsRect());
    bool sawPartial = false;
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 40; ++x) {
            const TColor32 p = dst.Pixel(x, y);
            if (p.A() == 0) continue;
            sawPartial |= p.A() < 255;
            ASSERT_EQ(p.Rgb(), 0xFF0000u) << x << "," << y;
        }
    EXPECT_TRUE(sawPartial);
}

// A reduction by whole factors is the rounded mean of each block of source pixels, whatever
// path the blocks take: two wide straight from the rows (any power-of-two pixel count), other
// sizes through column sums, translucent blocks premultiplied. 45 columns leave a tail after
// the vector bodies.
struct BlockCase {
    std::int32_t Fx, Fy;
};

class BlockMeanTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockMeanTest, WholeFactorReductionGivesTheRoundedBlockMean) {
    const auto [fx, fy] = GetParam();
    constexpr std::int32_t w = 45;
    constexpr std::int32_t h = 5;
    const std::int32_t n = fx * fy;
    std::mt19937 rng(static_cast<std::uint32_t>(fx * 16 + fy));
    const auto blockMean = [&](const TBitmap32& src, std::int32_t x, std::int32_t y) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        for (std::int32_t v = 0; v < fy; ++v)
            for (std::int32_t u = 0; u < fx; ++u)
                for (int c = 0; c < 4; ++c)
                    sums[c] += (src.Pixel(x * fx + u, y * fy + v).Argb >> (8 * c)) & 255;
        std::uint32_t mean = 0;
        for (int c = 0; c < 4; ++c) mean |= ((sums[c] + n / 2) / n) << (8 * c);
        return TColor32(mean);
    };
    for (const bool translucent : {false, true}) {
        // Opaque noise; or dark red (128) under alpha from 128 to 255, a quarter of the pixels
        // transparent black: averaged premultiplied, the red keeps its shade.
        TBitmap32 src(w * fx, h * fy);
        for (std::int32_t y = 0; y < src.Height(); ++y)
            for (std::int32_t x = 0; x < src.Width(); ++x) {
                const std::uint32_t r = rng();
                src.SetPixel(x, y,
                             TColor32(!translucent   ? 0xFF000000u | (r & 0xFFFFFFu)
                                      : (r & 3) == 0 ? 0u
                                                     : (r & 0xFF000000u) | 0x80800000u));
            }
        src.SetResampler(TResampler::Linear);
        TBitmap32 dst(w, h);
        src.DrawTo(dst, dst.BoundsRect());
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const TColor32 mean = blockMean(src, x, y);
                const TColor32 got = dst.Pixel(x, y);
                if (!translucent) {
                    ASSERT_EQ(got, mean) << x << "," << y;
                    continue;
                }
                // Colours come back out of the premultiplied mean: within its rounding.
                ASSERT_EQ(got.A(), mean.A()) << x << "," << y;
                if (mean.A() == 0) continue;
                ASSERT_EQ(got.Argb & 0xFFFFu, 0u) << x << "," << y;
                ASSERT_NEAR(got.R(), 128, 1 + 255 / mean.A()) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, BlockMeanTest,
                         ::testing::Values(BlockCase{2, 2}, BlockCase{2, 1}, BlockCase{2, 4},
                                           BlockCase{2, 3}, BlockCase{3, 3}, BlockCase{4, 1},
                                           BlockCase{1, 5}));

TEST(Transform, IntegerTranslationCopiesAndQuarterTurnMovesPixels) {
    TBitmap32 src = Ramp(10, 6);
    TAffineTransformation t;
    t.Translate(5, 7);
    for (const TResampler r : {TResampler::Nearest, TResampler::Linear}) {
        src.SetResampler(r);
        TBitmap32 dst(40, 30);
        Transform(dst, src, t);
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 40; ++x) {
                const bool in = x >= 5 && x < 15 && y >= 7 && y < 13;
                ASSERT_EQ(dst.Pixel(x, y), in ? src.Pixel(x - 5, y - 7) : clTransparent32)
                    << x << "," << y;
            }
    }
    // A quarter turn counter-clockwise: source (x, y) lands on (y, W - 1 - x), moved into view.
    src.SetResampler(TResampler::Nearest);
    TAffineTransformation turn;
    turn.Rotate(0, 0, 90);
    turn.Translate(0, 10);
    TBitmap32 dst(40, 30);
    Transform(dst, src, turn);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 10; ++x) ASSERT_EQ(dst.Pixel(y, 9 - x), src.Pixel(x, y));
}

TEST(Transform, ProjectiveOntoAnAxisRectangleIsAStretch) {
    TBitmap32 src = Ramp(20, 15);
    TProjectiveTransformation p;
    p.Corners = {TFloatPoint{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    TBitmap32 dst(40, 30);
    Transform(dst, src, p);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x / 2, y / 2));

    // A trapezoid leaves the corners outside it untouched.
    TBitmap32 dst2(40, 30);
    p.Corners = {TFloatPoint{10, 0}, {30, 0}, {40, 30}, {0, 30}};
    Transform(dst2, src, p);
    EXPECT_EQ(dst2.Pixel(1, 1), clTransparent32);
    EXPECT_EQ(dst2.Pixel(20, 1).R(), src.Pixel(10, 0).R());  // the middle column maps to x = 10
    EXPECT_EQ(dst2.Pixel(20, 1).A(), 255);
}

}  // namespace
}  // namespace lumivale
