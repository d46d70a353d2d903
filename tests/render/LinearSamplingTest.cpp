#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/Bitmap32.h"
#include "render/LinearSampling.h"
#include "render/PixelRows.h"
#include "render/Transform.h"

namespace lumivale {
namespace {

TBitmap32 Noise(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    TBitmap32 b(w, h);
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) b.SetPixel(x, y, TColor32(0xFF000000u | random()));
    return b;
}

TEST(IndicesWithin, SolvesTheRangeOfALinearRunExactly) {
    struct Case {
        std::int64_t start, delta, lo, hi, count, first, last;
    };
    for (const Case c : {
             Case{0, 1, 0, 10, 20, 0, 10},    // rising, cut by hi
             Case{-5, 2, 0, 100, 20, 3, 20},  // rising, starts below lo (-5 + 3 * 2 = 1)
             Case{-4, 2, 0, 100, 20, 2, 20},  // lands exactly on lo
             Case{20, -3, 0, 10, 20, 4, 7},   // falling: 8, 5, 2 are inside
             Case{9, -1, 0, 10, 5, 0, 5},     // falling, all inside
             Case{5, 0, 0, 10, 7, 0, 7},      // standing inside
             Case{10, 0, 0, 10, 7, 0, 0},     // standing on hi, which is outside
             Case{100, 1, 0, 10, 7, 0, 0},    // never inside
             Case{-100, -1, 0, 10, 7, 0, 0},
         }) {
        const TIndexRange r = IndicesWithin(c.start, c.delta, c.lo, c.hi, c.count);
        if (c.first >= c.last) {
            EXPECT_GE(r.First, r.Last) << c.start << " " << c.delta;
            continue;
        }
        EXPECT_EQ(r.First, c.first) << c.start << " " << c.delta;
        EXPECT_EQ(r.Last, c.last) << c.start << " " << c.delta;
    }
}

// Every sample of a run, whichever way it was read (a few columns picked from whole rows,
// gathered, or one by one), equals the single-pixel mix at its position.
TEST(SampleOpaqueLinearRun, EqualsThePixelByPixelMixForEveryKindOfStep) {
    const TBitmap32 src = Noise(300, 200, 7);
    struct Step {
        double du, dv;
    };
    for (const Step st : {Step{0.83, 0.07}, Step{0.83, -0.07}, Step{1.0, 0.0}, Step{2.7, 0.4},
                          Step{0.3, 1.6}, Step{-0.9, 0.1}}) {
        const std::int64_t count = 61;
        TFixedStep s{std::llround(140.3 * 65536), std::llround(90.6 * 65536),
                     std::llround(st.du * 65536), std::llround(st.dv * 65536)};
        std::vector<std::uint32_t> out(count);
        ASSERT_EQ(SampleOpaqueLinearRun(src, s, count, out.data()), std::size_t(count));
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t u = s.U + i * s.DU, v = s.V + i * s.DV;
            const std::uint32_t* row0 = src.Scanline(std::int32_t(v >> 16)) + (u >> 16);
            ASSERT_EQ(out[i],
                      MixOpaqueNeighbours(row0, row0 + src.Width(), std::int32_t(u >> 8) & 0xFF,
                                          std::int32_t(v >> 8) & 0xFF))
                << st.du << "," << st.dv << " at " << i;
        }
    }
}

TEST(SampleOpaqueLinearRun, StopsBeforeTheFirstPixelWithATranslucentNeighbour) {
    TBitmap32 src = Noise(64, 8, 3);
    src.SetPixel(30, 3, TColor32(0x80FFFFFFu));
    // Along row 3 from x = 2: the sample at x = 29 is the first to read (30, 3).
    const TFixedStep s{2 << 16, 3 << 16, 1 << 16, 0};
    std::vector<std::uint32_t> out(40);
    EXPECT_EQ(SampleOpaqueLinearRun(src, s, out.size(), out.data()), 27u);
}

