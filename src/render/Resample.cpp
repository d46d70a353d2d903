/*
 * Draws a rectangle of one bitmap, stretched, into a rectangle of another. StretchDraw clips the
 * request to the visible destination pixels and works out which source pixels may be read, then
 * hands over to the nearest or the linear path. The linear path builds one weight table per axis,
 * and for each output row filters vertically into sixteen-bit channels, then horizontally back to
 * bytes, and finally copies or blends the row. Tables are built once and only read by the bands,
 * while each band has row buffers of its own.
 */
#include "render/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/BoxReduce.h"
#include "render/ParallelBands.h"
#include "render/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVALE_X86 1
#endif

namespace lumivale {

void CombineRow(std::uint32_t* dst, const std::uint32_t* src, std::int32_t count, TDrawMode mode,
                std::uint8_t masterAlpha) {
    // A negative count would become a huge size_t in the casts below.
    if (count <= 0) return;
    if (mode == TDrawMode::Opaque)
        pixelrows::Copy(dst, src, static_cast<std::size_t>(count));
    else
        pixelrows::Blend(dst, src, static_cast<std::size_t>(count), masterAlpha);
}

void CombineRowOver(std::uint32_t* dst, const std::uint32_t* under, const std::uint32_t* src,
                    std::int32_t count, TDrawMode mode, std::uint8_t masterAlpha, bool opaque) {
    // The caller sets `opaque` only when every pixel of src has alpha 255. Passing false for such
    // a row gives the same pixels through Mix, only with more work.
    if (count <= 0) return;
    // An opaque source pixel at full master alpha covers what lies under it.
    if (mode == TDrawMode::Opaque || (opaque && masterAlpha == 255))
        pixelrows::Copy(dst, src, static_cast<std::size_t>(count));
    else
        pixelrows::Mix(dst, under, src, static_cast<std::size_t>(count), masterAlpha);
}

namespace {

// A window with a single contributing pixel gets the whole 16384, which still fits an int16; one
// more bit would not.
constexpr int kWeightBits = 14;  // filter weights sum to 1 << 14
// The largest channel value is 255 * 128 = 32640, just inside the int16 range.
constexpr int kMidBits = 7;      // intermediate rows hold channel * 128 in sixteen bits

// For each destination pixel of one axis: a window of `Taps` consecutive source pixels, all
// inside [lo, hi), and their weights. Weights are stored in pairs, two int16 per int32, as the
// multiply-add instructions take them.
struct TapTable {
    std::int32_t Taps = 0;
    // (Taps + 1) / 2: an odd window is padded with a zero weight, so the weights can be read in
    // whole pairs.
    std::int32_t Pairs = 0;
    std::vector<std::int32_t> Start;
    std::vector<std::int16_t> Weights;  // Start.size() * Pairs * 2

