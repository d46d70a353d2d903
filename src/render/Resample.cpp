#include "render/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/ParallelBands.h"
#include "render/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVALE_X86 1
#endif

namespace lumivale {

void CombineRow(std::uint32_t* dst, const std::uint32_t* src, std::int32_t count, TDrawMode mode,
                std::uint8_t masterAlpha) {
    if (count <= 0) return;
    if (mode == TDrawMode::Opaque)
        pixelrows::Copy(dst, src, static_cast<std::size_t>(count));
    else
        pixelrows::Blend(dst, src, static_cast<std::size_t>(count), masterAlpha);
}

namespace {

constexpr int kWeightBits = 14;  // filter weights sum to 1 << 14
constexpr int kMidBits = 7;      // intermediate rows hold channel * 128 in sixteen bits

// For each destination pixel of one axis: a window of `Taps` consecutive source pixels, all
// inside [lo, hi), and their weights. Weights are stored in pairs, two int16 per int32, as the
// multiply-add instructions take them.
struct TapTable {
    std::int32_t Taps = 0;
    std::int32_t Pairs = 0;
    std::vector<std::int32_t> Start;
    std::vector<std::int16_t> Weights;  // Start.size() * Pairs * 2

    const std::int16_t* WeightsOf(std::size_t i) const { return &Weights[i * Pairs * 2]; }
};

// Destination pixels first .. first + count - 1 of a destination span of dstLen pixels that
// shows the source span [srcStart, srcStart + srcLen); source pixels limited to [lo, hi).
TapTable BuildTaps(std::int32_t first, std::int32_t count, std::int32_t dstLen, double srcStart,
                   double srcLen, std::int32_t lo, std::int32_t hi) {
    const double scale = srcLen / dstLen;
    const double radius = std::max(1.0, scale);
    TapTable t;
    const std::int32_t span = hi - lo;
    t.Taps = std::min<std::int32_t>(span, static_cast<std::int32_t>(std::ceil(2 * radius)));
    t.Pairs = (t.Taps + 1) / 2;
    t.Start.resize(static_cast<std::size_t>(count));
    t.Weights.assign(static_cast<std::size_t>(count) * t.Pairs * 2, 0);
    std::vector<double> w(static_cast<std::size_t>(t.Taps));
    for (std::int32_t i = 0; i < count; ++i) {
        const double u = srcStart + (first + i + 0.5) * scale - 0.5;
        const auto jFirst = static_cast<std::int32_t>(std::floor(u - radius)) + 1;
        const auto jLast = static_cast<std::int32_t>(std::ceil(u + radius)) - 1;
        const std::int32_t start = std::min(std::max(jFirst, lo), hi - t.Taps);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        for (std::int32_t j = jFirst; j <= jLast; ++j) {
            const double weight = 1.0 - std::abs(j - u) / radius;
            if (weight <= 0) continue;
            const std::int32_t at = std::clamp(j, lo, hi - 1) - start;
            w[static_cast<std::size_t>(at)] += weight;
            sum += weight;
        }
        if (sum <= 0) {  // cannot happen for a finite u; keep the nearest pixel
            w[static_cast<std::size_t>(
                std::clamp(static_cast<std::int32_t>(std::lround(u)), lo, hi - 1) - start)] = sum =
                1;
        }
        std::int16_t* out = &t.Weights[static_cast<std::size_t>(i) * t.Pairs * 2];
        std::int32_t total = 0;
        std::int32_t largest = 0;
        for (std::int32_t k = 0; k < t.Taps; ++k) {
            out[k] = static_cast<std::int16_t>(std::lround(w[k] / sum * (1 << kWeightBits)));
            total += out[k];
            if (out[k] > out[largest]) largest = k;
        }
        out[largest] = static_cast<std::int16_t>(out[largest] + (1 << kWeightBits) - total);
        t.Start[static_cast<std::size_t>(i)] = start;
    }
    return t;
}

// Copies a row segment premultiplied.
void Premultiply(const std::uint32_t* src, std::int32_t count, std::uint32_t* out) {
    for (std::int32_t k = 0; k < count; ++k) {
        const TColor32 c(src[k]);
        const std::uint32_t a = c.A();
        out[k] = a == 255 ? c.Argb
                          : TColor32::FromArgb(c.A(), std::uint8_t(Div255(c.R() * a)),
                                               std::uint8_t(Div255(c.G() * a)),
                                               std::uint8_t(Div255(c.B() * a)))
                                .Argb;
    }
}

void Unpremultiply(std::uint32_t* row, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const TColor32 c(row[i]);
        const std::uint32_t a = c.A();
        if (a == 255) continue;
        if (a == 0) {
            row[i] = 0;
            continue;
        }
        const auto un = [a](std::uint32_t v) {
            return std::uint8_t(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
        };
        row[i] = TColor32::FromArgb(c.A(), un(c.R()), un(c.G()), un(c.B())).Argb;
    }
}

#ifdef LUMIVALE_X86
// The vertical pass on eight pixels at a time; returns the AND of all pixels read.
__attribute__((target("avx2"))) std::uint32_t FilterVerticalAvx2(
    const std::uint32_t* const* rows, const std::int16_t* weights, std::int32_t taps,
    std::int32_t count, std::int16_t* out, std::int32_t& done) {
    constexpr int shift = kWeightBits - kMidBits;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    __m256i alphas = _mm256_set1_epi32(-1);
    std::int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i acc[4] = {zero, zero, zero, zero};
        for (std::int32_t k = 0; k < taps; k += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const bool pair = k + 1 < taps;
            const __m256i b =
                pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x)) : zero;
            alphas = _mm256_and_si256(alphas, pair ? _mm256_and_si256(a, b) : a);
            const __m256i w = _mm256_set1_epi32(static_cast<int>(
                static_cast<std::uint16_t>(weights[k]) |
                (pair ? std::uint32_t(static_cast<std::uint16_t>(weights[k + 1])) << 16 : 0)));
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            acc[0] = _mm256_add_epi32(acc[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            acc[1] = _mm256_add_epi32(acc[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            acc[2] = _mm256_add_epi32(acc[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            acc[3] = _mm256_add_epi32(acc[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        for (int q = 0; q < 4; ++q)
            acc[q] = _mm256_srai_epi32(_mm256_add_epi32(acc[q], round), shift);
        // Lane l of acc[q] holds pixels 4l + q' of this group; put them back in order.
        const __m256i p01 = _mm256_packs_epi32(acc[0], acc[1]);  // px 0,1 | 4,5
        const __m256i p23 = _mm256_packs_epi32(acc[2], acc[3]);  // px 2,3 | 6,7
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute2x128_si256(p01, p23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 16),
                            _mm256_permute2x128_si256(p01, p23, 0x31));
    }
    done = x;
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), alphas);
    std::uint32_t all = 0xFFFFFFFFu;
    for (const std::uint32_t l : lanes) all &= l;
    return all;
}
#endif

// Vertical pass: `taps` source rows (8-bit pixels, `count` of them) weighted into one row of
// sixteen-bit channels (value * 128). Returns false when any pixel read was translucent.
bool FilterVertical(const std::uint32_t* const* rows, const std::int16_t* weights,
                    std::int32_t taps, std::int32_t count, std::int16_t* out) {
    constexpr int shift = kWeightBits - kMidBits;
    std::int32_t x = 0;
    std::uint32_t alphaAll = 0xFF000000u;
#ifdef LUMIVALE_X86
    if (pixelrows::HasAvx2()) alphaAll &= FilterVerticalAvx2(rows, weights, taps, count, out, x);
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    __m128i alphas = _mm_set1_epi32(-1);
    for (; x + 4 <= count; x += 4) {
        __m128i acc[4] = {zero, zero, zero, zero};
        std::int32_t k = 0;
        for (; k < taps; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const bool pair = k + 1 < taps;
            const __m128i b =
                pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x)) : zero;
            alphas = _mm_and_si128(alphas, pair ? _mm_and_si128(a, b) : a);
            const __m128i w = _mm_set1_epi32(static_cast<int>(
                static_cast<std::uint16_t>(weights[k]) |
                (pair ? std::uint32_t(static_cast<std::uint16_t>(weights[k + 1])) << 16 : 0)));
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            acc[0] = _mm_add_epi32(acc[0], _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            acc[1] = _mm_add_epi32(acc[1], _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            acc[2] = _mm_add_epi32(acc[2], _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            acc[3] = _mm_add_epi32(acc[3], _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        for (int q = 0; q < 4; ++q) acc[q] = _mm_srai_epi32(_mm_add_epi32(acc[q], round), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(acc[0], acc[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8),
                         _mm_packs_epi32(acc[2], acc[3]));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), alphas);
    for (const std::uint32_t l : lanes) alphaAll &= l;
#endif
    for (; x < count; ++x) {
        for (int c = 0; c < 4; ++c) {
            std::int32_t acc = 0;
            for (std::int32_t k = 0; k < taps; ++k)
                acc += weights[k] * static_cast<std::int32_t>((rows[k][x] >> (8 * c)) & 255);
            out[4 * x + c] = static_cast<std::int16_t>((acc + (1 << (shift - 1))) >> shift);
        }
        for (std::int32_t k = 0; k < taps; ++k) alphaAll &= rows[k][x];
    }
    return (alphaAll & 0xFF000000u) == 0xFF000000u;
}

// Horizontal pass: a row of sixteen-bit channels (from source x = rowX on) into 8-bit pixels.
void FilterHorizontal(const std::int16_t* row, std::int32_t rowX, const TapTable& t,
                      std::uint32_t* out) {
    const auto count = static_cast<std::int32_t>(t.Start.size());
    constexpr int shift = kWeightBits + kMidBits;
#ifdef LUMIVALE_X86
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const std::int32_t full = t.Taps / 2;
    const bool odd = (t.Taps & 1) != 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int16_t* p = row + 4 * (t.Start[static_cast<std::size_t>(i)] - rowX);
        const auto* w = reinterpret_cast<const std::int32_t*>(t.WeightsOf(i));
        __m128i acc = zero;
        for (std::int32_t k = 0; k < full; ++k) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * k));
            const __m128i px = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(w[k])));
        }
        if (odd) {
            const __m128i one =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * (t.Taps - 1)));
            acc = _mm_add_epi32(
                acc, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), _mm_set1_epi32(w[full])));
        }
        acc = _mm_srai_epi32(_mm_add_epi32(acc, round), shift);
        const __m128i words = _mm_packs_epi32(acc, acc);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
