#include "render/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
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

// Copies a row segment premultiplied when any of its pixels is translucent; returns whether
// it did.
bool PremultiplyIfNeeded(const std::uint32_t* src, std::int32_t count,
                         std::vector<std::uint32_t>& out) {
    std::int32_t i = 0;
    while (i < count && (src[i] >> 24) == 255) ++i;
    if (i == count) return false;
    out.resize(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        const TColor32 c(src[k]);
        const std::uint32_t a = c.A();
        out[k] = a == 255 ? c.Argb
                          : TColor32::FromArgb(c.A(), std::uint8_t(Div255(c.R() * a)),
                                               std::uint8_t(Div255(c.G() * a)),
                                               std::uint8_t(Div255(c.B() * a)))
                                .Argb;
    }
    return true;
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

// One source row filtered horizontally into count pixels of four int16 channels.
// `row` holds the source pixels from x = rowX on.
void FilterRow(const std::uint32_t* row, std::int32_t rowX, const TapTable& t, std::int16_t* out) {
    const auto count = static_cast<std::int32_t>(t.Start.size());
#ifdef LUMIVALE_X86
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kWeightBits - kMidBits - 1));
    const bool odd = (t.Taps & 1) != 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t* p = row + (t.Start[static_cast<std::size_t>(i)] - rowX);
        const auto* w = reinterpret_cast<const std::int32_t*>(t.WeightsOf(i));
        __m128i acc = _mm_setzero_si128();
        const std::int32_t full = t.Taps / 2;
        for (std::int32_t k = 0; k < full; ++k) {
            const __m128i px = _mm_unpacklo_epi8(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[2 * k])),
                                  _mm_cvtsi32_si128(static_cast<int>(p[2 * k + 1]))),
                zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(w[k])));
        }
        if (odd) {
            const __m128i one = _mm_cvtsi32_si128(static_cast<int>(p[t.Taps - 1]));
            const __m128i px = _mm_unpacklo_epi8(_mm_unpacklo_epi8(one, one), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(w[full])));
        }
        acc = _mm_srai_epi32(_mm_add_epi32(acc, round), kWeightBits - kMidBits);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(acc, acc));
    }
#else
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t* p = row + (t.Start[static_cast<std::size_t>(i)] - rowX);
        const std::int16_t* w = t.WeightsOf(i);
        std::int32_t acc[4] = {0, 0, 0, 0};
        for (std::int32_t k = 0; k < t.Taps; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * static_cast<std::int32_t>((p[k] >> (8 * c)) & 255);
        for (int c = 0; c < 4; ++c)
            out[4 * i + c] = static_cast<std::int16_t>(
                (acc[c] + (1 << (kWeightBits - kMidBits - 1))) >> (kWeightBits - kMidBits));
    }
#endif
}

// Weighted sum of `taps` filtered rows into count pixels.
void FilterColumns(const std::int16_t* const* rows, const std::int16_t* weights, std::int32_t taps,
                   std::int32_t count, std::uint32_t* out) {
    const std::int32_t values = count * 4;
    constexpr int shift = kWeightBits + kMidBits;
    std::int32_t v = 0;
#ifdef LUMIVALE_X86
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    for (; v + 8 <= values; v += 8) {
        __m128i lo = _mm_setzero_si128();
        __m128i hi = _mm_setzero_si128();
        std::int32_t k = 0;
        for (; k + 2 <= taps; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + v));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + v));
            const __m128i w = _mm_set1_epi32(static_cast<int>(
                static_cast<std::uint16_t>(weights[k]) |
                (std::uint32_t(static_cast<std::uint16_t>(weights[k + 1])) << 16)));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
        }
        if (k < taps) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + v));
            const __m128i w = _mm_set1_epi32(static_cast<std::uint16_t>(weights[k]));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), w));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), w));
        }
        lo = _mm_srai_epi32(_mm_add_epi32(lo, round), shift);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, round), shift);
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + v / 4), _mm_packus_epi16(words, words));
    }
#endif
    for (; v < values; v += 4) {
        std::uint32_t px = 0;
        for (int c = 0; c < 4; ++c) {
            std::int32_t acc = 0;
            for (std::int32_t k = 0; k < taps; ++k) acc += weights[k] * rows[k][v + c];
            acc = (acc + (1 << (shift - 1))) >> shift;
            px |= static_cast<std::uint32_t>(std::clamp(acc, 0, 255)) << (8 * c);
        }
        out[v / 4] = px;
    }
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
    // Filtered source rows, kept in a ring: the windows of successive destination rows only
    // move forward.
    const auto ring = static_cast<std::size_t>(rows.Taps);
    const std::size_t rowValues = static_cast<std::size_t>(w) * 4;
    std::vector<std::int16_t> mid(ring * rowValues);
    std::vector<std::int32_t> midRow(ring, -1);
    std::vector<const std::int16_t*> taps(ring);
    std::vector<std::uint32_t> premultiplied;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
    bool translucent = false;
    const std::int32_t readX0 = cols.Start.front();
    const std::int32_t readX1 = cols.Start.back() + cols.Taps;
    for (std::int32_t y = c.Y0; y < c.Y1; ++y) {
        const auto yi = static_cast<std::size_t>(y - c.Y0);
        const std::int32_t start = rows.Start[yi];
        for (std::int32_t k = 0; k < rows.Taps; ++k) {
            const std::int32_t sy = start + k;
            const std::size_t slot = static_cast<std::size_t>(sy) % ring;
            std::int16_t* buffer = &mid[slot * rowValues];
            if (midRow[slot] != sy) {
                const std::uint32_t* line = src.Scanline(sy);
                if (PremultiplyIfNeeded(line + readX0, readX1 - readX0, premultiplied)) {
                    translucent = true;
                    FilterRow(premultiplied.data(), readX0, cols, buffer);
                } else {
                    FilterRow(line, 0, cols, buffer);
                }
                midRow[slot] = sy;
            }
            taps[static_cast<std::size_t>(k)] = buffer;
        }
        FilterColumns(taps.data(), rows.WeightsOf(yi), rows.Taps, w, out.data());
        if (translucent) Unpremultiply(out.data(), w);
        CombineRow(dest.Scanline(y) + c.X0, out.data(), w, mode, master);
    }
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