    const std::int16_t* WeightsOf(std::size_t i) const { return &Weights[i * Pairs * 2]; }
};

// Destination pixels first .. first + count - 1 of a destination span of dstLen pixels that
// shows the source span [srcStart, srcStart + srcLen); source pixels limited to [lo, hi).
TapTable BuildTaps(std::int32_t first, std::int32_t count, std::int32_t dstLen, double srcStart,
                   double srcLen, std::int32_t lo, std::int32_t hi) {
    // Source pixels per destination pixel: below 1 when enlarging, above 1 when reducing.
    const double scale = srcLen / dstLen;
    // Half the width of the tent. Enlarging keeps it at 1, which is plain interpolation between
    // two neighbours; reducing widens it so that no source pixel is skipped.
    const double radius = std::max(1.0, scale);
    TapTable t;
    const std::int32_t span = hi - lo;
    // An open interval of length 2 * radius holds at most ceil(2 * radius) whole numbers: a scale
    // of 1.5 needs 3 taps. A narrower source range caps the window.
    t.Taps = std::min<std::int32_t>(span, static_cast<std::int32_t>(std::ceil(2 * radius)));
    t.Pairs = (t.Taps + 1) / 2;
    t.Start.resize(static_cast<std::size_t>(count));
    t.Weights.assign(static_cast<std::size_t>(count) * t.Pairs * 2, 0);
    std::vector<double> w(static_cast<std::size_t>(t.Taps));
    for (std::int32_t i = 0; i < count; ++i) {
        // Pixel centres lie at half positions. Two source pixels shown on four (scale 0.5) put
        // destination pixel 1 at u = 1.5 * 0.5 - 0.5 = 0.25, so source pixels 0 and 1 get weights
        // 0.75 and 0.25, stored as 12288 and 4096.
        const double u = srcStart + (first + i + 0.5) * scale - 0.5;
        // First and last whole numbers strictly inside u - radius .. u + radius; those exactly on
        // the rim would weigh nothing.
        const auto jFirst = static_cast<std::int32_t>(std::floor(u - radius)) + 1;
        const auto jLast = static_cast<std::int32_t>(std::ceil(u + radius)) - 1;
        // Near an edge the window is pushed inwards so that all Taps pixels can be read; the
        // weights are placed relative to this shifted start.
        const std::int32_t start = std::min(std::max(jFirst, lo), hi - t.Taps);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        for (std::int32_t j = jFirst; j <= jLast; ++j) {
            const double weight = 1.0 - std::abs(j - u) / radius;
            if (weight <= 0) continue;
            // Weight that falls outside [lo, hi) goes to the nearest edge pixel, as if the edge
            // were repeated. In the example above, destination pixel 0 has u = -0.25, and the 0.25
            // meant for source pixel -1 is added to pixel 0.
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
        // Rounding can miss the exact sum: three equal weights give 3 * 5461 = 16383. The largest
        // takes the difference, becoming 5462, so a flat colour and an alpha of 255 come through
        // unchanged.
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
        // Opaque pixels are their own premultiplied form. At alpha 128 a red of 200 becomes 100.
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
            // Avoids dividing by zero below and clears any colour left in an invisible pixel.
            row[i] = 0;
            continue;
        }
        // Rounded division by alpha: 100 at alpha 128 gives (25500 + 64) / 128 = 199. The cap
        // matters when a colour exceeds its alpha: 11 at alpha 10 gives 281, which would wrap to
        // 25 in a byte.
        const auto un = [a](std::uint32_t v) {
            return std::uint8_t(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
        };
        row[i] = TColor32::FromArgb(c.A(), un(c.R()), un(c.G()), un(c.B())).Argb;
    }
}

#ifdef LUMIVALE_X86
// Two source rows of eight pixels each, weighted by a pair of int16 weights, added to the four
// accumulators (pixels 0, 4 | 1, 5 | 2, 6 | 3, 7 by lane, one channel per int32).
__attribute__((target("avx2"))) inline void AddRowPairAvx2(__m256i a, __m256i b, __m256i w,
                                                           __m256i* acc) {
    const __m256i zero = _mm256_setzero_si256();
    // Interleaving the bytes puts the same channel of both rows side by side, so after widening
    // one multiply-add yields a * w0 + b * w1 for each channel.
    const __m256i lo = _mm256_unpacklo_epi8(a, b);
    const __m256i hi = _mm256_unpackhi_epi8(a, b);
    acc[0] = _mm256_add_epi32(acc[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
    acc[1] = _mm256_add_epi32(acc[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
    acc[2] = _mm256_add_epi32(acc[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
    acc[3] = _mm256_add_epi32(acc[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
}

// The vertical pass on eight pixels at a time for windows of up to 16 rows; returns the AND of
// all pixels read.
__attribute__((target("avx2"))) std::uint32_t FilterVerticalAvx2(
    const std::uint32_t* const* rows, const std::int16_t* weights, std::int32_t taps,
    std::int32_t count, std::int16_t* out, std::int32_t& done) {
    // Dropping 7 of the 14 weight bits leaves the result scaled by 128: 255 * 16384 >> 7 = 32640.
    constexpr int shift = kWeightBits - kMidBits;
    constexpr std::int32_t kMaxPairs = 8;
    done = 0;
    const std::int32_t pairs = taps / 2;
    // With done = 0 the caller's narrower loops take the entire row, and the all-ones result
    // leaves its alpha test unchanged.
    if (taps > 2 * kMaxPairs) return 0xFFFFFFFFu;
    const bool odd = (taps & 1) != 0;
    __m256i w[kMaxPairs + 1];
    for (std::int32_t k = 0; k < (taps + 1) / 2; ++k) {
        // The cast to uint16 keeps a sign bit of the low weight from spreading into the half that
        // holds the other weight.
        const auto lo = static_cast<std::uint16_t>(weights[2 * k]);
        const auto hi = 2 * k + 1 < taps ? static_cast<std::uint16_t>(weights[2 * k + 1]) : 0u;
        w[k] = _mm256_set1_epi32(static_cast<int>(lo | (std::uint32_t{hi} << 16)));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    __m256i alphas = _mm256_set1_epi32(-1);
    std::int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i acc[4] = {zero, zero, zero, zero};
        for (std::int32_t k = 0; k < pairs; ++k) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k] + x));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k + 1] + x));
            // The AND of alphas is 255 only if each of them is 255, so one running value per lane
            // is enough to detect translucency.
            alphas = _mm256_and_si256(alphas, _mm256_and_si256(a, b));
            AddRowPairAvx2(a, b, w[k], acc);
        }
        // The last row of an odd window is paired with zeros, and is the only one of the two added
        // to the alpha test.
        if (odd) {
            const __m256i a =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[taps - 1] + x));
            alphas = _mm256_and_si256(alphas, a);
            AddRowPairAvx2(a, zero, w[pairs], acc);
        }
        for (int q = 0; q < 4; ++q)
            acc[q] = _mm256_srai_epi32(_mm256_add_epi32(acc[q], round), shift);
        // Lane l of acc[q] holds pixels 4l + q' of this group; put them back in order.
        const __m256i p01 = _mm256_packs_epi32(acc[0], acc[1]);  // px 0,1 | 4,5
        const __m256i p23 = _mm256_packs_epi32(acc[2], acc[3]);  // px 2,3 | 6,7
        // Packing works within 128-bit lanes, so the low halves (0x20) form pixels 0 to 3 and the
        // high halves (0x31, stored below) pixels 4 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute2x128_si256(p01, p23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 16),
                            _mm256_permute2x128_si256(p01, p23, 0x31));
    }
    // A multiple of eight; the caller finishes the remaining pixels.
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
    // x comes back as the number of pixels already written, and the loops below continue from
    // there. They use the same weights, rounding and shift, so a pixel's value does not depend on
    // which loop made it.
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
            // The zero row that stands in for a missing partner must stay out of the AND, or each
            // odd window would look translucent.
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
        // Four int16 per pixel, so pixel x starts at out + 4 * x. The saturating pack changes
        // nothing here, as 32640 is the largest value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(acc[0], acc[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8),
                         _mm_packs_epi32(acc[2], acc[3]));
    }
    // If the loop above did not run, the lanes are still all ones and have no effect.
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), alphas);
    for (const std::uint32_t l : lanes) alphaAll &= l;