#else
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int16_t* p = row + 4 * (t.Start[static_cast<std::size_t>(i)] - rowX);
        const std::int16_t* w = t.WeightsOf(i);
        std::uint32_t px = 0;
        for (int c = 0; c < 4; ++c) {
            std::int32_t acc = 0;
            for (std::int32_t k = 0; k < t.Taps; ++k) acc += w[k] * p[4 * k + c];
            acc = (acc + (1 << (shift - 1))) >> shift;
            px |= static_cast<std::uint32_t>(std::clamp(acc, 0, 255)) << (8 * c);
        }
        out[i] = px;
    }
#endif
}

struct Clip {
    std::int32_t X0, Y0, X1, Y1;              // visible destination pixels
    std::int32_t SrcX0, SrcY0, SrcX1, SrcY1;  // source pixels that may be read
};

void StretchLinear(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                   const TFloatRect& srcRect, const Clip& c, TDrawMode mode, std::uint8_t master) {
    const std::int32_t w = c.X1 - c.X0;
    const TapTable cols = BuildTaps(c.X0 - dstRect.Left, w, dstRect.Width(), srcRect.Left,
                                    srcRect.Width(), c.SrcX0, c.SrcX1);
    const TapTable rows = BuildTaps(c.Y0 - dstRect.Top, c.Y1 - c.Y0, dstRect.Height(), srcRect.Top,
                                    srcRect.Height(), c.SrcY0, c.SrcY1);
    const std::int32_t readX0 = cols.Start.front();
    const std::int32_t readW = cols.Start.back() + cols.Taps - readX0;
    const std::int64_t work = std::int64_t{w} * (c.Y1 - c.Y0) * (cols.Taps + rows.Taps) +
                              std::int64_t{readW} * (c.Y1 - c.Y0) * rows.Taps;
    ForEachBand(c.Y0, c.Y1, work, [&](std::int32_t y0, std::int32_t y1) {
        std::vector<std::int16_t> mid(static_cast<std::size_t>(readW) * 4);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
        std::vector<const std::uint32_t*> taps(static_cast<std::size_t>(rows.Taps));
        std::vector<std::uint32_t> premultiplied;
        for (std::int32_t y = y0; y < y1; ++y) {
            const auto yi = static_cast<std::size_t>(y - c.Y0);
            for (std::int32_t k = 0; k < rows.Taps; ++k)
                taps[static_cast<std::size_t>(k)] = src.Scanline(rows.Start[yi] + k) + readX0;
            const bool opaque =
                FilterVertical(taps.data(), rows.WeightsOf(yi), rows.Taps, readW, mid.data());
            if (!opaque) {
                // Translucent pixels are filtered premultiplied, then divided back out.
                premultiplied.resize(static_cast<std::size_t>(readW) * rows.Taps);
                for (std::int32_t k = 0; k < rows.Taps; ++k) {
                    std::uint32_t* copy = premultiplied.data() + std::size_t(k) * readW;
                    Premultiply(taps[static_cast<std::size_t>(k)], readW, copy);
                    taps[static_cast<std::size_t>(k)] = copy;
                }
                FilterVertical(taps.data(), rows.WeightsOf(yi), rows.Taps, readW, mid.data());
            }
            FilterHorizontal(mid.data(), readX0, cols, out.data());
            if (!opaque) Unpremultiply(out.data(), w);
            CombineRow(dest.Scanline(y) + c.X0, out.data(), w, mode, master);
        }
    });
}

