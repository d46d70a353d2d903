/*
 * Shrinks a group of source rows into one output row, where a pixel is the rounded mean of a block
 * fx columns wide and rowCount rows high. BoxReduceRow first averages what it can straight from
 * the rows, then sends the rest through SumColumns and AverageColumns, with the caller's scratch
 * buffer holding the column sums between them. On the way the pixels are ANDed together, which
 * shows whether all were opaque. If not, the whole row is made again from premultiplied sums, and
 * the false result tells the caller that the output is premultiplied.
 */
#include "render/BoxReduce.h"

#include <algorithm>
#include <cmath>

#include "render/Color32.h"
#include "render/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVALE_X86 1
#endif

namespace lumivale {

// Gives the whole-number part of the reduction, or 1 when the length is not at least halved: 1000
// to 300 gives 3, 1000 to 600 gives 1. The negated comparisons also send NaN to 1, and the limit
// is applied while still in double, so a huge ratio cannot overflow the cast.
std::int32_t BoxFactor(double srcLen, double dstLen) {
    if (!(dstLen > 0) || !(srcLen >= 2 * dstLen)) return 1;
    return static_cast<std::int32_t>(std::min<double>(std::floor(srcLen / dstLen), kMaxBoxFactor));
}

namespace {

// Column sums: four sixteen-bit channel sums per source column (at most 128 rows of 255).

#ifdef LUMIVALE_X86
__attribute__((target("avx2"))) std::uint32_t SumColumnsAvx2(const std::uint32_t* const* rows,
                                                             std::int32_t rowCount,
                                                             std::int32_t width,
                                                             std::uint16_t* sums,
                                                             std::int32_t& done) {
    const __m256i zero = _mm256_setzero_si256();
    // All ones is the neutral start for AND: the top byte of a lane stays 0xFF only while the
    // pixels seen there have alpha 255.
    __m256i all = _mm256_set1_epi32(-1);
    std::int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i lo = zero;
        __m256i hi = zero;
        for (std::int32_t k = 0; k < rowCount; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            all = _mm256_and_si256(all, v);
            // Bytes are widened to sixteen bits before adding; 128 rows of 255 make 32640, which
            // fits.
            lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, zero));
            hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, zero));
        }
        // lo holds pixels 0, 1 | 4, 5 and hi 2, 3 | 6, 7: stored in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 4 * x),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 4 * x + 16),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    // Tells the caller how many columns are summed, a multiple of 8, so that narrower code can
    // continue from there.
    done = x;
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
    std::uint32_t result = 0xFFFFFFFFu;
    for (const std::uint32_t l : lanes) result &= l;
    return result;
}

// Blocks two pixels wide over rowCount rows (2 * rowCount == 1 << shift; `Rows` the same
// count, or 0 for any), straight from the rows, eight output pixels at a time; returns the
// AND of all pixels read.
template <int Rows>
__attribute__((target("avx2"))) std::uint32_t PairBlocksAvx2(const std::uint32_t* const* rows,
                                                             std::int32_t rowCount,
                                                             std::int32_t width, int shift,
                                                             std::uint32_t* out, std::int32_t count,
                                                             std::int32_t& done) {
    // Neighbouring pixels' channels side by side, so that one multiply-add sums them.
    const __m256i sideBySide =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i ones = _mm256_set1_epi8(1);
    // Half the divisor, placed in the sums from the start so that the final shift rounds. For two
    // rows shift is 2 and this is 2: pixels 10, 10, 11, 11 give (42 + 2) >> 2 = 11. Even 128 rows
    // reach only 65280 + 128, within sixteen unsigned bits.
    const __m256i round = _mm256_set1_epi16(static_cast<short>(1 << (shift - 1)));
    const std::int32_t n = Rows > 0 ? Rows : rowCount;
    __m256i all = _mm256_set1_epi32(-1);
    std::int32_t j = done;
    // Eight output pixels read sixteen source pixels per row; the second condition keeps these
    // loads inside the row when count reaches past its last whole block.
    for (; j + 8 <= count && 2 * j + 16 <= width; j += 8) {
        __m256i a = round;  // blocks 0, 1 | 2, 3
        __m256i b = round;  // blocks 4, 5 | 6, 7
        for (std::int32_t k = 0; k < n; ++k) {
            const auto* p = reinterpret_cast<const __m256i*>(rows[k] + 2 * j);
            const __m256i va = _mm256_loadu_si256(p);
            const __m256i vb = _mm256_loadu_si256(p + 1);
            all = _mm256_and_si256(all, _mm256_and_si256(va, vb));
            // Multiplying by ones leaves the values alone and adds neighbours, at most 510 per
            // pair, so the signed result never saturates.
            a = _mm256_add_epi16(a,
                                 _mm256_maddubs_epi16(_mm256_shuffle_epi8(va, sideBySide), ones));
            b = _mm256_add_epi16(b,
                                 _mm256_maddubs_epi16(_mm256_shuffle_epi8(vb, sideBySide), ones));
        }
        const __m256i packed = _mm256_packus_epi16(
            _mm256_srli_epi16(a, shift), _mm256_srli_epi16(b, shift));  // 0 1 4 5 | 2 3 6 7
        // The pack works within 128-bit lanes; 0xD8 picks the 64-bit quarters 0, 2, 1, 3, which
        // restores the order 0 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    done = j;
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
    std::uint32_t result = 0xFFFFFFFFu;
    for (const std::uint32_t l : lanes) result &= l;
    return result;
}

// Four source columns (two pixels' worth each) from p on: their pair means r, r + 1 in the
// low halves of the two lanes, `b` likewise for r + 2, r + 3, combined as r, r + 2 | r + 1, r + 3.
__attribute__((target("avx2"))) inline __m256i PairMeansAvx2(const std::uint16_t* p, __m256i round,
                                                             int shift) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    // The shift moves each lane's second column onto its first, so the low half holds the pair's
    // sum; the upper half is dropped by the unpack below.
    const __m256i sa = _mm256_add_epi16(a, _mm256_srli_si256(a, 8));
    const __m256i sb = _mm256_add_epi16(b, _mm256_srli_si256(b, 8));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(sa, sb), round), shift);
}