#endif
    for (; x < count; ++x) {
        for (int c = 0; c < 4; ++c) {
            std::int32_t acc = 0;
            for (std::int32_t k = 0; k < taps; ++k)
                acc += weights[k] * static_cast<std::int32_t>((rows[k][x] >> (8 * c)) & 255);
            // Adding half of the divisor before the shift rounds to nearest, as in the vector
            // loops.
            out[4 * x + c] = static_cast<std::int16_t>((acc + (1 << (shift - 1))) >> shift);
        }
        for (std::int32_t k = 0; k < taps; ++k) alphaAll &= rows[k][x];
    }
    // Only the top byte counts; the colour bits gathered along the way are ignored. A single alpha
    // of 254 already clears a bit.
    return (alphaAll & 0xFF000000u) == 0xFF000000u;
}

#ifdef LUMIVALE_X86
// The horizontal taps laid out for the AVX2 pass: where each output pixel's window starts in
// the row (in int16, from the first window on), and for output pixels 2m, 2m + 1 and tap pair
// k eight int32 (each a pair of int16 weights), four for each pixel.
struct WideTaps {
    std::int32_t Pairs = 0;
    std::vector<std::int32_t> Offsets;
    std::vector<std::int32_t> Weights;
};

WideTaps MakeWideTaps(const TapTable& t) {
    const auto count = static_cast<std::int32_t>(t.Start.size());
    WideTaps wide;
    wide.Pairs = t.Pairs;
    wide.Offsets.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        wide.Offsets[static_cast<std::size_t>(i)] = 4 * (t.Start[i] - t.Start.front());
    // One block of eight per tap pair for each two output pixels. An odd last pixel gets no entry,
    // which is enough because the AVX2 pass works in whole groups of four.
    wide.Weights.resize(static_cast<std::size_t>(count / 2) * t.Pairs * 8);
    for (std::int32_t i = 0; i + 1 < count; i += 2)
        for (std::int32_t k = 0; k < t.Pairs; ++k)
            for (std::int32_t h = 0; h < 2; ++h) {
                std::int32_t w;
                // memcpy takes two neighbouring int16 weights as one int32, in the order the
                // multiply-add expects.
                std::memcpy(&w, t.WeightsOf(static_cast<std::size_t>(i + h)) + 2 * k, sizeof w);
                std::int32_t* at =
                    &wide.Weights[((static_cast<std::size_t>(i) / 2) * t.Pairs + k) * 8];
                // The same pair four times, once per channel. With 2 pairs, pixel 3 and pair 1 (i
                // = 2, h = 1) land at (1 * 2 + 1) * 8 + 4 = 28 up to 31.
                std::fill(at + 4 * h, at + 4 * h + 4, w);
            }
    return wide;
}

