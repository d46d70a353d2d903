/*
 * Mixes runs of opaque pixels bilinearly in 16.16 fixed point, and solves for which indices of a
 * run keep a coordinate within bounds. SampleOpaqueLinearRun uses the AVX2 body where the
 * processor supports it and the scalar body elsewhere; both round the same way, so the pixels do
 * not depend on the path. The AVX2 body takes blocks of eight and passes the remainder, or a block
 * touching a pixel that is not opaque, to the scalar body, which finds the exact stopping index.
 * Neither body checks positions against the source, so that must be settled before the call.
 */
#include "render/LinearSampling.h"

#include <algorithm>
#include <cstdlib>

#include "render/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lumivale {

namespace {

// Division in C++ truncates toward zero, so negative values are rounded away from zero by hand:
// FloorDiv(-7, 2) is -((7 + 1) / 2) = -4, where -7 / 2 would give -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Uses ceil(x) = -floor(-x): CeilDiv(7, 2) is -FloorDiv(-7, 2) = 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return -FloorDiv(-a, b);
}

std::size_t SampleScalar(const TBitmap32& src, TFixedStep s, std::size_t count,
                         std::uint32_t* out) {
    const std::int32_t stride = src.Width();
    for (std::size_t i = 0; i < count; ++i, s.U += s.DU, s.V += s.DV) {
        // The row offset is multiplied in 64 bits, and the shifts drop the fraction, leaving the
        // upper left of the four neighbours.
        const std::uint32_t* row0 =
            src.Bits() + std::int64_t{stride} * (s.V >> 16) + static_cast<std::int32_t>(s.U >> 16);
        const std::uint32_t* row1 = row0 + stride;
        // The AND keeps a top byte of 0xFF only when all four alphas are 255; a single alpha of
        // 0xFE caps the value at 0xFEFFFFFF. out[i] is left unwritten on this return.
        if ((row0[0] & row0[1] & row1[0] & row1[1]) < 0xFF000000u) return i;
        // The weight is the upper eight of the sixteen fraction bits: U = 0x28000 is column 2 with
        // fx = 128, halfway to column 3.
        out[i] = MixOpaqueNeighbours(row0, row1, std::int32_t(s.U >> 8) & 0xFF,
                                     std::int32_t(s.V >> 8) & 0xFF);
    }
    return count;
}

#if defined(__x86_64__) || defined(__i386__)

// The bytes of four of eight pixels as 16-bit numbers: pixels 0, 1, 4, 5 or 2, 3, 6, 7.
template <bool kHigh>
__attribute__((target("avx2"))) inline __m256i Widen(__m256i p) {
    // Unpacking works within each 128-bit half, hence the split order of the pixels. The final
    // pack in SampleAvx2 works the same way and restores the order 0 to 7.
    const __m256i zero = _mm256_setzero_si256();
    return kHigh ? _mm256_unpackhi_epi8(p, zero) : _mm256_unpacklo_epi8(p, zero);
}

// The per-pixel weights lined up with Widen's pixels.
template <bool kHigh>
__attribute__((target("avx2"))) inline __m256i Spread(__m256i w) {
    // Doubling each 32-bit weight fills the four 16-bit channels of its pixel.
    return kHigh ? _mm256_unpackhi_epi32(w, w) : _mm256_unpacklo_epi32(w, w);
}

// Eight neighbours picked from eight columns of two rows: `lower` chooses the second row.
__attribute__((target("avx2"))) inline __m256i PickFromRows(const std::uint32_t* row,
                                                            std::int32_t width, __m256i column,
                                                            __m256i lower) {
    // Eight pixels are read from each row whatever `column` selects, so the caller must make sure
    // all of them lie inside the picture.
    const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + width));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(upper, column),
                              _mm256_permutevar8x32_epi32(next, column), lower);
}