// Pixel j is the rounded mean of column sums 2j and 2j + 1 (2^shift pixels in all).
__attribute__((target("avx2"))) void AveragePairsAvx2(const std::uint16_t* sums, std::int32_t width,
                                                      int shift, std::uint32_t* out,
                                                      std::int32_t count, std::int32_t& j) {
    const __m256i round = _mm256_set1_epi16(static_cast<short>(1 << (shift - 1)));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::int32_t i = j;
    // Output pixel i starts at column 2i, and a column has four sums, hence the offset 8 * i. The
    // width condition keeps the sixteen columns read within the sums.
    for (; i + 8 <= count && 2 * i + 16 <= width; i += 8) {
        const __m256i first = PairMeansAvx2(sums + 8 * i, round, shift);        // 0 2 | 1 3
        const __m256i second = PairMeansAvx2(sums + 8 * i + 32, round, shift);  // 4 6 | 5 7
        const __m256i packed = _mm256_packus_epi16(first, second);              // 0 2 4 6 | 1 3 5 7
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permutevar8x32_epi32(packed, order));
    }
    j = i;
}
#endif

// Writes four sums per column in the order blue, green, red, alpha and returns the AND of all
// pixels. The loops share x, so a wider one leaves its remainder to the next; the last alone does
// everything where the vector code is not built.
std::uint32_t SumColumns(const std::uint32_t* const* rows, std::int32_t rowCount,
                         std::int32_t width, std::uint16_t* sums) {
    std::int32_t x = 0;
    std::uint32_t all = 0xFFFFFFFFu;
#ifdef LUMIVALE_X86
    if (pixelrows::HasAvx2()) all &= SumColumnsAvx2(rows, rowCount, width, sums, x);
    const __m128i zero = _mm_setzero_si128();
    __m128i alphas = _mm_set1_epi32(-1);
    for (; x + 4 <= width; x += 4) {
        __m128i lo = zero;
        __m128i hi = zero;
        for (std::int32_t k = 0; k < rowCount; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            alphas = _mm_and_si128(alphas, v);
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x + 8), hi);
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), alphas);
    for (const std::uint32_t l : lanes) all &= l;
#endif
    for (; x < width; ++x) {
        std::uint32_t s[4] = {0, 0, 0, 0};
        for (std::int32_t k = 0; k < rowCount; ++k) {
            const std::uint32_t p = rows[k][x];
            all &= p;
            for (int c = 0; c < 4; ++c) s[c] += (p >> (8 * c)) & 255;
        }
        for (int c = 0; c < 4; ++c) sums[4 * x + c] = static_cast<std::uint16_t>(s[c]);
    }
    return all;
}

// Weighting colours by alpha keeps the hidden colour of transparent pixels out of the mean. Opaque
// red beside transparent white averages to red 128, alpha 128 and no green or blue; plain sums
// would have let the white in.
void SumColumnsPremultiplied(const std::uint32_t* const* rows, std::int32_t rowCount,
                             std::int32_t width, std::uint16_t* sums) {
    std::fill(sums, sums + 4 * static_cast<std::size_t>(width), std::uint16_t{0});
    for (std::int32_t k = 0; k < rowCount; ++k) {
        const std::uint32_t* row = rows[k];
        for (std::int32_t x = 0; x < width; ++x) {
            const TColor32 p(row[x]);
            const std::uint32_t a = p.A();
            std::uint16_t* s = sums + 4 * x;
            s[0] = static_cast<std::uint16_t>(s[0] + Div255(p.B() * a));
            s[1] = static_cast<std::uint16_t>(s[1] + Div255(p.G() * a));
            s[2] = static_cast<std::uint16_t>(s[2] + Div255(p.R() * a));
            s[3] = static_cast<std::uint16_t>(s[3] + a);
        }
    }
}