// Four output pixels at a time, one per 128-bit half of each accumulator; `Pairs` tap pairs
// (0: as many as the table says). Reads whole tap pairs, so the row holds one readable pixel
// past the last window.
template <int Pairs>
__attribute__((target("avx2"))) std::int32_t FilterHorizontalAvx2(const std::int16_t* row,
                                                                  const WideTaps& t,
                                                                  std::uint32_t* out) {
    constexpr int shift = kWeightBits + kMidBits;
    const auto count = static_cast<std::int32_t>(t.Offsets.size());
    const std::int32_t pairs = Pairs > 0 ? Pairs : t.Pairs;
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    // Two pixels of four int16 channels each, interleaved channel by channel.
    const __m256i interleave =
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                         11, 4, 5, 12, 13, 6, 7, 14, 15);
    // After packing, the 32-bit lanes hold pixels 0, 2, 0, 2 and 1, 3, 1, 3, so lanes 0, 4, 1, 5
    // are pixels 0, 1, 2, 3.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const std::int32_t* offsets = t.Offsets.data();
    const std::int32_t* weights = t.Weights.data();
    std::int32_t i = 0;
    // Four output pixels use two consecutive weight groups of 8 * pairs values each, hence the
    // step of 16 * pairs.
    for (; i + 4 <= count; i += 4, weights += 16 * pairs) {
        const std::int16_t* p0 = row + offsets[i];
        const std::int16_t* p1 = row + offsets[i + 1];
        const std::int16_t* p2 = row + offsets[i + 2];
        const std::int16_t* p3 = row + offsets[i + 3];
        // Starting from the rounding constant saves adding it before the shift.
        __m256i acc01 = round;
        __m256i acc23 = round;
        for (std::int32_t k = 0; k < pairs; ++k) {
            const __m256i v01 = _mm256_inserti128_si256(
                _mm256_castsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 8 * k))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 8 * k)), 1);
            const __m256i v23 = _mm256_inserti128_si256(
                _mm256_castsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + 8 * k))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + 8 * k)), 1);
            const __m256i w01 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * k));
            // Weights of pixels i + 2 and i + 3, which follow the group for i and i + 1.
            const __m256i w23 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * (pairs + k)));
            acc01 = _mm256_add_epi32(acc01,
                                     _mm256_madd_epi16(_mm256_shuffle_epi8(v01, interleave), w01));
            acc23 = _mm256_add_epi32(acc23,
                                     _mm256_madd_epi16(_mm256_shuffle_epi8(v23, interleave), w23));
        }
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(acc01, shift),
                                                 _mm256_srai_epi32(acc23, shift));  // 0 2 | 1 3
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, order)));
    }
    // The number of pixels written, a multiple of four; FilterHorizontal does the rest.
    return i;
}