// One half of eight pixels (unpack picks the half) in 16-bit channels: the four neighbours
// mixed horizontally, then vertically. Weights are the fractions shifted left by 7, so that a
// rounding high multiply gives round(d * f / 256).
template <bool kHigh>
__attribute__((target("avx2"))) inline __m256i MixHalf(__m256i a, __m256i b, __m256i c, __m256i d,
                                                       __m256i wx, __m256i wy) {
    const __m256i fx = Spread<kHigh>(wx), fy = Spread<kHigh>(wy);
    const __m256i a16 = Widen<kHigh>(a), b16 = Widen<kHigh>(b), c16 = Widen<kHigh>(c),
                  d16 = Widen<kHigh>(d);
    // The multiply yields (d * (f << 7) + 0x4000) >> 15, which equals the scalar (d * f + 128) >>
    // 8. For a = 10, b = 20 and f = 128 both add (1280 + 128) >> 8 = 5, giving 15. Changing the
    // rounding here alone would make the two bodies disagree.
    const __m256i top = _mm256_add_epi16(a16, _mm256_mulhrs_epi16(_mm256_sub_epi16(b16, a16), fx));
    const __m256i bottom =
        _mm256_add_epi16(c16, _mm256_mulhrs_epi16(_mm256_sub_epi16(d16, c16), fx));
    return _mm256_add_epi16(top, _mm256_mulhrs_epi16(_mm256_sub_epi16(bottom, top), fy));
}

// Per pixel, its fraction (0..255) shifted left by 7 in both 16-bit halves.
__attribute__((target("avx2"))) inline __m256i Weights(__m256i fractions) {
    // The largest weight, 255 << 7 = 32640, still fits a signed 16-bit number, which the rounding
    // multiply requires; a shift by 8 would overflow into the sign.
    const __m256i shifted = _mm256_slli_epi32(fractions, 7);
    return _mm256_or_si256(shifted, _mm256_slli_epi32(shifted, 16));
}

__attribute__((target("avx2"))) std::size_t SampleAvx2(const TBitmap32& src, TFixedStep s,
                                                       std::size_t count, std::uint32_t* out) {
    const std::int32_t width = src.Width(), height = src.Height();
    const std::uint32_t* bits = src.Bits();
    const auto* gatherBase = reinterpret_cast<const int*>(bits);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i fraction = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t i = 0;
    // The start is advanced in 64 bits block by block, and only the offsets within a block are
    // worked out in 32-bit lanes.
    for (; i + 8 <= count; i += 8, s.U += 8 * s.DU, s.V += 8 * s.DV) {
        // Inside the source the positions fit 32 bits (the caller keeps sources under 32768
        // pixels a side).
        const __m256i u = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<std::int32_t>(s.U)),
            _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<std::int32_t>(s.DU))));
        const __m256i v = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<std::int32_t>(s.V)),
            _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<std::int32_t>(s.DV))));
        const __m256i x0 = _mm256_srai_epi32(u, 16), y0 = _mm256_srai_epi32(v, 16);
        const auto xFirst = static_cast<std::int32_t>(s.U >> 16),
                   xLast = static_cast<std::int32_t>((s.U + 7 * s.DU) >> 16);
        const auto yFirst = static_cast<std::int32_t>(s.V >> 16),
                   yLast = static_cast<std::int32_t>((s.V + 7 * s.DV) >> 16);
        // Positions change in one direction along a run, so the smaller of the two end positions
        // is the smallest of all eight.
        const std::int32_t left = std::min(xFirst, xLast), top = std::min(yFirst, yLast);
        __m256i a, b, c, d;
        // The loads for the right-hand neighbours start at left + 1 and cover eight columns, up to
        // left + 8, hence left + 9 <= width. The lower neighbours may come from row top + 2, which
        // must exist too. At double zoom (DU = 0x8000) eight positions starting at column 10 end
        // at column 13, so `column` runs from 0 to 3.
        if (std::abs(xLast - xFirst) <= 7 && std::abs(yLast - yFirst) <= 1 && left + 9 <= width &&
            top + 2 < height) {
            // A picture zoomed in and turned a little: the eight read at most eight columns
            // of three rows, loaded whole and picked from, instead of gathered one by one.
            const std::uint32_t* base = bits + std::int64_t{top} * width + left;
            const __m256i column = _mm256_sub_epi32(x0, _mm256_set1_epi32(left));
            const __m256i lower =
                _mm256_cmpeq_epi32(_mm256_sub_epi32(y0, _mm256_set1_epi32(top)), one);
            a = PickFromRows(base, width, column, lower);
            b = PickFromRows(base + 1, width, column, lower);
            c = PickFromRows(base + width, width, column, lower);
            d = PickFromRows(base + width + 1, width, column, lower);
        } else {
            // Indices count pixels from the start of the picture; moving the base by 1, width or
            // width + 1 reaches the other three neighbours with the same indices.
            const __m256i at =
                _mm256_add_epi32(_mm256_mullo_epi32(y0, _mm256_set1_epi32(width)), x0);
            a = _mm256_i32gather_epi32(gatherBase, at, 4);
            b = _mm256_i32gather_epi32(gatherBase + 1, at, 4);
            c = _mm256_i32gather_epi32(gatherBase + width, at, 4);
            d = _mm256_i32gather_epi32(gatherBase + width + 1, at, 4);
        }
        const __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
        // The test holds only if all alpha bits are set in all 32 pixels read. On a break, i and s
        // still describe the start of this block, so the scalar body redoes it and keeps the
        // opaque samples before the first failing one.
        if (!_mm256_testc_si256(all, alpha)) break;
        const __m256i wx = Weights(_mm256_and_si256(_mm256_srai_epi32(u, 8), fraction));
        const __m256i wy = Weights(_mm256_and_si256(_mm256_srai_epi32(v, 8), fraction));
        const __m256i pixels = _mm256_packus_epi16(MixHalf<false>(a, b, c, d, wx, wy),
                                                   MixHalf<true>(a, b, c, d, wx, wy));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(pixels, alpha));
    }
    // Also finishes the last count % 8 positions; the sum is the length of the whole written
    // prefix.
    return i + SampleScalar(src, s, count - i, out + i);
}