// 2^32 / n rounded: (sum * Reciprocal(n) + 2^31) >> 32 is sum / n rounded, exactly so for a
// sum of n equal values.
std::uint64_t Reciprocal(std::uint32_t n) {
    // For n = 6 this is 715827883; a sum of 1200 then comes out as exactly 200.
    return ((std::uint64_t{1} << 32) + n / 2) / n;
}

void AverageColumns(const std::uint16_t* sums, std::int32_t width, std::int32_t fx,
                    std::int32_t rowCount, std::uint32_t* out, std::int32_t count) {
    std::int32_t j = 0;
    const auto n = static_cast<std::uint32_t>(fx * rowCount);
#ifdef LUMIVALE_X86
    // Blocks two wide with a power-of-two pixel count can be divided by a shift. n is at least 2
    // here, so shift is at least 1 and the rounding term's shift count is not negative.
    if (fx == 2 && (n & (n - 1)) == 0) {
        const int shift = __builtin_ctz(n);
        if (pixelrows::HasAvx2()) AveragePairsAvx2(sums, width, shift, out, count, j);
        const __m128i round = _mm_set1_epi16(static_cast<short>(1 << (shift - 1)));
        const auto pair = [&](const std::uint16_t* p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            const __m128i sa = _mm_add_epi16(a, _mm_srli_si128(a, 8));
            const __m128i sb = _mm_add_epi16(b, _mm_srli_si128(b, 8));
            return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(sa, sb), round), shift);
        };
        for (; j + 4 <= count && 2 * j + 8 <= width; j += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                             _mm_packus_epi16(pair(sums + 8 * j), pair(sums + 8 * j + 16)));
    }
#endif
    const std::uint64_t whole = Reciprocal(n);
    for (; j < count; ++j) {
        // A block cut off by the right edge averages only the columns it has, and one starting
        // beyond the edge repeats the last column. With width 7 and fx 3, pixel 2 covers column 6
        // alone, and so would pixel 3.
        const std::int32_t x0 = std::min(fx * j, width - 1);
        const std::int32_t x1 = std::min(x0 + fx, width);
        std::uint64_t s[4] = {0, 0, 0, 0};
        for (std::int32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c) s[c] += sums[4 * x + c];
        const auto cells = static_cast<std::uint32_t>((x1 - x0) * rowCount);
        // A cut-off block needs its own divisor, or it would come out too dark. The product stays
        // near the mean times 2^32, well within 64 bits.
        const std::uint64_t m = cells == n ? whole : Reciprocal(cells);
        std::uint32_t px = 0;
        for (int c = 0; c < 4; ++c)
            px |= static_cast<std::uint32_t>((s[c] * m + (std::uint64_t{1} << 31)) >> 32)
                  << (8 * c);
        out[j] = px;
    }
}

}  // namespace

bool BoxReduceRow(const std::uint32_t* const* rows, std::int32_t rowCount, std::int32_t width,
                  std::int32_t fx, std::uint32_t* out, std::int32_t count,
                  std::vector<std::uint16_t>& scratch) {
    // With nothing to do, out is left unwritten and the row counts as opaque.
    if (count <= 0 || width <= 0 || rowCount <= 0) return true;
    // Keeps the rows within the rest array and the sixteen-bit sums; rows beyond the limit are
    // ignored.
    rowCount = std::min(rowCount, kMaxBoxFactor);
    std::uint32_t all = 0xFFFFFFFFu;
    std::int32_t done = 0;  // output pixels made straight from the rows
#ifdef LUMIVALE_X86
    const auto n = static_cast<std::uint32_t>(2 * rowCount);
    if (fx == 2 && (n & (n - 1)) == 0 && pixelrows::HasAvx2()) {
        const int shift = __builtin_ctz(n);
        all &= rowCount == 2 ? PairBlocksAvx2<2>(rows, rowCount, width, shift, out, count, done)
                             : PairBlocksAvx2<0>(rows, rowCount, width, shift, out, count, done);
    }
#endif
    // The rest (or all of a translucent row) through column sums.
    const std::uint32_t* rest[kMaxBoxFactor];
    // done is nonzero only after the pair code, whose finished blocks used fx * done columns; the
    // rest start behind them.
    for (std::int32_t k = 0; k < rowCount; ++k) rest[k] = rows[k] + fx * done;
    const std::int32_t restWidth = width - fx * done;
    // Sized for the full width rather than restWidth, because the premultiplied pass below starts
    // again at column 0.
    scratch.resize(4 * static_cast<std::size_t>(std::max(width, 1)));
    if (restWidth > 0) all &= SumColumns(rest, rowCount, restWidth, scratch.data());
    // One alpha below 255 anywhere in the rows, even in columns outside the blocks, redoes the
    // whole row and overwrites the pixels already made, so straight and premultiplied results
    // never mix within it. Fully opaque rows need no weighting, as both forms are then equal.
    if ((all >> 24) != 0xFFu) {
        SumColumnsPremultiplied(rows, rowCount, width, scratch.data());
        AverageColumns(scratch.data(), width, fx, rowCount, out, count);
        return false;
    }
    if (done < count)
        AverageColumns(scratch.data(), restWidth, fx, rowCount, out + done, count - done);
    return true;
}

}  // namespace lumivale