std::int32_t FilterHorizontalAvx2(const std::int16_t* row, const WideTaps& t, std::uint32_t* out) {
    // Windows of one to three pairs get a body whose inner loop has a constant length. The result
    // is the same as with the general body, which reads the count from the table.
    switch (t.Pairs) {
        case 1:
            return FilterHorizontalAvx2<1>(row, t, out);
        case 2:
            return FilterHorizontalAvx2<2>(row, t, out);
        case 3:
            return FilterHorizontalAvx2<3>(row, t, out);
        default:
            return FilterHorizontalAvx2<0>(row, t, out);
    }
}
#else
// Empty, so that FilterHorizontal keeps one signature on other processors, where the pointer
// passed is null.
struct WideTaps {};
#endif

// Horizontal pass: a row of sixteen-bit channels (from source x = rowX on) into 8-bit pixels.
// `wide` is MakeWideTaps(t) when the AVX2 pass may run (and rowX is the first window's start),
// else null.
void FilterHorizontal(const std::int16_t* row, std::int32_t rowX, const TapTable& t,
                      const WideTaps* wide, std::uint32_t* out) {
    const auto count = static_cast<std::int32_t>(t.Start.size());
    constexpr int shift = kWeightBits + kMidBits;
#ifdef LUMIVALE_X86
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const std::int32_t full = t.Taps / 2;
    const bool odd = (t.Taps & 1) != 0;
    std::int32_t first = 0;
    if (wide != nullptr) first = FilterHorizontalAvx2(row, *wide, out);
    for (std::int32_t i = first; i < count; ++i) {
        // The row begins at source position rowX, not 0, and holds four int16 per pixel.
        const std::int16_t* p = row + 4 * (t.Start[static_cast<std::size_t>(i)] - rowX);
        const auto* w = reinterpret_cast<const std::int32_t*>(t.WeightsOf(i));
        __m128i acc = zero;
        for (std::int32_t k = 0; k < full; ++k) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * k));
            // Moves the second pixel next to the first, channel by channel, so each multiply-add
            // sums both pixels for one channel.
            const __m128i px = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(w[k])));
        }
        if (odd) {
            // Loads the last pixel alone, so this path does not read past its window.
            const __m128i one =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4 * (t.Taps - 1)));
            acc = _mm_add_epi32(
                acc, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), _mm_set1_epi32(w[full])));
        }
        // Removes the 14 weight bits and the 7 bits kept by the vertical pass. The largest sum,
        // 32640 * 16384 = 534773760, fits in 32 bits with the rounding added.
        acc = _mm_srai_epi32(_mm_add_epi32(acc, round), shift);
        // The two saturating packs limit each channel to 0 .. 255, as the clamp does in the scalar
        // body.
        const __m128i words = _mm_packs_epi32(acc, acc);
        out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
#else
    (void)wide;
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
    // Both ranges are half open: X1, Y1, SrcX1 and SrcY1 lie one past the last pixel.
    std::int32_t X0, Y0, X1, Y1;              // visible destination pixels
    std::int32_t SrcX0, SrcY0, SrcX1, SrcY1;  // source pixels that may be read
};