// A picture turned by a few degrees and zoomed: every pixel within the rounding of 1/256-pixel
// positions and 8-bit weights (three levels on noise, whose neighbours differ by up to 255) of the
// exact bilinear value, the picture's edges smoothed into the background, nothing outside touched.
TEST(Transform, ATurnedZoomedPictureMatchesExactBilinearSampling) {
    TBitmap32 src = Noise(160, 120, 11);
    src.SetResampler(TResampler::Linear);
    src.SetDrawMode(TDrawMode::Blend);
    for (const double degrees : {4.0, -5.85, 30.0}) {
        TAffineTransformation t;
        t.Rotate(80, 60, degrees);
        t.Scale(1.2, 1.2);
        t.Translate(17.3, 9.8);
        TBitmap32 dst(240, 200);
        dst.Clear(TColor32(0xFF102030u));
        Transform(dst, src, t);
        std::array<double, 6> inv{};
        ASSERT_TRUE(t.Invert(inv));
        int inside = 0;
        for (std::int32_t y = 0; y < dst.Height(); ++y)
            for (std::int32_t x = 0; x < dst.Width(); ++x) {
                const double u = inv[0] * (x + 0.5) + inv[1] * (y + 0.5) + inv[2] - 0.5;
                const double v = inv[3] * (x + 0.5) + inv[4] * (y + 0.5) + inv[5] - 0.5;
                const TColor32 got = dst.Pixel(x, y);
                if (u < -1 || v < -1 || u > src.Width() || v > src.Height()) {
                    ASSERT_EQ(got, TColor32(0xFF102030u)) << x << "," << y;
                    continue;
                }
                if (u < 0.01 || v < 0.01 || u > src.Width() - 1.01 || v > src.Height() - 1.01)
                    continue;  // the smoothed edge
                ++inside;
                const auto x0 = std::int32_t(std::floor(u)), y0 = std::int32_t(std::floor(v));
                const double fx = u - x0, fy = v - y0;
                for (const int shift : {0, 8, 16}) {
                    const auto c = [&](std::int32_t px, std::int32_t py) {
                        return double((src.Pixel(px, py).Argb >> shift) & 0xFF);
                    };
                    const double exact = (c(x0, y0) * (1 - fx) + c(x0 + 1, y0) * fx) * (1 - fy) +
                                         (c(x0, y0 + 1) * (1 - fx) + c(x0 + 1, y0 + 1) * fx) * fy;
                    ASSERT_NEAR((got.Argb >> shift) & 0xFF, exact, 3.0)
                        << degrees << " at " << x << "," << y;
                }
                ASSERT_EQ(got.A(), 255);
            }
        EXPECT_GT(inside, 160 * 120);
    }
}

// The three ways a turned picture reaches the destination agree: stored as sampled (opaque
// mode), blended at full master alpha, and blended at half of it.
TEST(Transform, ATurnedPictureBlendsAsItsOwnSamplesWouldAtAnyMasterAlpha) {
    TBitmap32 src = Noise(90, 70, 5);
    src.SetPixel(40, 30, TColor32(0x40FFFFFFu));  // a translucent pixel inside, too
    src.SetResampler(TResampler::Linear);
    TAffineTransformation t;
    t.Rotate(45, 35, 7);
    t.Scale(1.3, 1.3);
    t.Translate(6.4, 3.1);
    TBitmap32 samples(140, 120);
    samples.Clear(TColor32(0));
    src.SetDrawMode(TDrawMode::Opaque);
    Transform(samples, src, t);
    const TColor32 background(0xFF336699u);
    src.SetDrawMode(TDrawMode::Blend);
    for (const std::uint8_t master : {std::uint8_t{255}, std::uint8_t{128}}) {
        src.SetMasterAlpha(master);
        TBitmap32 dst(140, 120);
        dst.Clear(background);
        Transform(dst, src, t);
        for (std::int32_t y = 0; y < dst.Height(); ++y)
            for (std::int32_t x = 0; x < dst.Width(); ++x)
                ASSERT_EQ(dst.Pixel(x, y), BlendPixel(samples.Pixel(x, y), background, master))
                    << int(master) << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace lumivale