#endif

}  // namespace

std::size_t SampleOpaqueLinearRun(const TBitmap32& src, TFixedStep step, std::size_t count,
                                  std::uint32_t* out) {
#if defined(__x86_64__) || defined(__i386__)
    // SampleAvx2 is compiled for AVX2 regardless of the build's target, so it may run only after
    // this check.
    if (pixelrows::HasAvx2()) return SampleAvx2(src, step, count, out);
#endif
    return SampleScalar(src, step, count, out);
}

// Solves both inequalities for i with exact integer division and intersects the result with [0,
// count).
TIndexRange IndicesWithin(std::int64_t start, std::int64_t delta, std::int64_t lo, std::int64_t hi,
                          std::int64_t count) {
    std::int64_t first = 0, last = count;
    if (delta == 0) {
        // Without movement every index has the same position, so the answer is the whole run or
        // nothing.
        if (start < lo || start >= hi) last = 0;
    } else if (delta > 0) {
        // Both bounds are the first index reaching a limit. With start = -5, delta = 2, lo = 0, hi
        // = 4 and count = 10, first = ceil(5 / 2) = 3 and last = ceil(9 / 2) = 5: positions 1 and
        // 3.
        first = std::max(first, CeilDiv(lo - start, delta));
        last = std::min(last, CeilDiv(hi - start, delta));
    } else {
        // Going down, the range opens just after the last index still at or above hi and closes
        // after the last one at or above lo. With start = 10, delta = -3, lo = 0 and hi = 8 this
        // gives [1, 4): positions 7, 4 and 1.
        first = std::max(first, FloorDiv(start - hi, -delta) + 1);
        last = std::min(last, FloorDiv(start - lo, -delta) + 1);
    }
    // Raising last to first turns a crossed or negative range into an empty one, so Last - First
    // is never negative.
    return {first, std::max(first, last)};
}

}  // namespace lumivale