// Linear stretch. A reduction by 2 or more along an axis first averages whole blocks of that
// many source pixels (the block grid starts at the first source pixel that may be read, so a
// clipped draw shows the same pixels as an unclipped one); the tent filter then works on the
// block means, premultiplied, each block row made once per band in a ring of rows.
void StretchLinear(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                   const TFloatRect& srcRect, const Clip& c, TDrawMode mode, std::uint8_t master,
                   const TBitmap32* under) {
    const std::int32_t w = c.X1 - c.X0;
    const std::int32_t fx = BoxFactor(srcRect.Width(), dstRect.Width());
    const std::int32_t fy = BoxFactor(srcRect.Height(), dstRect.Height());
    const bool reduced = fx > 1 || fy > 1;
    // Tent filter coordinates: source pixels, or blocks counted from (SrcX0, SrcY0).
    const std::int32_t originX = reduced ? c.SrcX0 : 0;
    const std::int32_t originY = reduced ? c.SrcY0 : 0;
    const auto blocks = [](std::int32_t from, std::int32_t to, std::int32_t f) {
        // Rounded up so that a partial last block counts: 10 pixels in blocks of 4 make 3 blocks.
        return (to - from + f - 1) / f;
    };
    const TapTable cols =
        BuildTaps(c.X0 - dstRect.Left, w, dstRect.Width(), (srcRect.Left - originX) / fx,
                  srcRect.Width() / fx, reduced ? 0 : c.SrcX0,
                  reduced ? blocks(c.SrcX0, c.SrcX1, fx) : c.SrcX1);
    const TapTable rows =
        BuildTaps(c.Y0 - dstRect.Top, c.Y1 - c.Y0, dstRect.Height(), (srcRect.Top - originY) / fy,
                  srcRect.Height() / fy, reduced ? 0 : c.SrcY0,
                  reduced ? blocks(c.SrcY0, c.SrcY1, fy) : c.SrcY1);
    // Window starts do not decrease along an axis, so the first and last windows bound everything
    // the row filters read.
    const std::int32_t readX0 = cols.Start.front();
    const std::int32_t readW = cols.Start.back() + cols.Taps - readX0;
    const std::int32_t h = c.Y1 - c.Y0;
    // A rough count of pixel and tap steps for ForEachBand, in 64 bits because the products can
    // exceed 32.
    std::int64_t work =
        std::int64_t{w} * h * (cols.Taps + rows.Taps) + std::int64_t{readW} * h * rows.Taps;
    if (reduced) {
        const std::int64_t blockRows = rows.Start.back() + rows.Taps - rows.Start.front();
        work +=
            std::int64_t{readW} * fx * std::min<std::int64_t>(blockRows * fy, c.SrcY1 - c.SrcY0);
    }
#ifdef LUMIVALE_X86
    const bool avx2 = pixelrows::HasAvx2();
    const WideTaps wide = avx2 ? MakeWideTaps(cols) : WideTaps();
    // MakeWideTaps counts offsets from the first window's start, so the row given to
    // FilterHorizontal must begin at readX0.
    const WideTaps* wideTaps = avx2 ? &wide : nullptr;
#else
    const WideTaps* wideTaps = nullptr;
#endif
    // Source pixels readable from the first block column on (the last block may be partial).
    const std::int32_t blockX = c.SrcX0 + fx * readX0;
    const std::int32_t blockWidth = std::min(fx * readW, c.SrcX1 - blockX);
    // Buffers declared inside the lambda belong to one band. What it captures from outside is only
    // read, except dest, where a band writes just its own rows.
    ForEachBand(c.Y0, c.Y1, work, [&](std::int32_t y0, std::int32_t y1) {
        // One pixel more than a row: the AVX2 pass reads whole tap pairs.
        std::vector<std::int16_t> mid(static_cast<std::size_t>(readW + 1) * 4);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
        std::vector<const std::uint32_t*> taps(static_cast<std::size_t>(rows.Taps));
        std::vector<std::uint32_t> premultiplied;
        // Block rows: row r lives in slot r % Taps while it is needed.
        std::vector<std::uint32_t> ring;
        std::vector<std::int32_t> ringRow;
        std::vector<const std::uint32_t*> blockRows(static_cast<std::size_t>(fy));
        std::vector<std::uint16_t> scratch;
        if (reduced) {
            ring.resize(static_cast<std::size_t>(rows.Taps) * readW);
            // No block row has index -1, so the first use of each slot computes its row.
            ringRow.assign(static_cast<std::size_t>(rows.Taps), -1);
        }
        for (std::int32_t y = y0; y < y1; ++y) {
            const auto yi = static_cast<std::size_t>(y - c.Y0);
            for (std::int32_t k = 0; k < rows.Taps; ++k) {
                const std::int32_t r = rows.Start[yi] + k;
                if (!reduced) {
                    taps[static_cast<std::size_t>(k)] = src.Scanline(r) + readX0;
                    continue;
                }
                // Taps consecutive rows have different remainders, so a window does not overwrite
                // itself. With 3 taps, rows 4, 5, 6 sit in slots 1, 2, 0; moving on to 5, 6, 7
                // replaces only slot 1.
                const auto slot = static_cast<std::size_t>(r % rows.Taps);
                std::uint32_t* line = ring.data() + slot * readW;
                if (ringRow[slot] != r) {
                    const std::int32_t top = c.SrcY0 + fy * r;
                    // The last block row may run past SrcY1 and is then averaged over the source
                    // rows that remain.
                    const std::int32_t count = std::min(fy, c.SrcY1 - top);
                    for (std::int32_t q = 0; q < count; ++q)
                        blockRows[static_cast<std::size_t>(q)] = src.Scanline(top + q) + blockX;
                    BoxReduceRow(blockRows.data(), count, blockWidth, fx, line, readW, scratch);
                    ringRow[slot] = r;
                }
                taps[static_cast<std::size_t>(k)] = line;
            }
            const bool opaque =
                FilterVertical(taps.data(), rows.WeightsOf(yi), rows.Taps, readW, mid.data());
            // Block rows are premultiplied already. Source rows are first filtered as they are,
            // which is right when they are opaque; otherwise that result is thrown away and the
            // pass repeated.
            if (!opaque && !reduced) {
                // Translucent pixels are filtered premultiplied, then divided back out.
                premultiplied.resize(static_cast<std::size_t>(readW) * rows.Taps);
                for (std::int32_t k = 0; k < rows.Taps; ++k) {
                    std::uint32_t* copy = premultiplied.data() + std::size_t(k) * readW;
                    Premultiply(taps[static_cast<std::size_t>(k)], readW, copy);
                    // Repoints the window to the copies; the next output row sets these pointers
                    // again.
                    taps[static_cast<std::size_t>(k)] = copy;
                }
                // The returned flag is not needed: `opaque` stays false, so the colours are still
                // divided back out after the horizontal pass.
                FilterVertical(taps.data(), rows.WeightsOf(yi), rows.Taps, readW, mid.data());
            }
            // Over a row of its own, a row that covers what lies under it is filtered straight
            // into the destination.
            std::uint32_t* line = dest.Scanline(y) + c.X0;
            const bool straight = under && (mode == TDrawMode::Opaque || (opaque && master == 255));
            std::uint32_t* filtered = straight ? line : out.data();
            FilterHorizontal(mid.data(), readX0, cols, wideTaps, filtered);
            // Must come before any combining, because the blend expects colours that are not
            // premultiplied.
            if (!opaque) Unpremultiply(filtered, w);
            if (straight) continue;
            if (under)
                CombineRowOver(line, under->Scanline(y) + c.X0, out.data(), w, mode, master,
                               opaque);
            else
                CombineRow(line, out.data(), w, mode, master);
        }
    });
}