void StretchNearest(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                    const TFloatRect& srcRect, const Clip& c, TDrawMode mode, std::uint8_t master) {
    const std::int32_t w = c.X1 - c.X0;
    const double sx = srcRect.Width() / dstRect.Width();
    const double sy = srcRect.Height() / dstRect.Height();
    std::vector<std::int32_t> xs(static_cast<std::size_t>(w));
    for (std::int32_t x = c.X0; x < c.X1; ++x) {
        const auto u =
            static_cast<std::int32_t>(std::floor(srcRect.Left + (x - dstRect.Left + 0.5) * sx));
        xs[static_cast<std::size_t>(x - c.X0)] = std::clamp(u, c.SrcX0, c.SrcX1 - 1);
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
    for (std::int32_t y = c.Y0; y < c.Y1; ++y) {
        const auto v =
            static_cast<std::int32_t>(std::floor(srcRect.Top + (y - dstRect.Top + 0.5) * sy));
        const std::uint32_t* line = src.Scanline(std::clamp(v, c.SrcY0, c.SrcY1 - 1));
        for (std::int32_t i = 0; i < w; ++i) out[static_cast<std::size_t>(i)] = line[xs[i]];
        CombineRow(dest.Scanline(y) + c.X0, out.data(), w, mode, master);
    }
}

}  // namespace

void StretchDraw(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                 const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                 TResampler resampler) {
    if (dest.Empty() || src.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
    if (mode == TDrawMode::Blend && masterAlpha == 0) return;
    const TRect visible = dstRect.Intersect(dest.BoundsRect());
    if (visible.IsEmpty()) return;
    Clip c{visible.Left, visible.Top, visible.Right, visible.Bottom, 0, 0, 0, 0};
    c.SrcX0 = std::clamp(static_cast<std::int32_t>(std::floor(srcRect.Left)), 0, src.Width() - 1);
    c.SrcY0 = std::clamp(static_cast<std::int32_t>(std::floor(srcRect.Top)), 0, src.Height() - 1);
    c.SrcX1 =
        std::clamp(static_cast<std::int32_t>(std::ceil(srcRect.Right)), c.SrcX0 + 1, src.Width());
    c.SrcY1 =
        std::clamp(static_cast<std::int32_t>(std::ceil(srcRect.Bottom)), c.SrcY0 + 1, src.Height());
    if (resampler == TResampler::Linear)
        StretchLinear(dest, dstRect, src, srcRect, c, mode, masterAlpha);
    else
        StretchNearest(dest, dstRect, src, srcRect, c, mode, masterAlpha);
}

}  // namespace lumivale