void StretchNearest(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                    const TFloatRect& srcRect, const Clip& c, TDrawMode mode, std::uint8_t master,
                    const TBitmap32* under) {
    const std::int32_t w = c.X1 - c.X0;
    const double sx = srcRect.Width() / dstRect.Width();
    const double sy = srcRect.Height() / dstRect.Height();
    std::vector<std::int32_t> xs(static_cast<std::size_t>(w));
    for (std::int32_t x = c.X0; x < c.X1; ++x) {
        // Takes the source pixel under the destination pixel's centre: four pixels shown on two
        // give 0.5 * 2 = 1 and 1.5 * 2 = 3.
        const auto u =
            static_cast<std::int32_t>(std::floor(srcRect.Left + (x - dstRect.Left + 0.5) * sx));
        // Keeps the column inside the readable range, where a fractional or overhanging source
        // rectangle could leave it.
        xs[static_cast<std::size_t>(x - c.X0)] = std::clamp(u, c.SrcX0, c.SrcX1 - 1);
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w));
    for (std::int32_t y = c.Y0; y < c.Y1; ++y) {
        const auto v =
            static_cast<std::int32_t>(std::floor(srcRect.Top + (y - dstRect.Top + 0.5) * sy));
        const std::uint32_t* line = src.Scanline(std::clamp(v, c.SrcY0, c.SrcY1 - 1));
        for (std::int32_t i = 0; i < w; ++i) out[static_cast<std::size_t>(i)] = line[xs[i]];
        // The alphas are not examined here, so `opaque` is passed as false and Mix decides pixel
        // by pixel.
        if (under)
            CombineRowOver(dest.Scanline(y) + c.X0, under->Scanline(y) + c.X0, out.data(), w, mode,
                           master, false);
        else
            CombineRow(dest.Scanline(y) + c.X0, out.data(), w, mode, master);
    }
}

}  // namespace

void StretchDraw(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                 const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                 TResampler resampler) {
    StretchDraw(dest, TDrawClip{dest.BoundsRect()}, dstRect, src, srcRect, mode, masterAlpha,
                resampler);
}

void StretchDraw(TBitmap32& dest, const TDrawClip& clip, const TRect& dstRect, const TBitmap32& src,
                 const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                 TResampler resampler) {
    const TRect area = clip.Rect.Intersect(dest.BoundsRect());
    if (area.IsEmpty()) return;
    // A blend at master alpha 0 would change nothing, so it counts as no drawing, like an empty
    // picture or rectangle.
    const bool draws = !src.Empty() && !dstRect.IsEmpty() && !srcRect.IsEmpty() &&
                       !(mode == TDrawMode::Blend && masterAlpha == 0);
    const TRect visible = draws ? dstRect.Intersect(area) : TRect{};
    // Comes before the early return because the area still needs its background when no part of
    // the picture is visible. The visible part is left to the row loops, which read `Under`
    // themselves.
    if (clip.Under) CopyAround(dest, *clip.Under, area, visible);
    if (visible.IsEmpty()) return;
    Clip c{visible.Left, visible.Top, visible.Right, visible.Bottom, 0, 0, 0, 0};
    // Rounds outwards so that partly covered source pixels count: 2.5 to 5.2 gives 2 up to 6. The
    // clamps leave at least one readable pixel on each axis, which BuildTaps and the nearest path
    // rely on.
    c.SrcX0 = std::clamp(static_cast<std::int32_t>(std::floor(srcRect.Left)), 0, src.Width() - 1);
    c.SrcY0 = std::clamp(static_cast<std::int32_t>(std::floor(srcRect.Top)), 0, src.Height() - 1);
    c.SrcX1 =
        std::clamp(static_cast<std::int32_t>(std::ceil(srcRect.Right)), c.SrcX0 + 1, src.Width());
    c.SrcY1 =
        std::clamp(static_cast<std::int32_t>(std::ceil(srcRect.Bottom)), c.SrcY0 + 1, src.Height());
    if (resampler == TResampler::Linear)
        StretchLinear(dest, dstRect, src, srcRect, c, mode, masterAlpha, clip.Under);
    else
        StretchNearest(dest, dstRect, src, srcRect, c, mode, masterAlpha, clip.Under);
}

}  // namespace lumivale
