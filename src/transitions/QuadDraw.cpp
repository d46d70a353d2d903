#include "transitions/QuadDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "render/PixelRows.h"
#include "render/Transform.h"

namespace lumivale {
namespace {

using Homography = THomography;

std::int32_t ClampToInt(double v, std::int32_t lo, std::int32_t hi) {
    if (!(v > lo)) return lo;  // also NaN
    if (!(v < hi)) return hi;
    return static_cast<std::int32_t>(v);
}

constexpr double kEdge = 1e-6;        // source pixels: pieces that share an edge overlap by this
constexpr std::int32_t kStrip = 256;  // columns drawn together
// While a destination row is drawn, the source pixels of the row this far below are asked for,
// so that they are in the cache when that row is drawn: a source row read along a strip of
// columns is a few dozen cache lines, too short for the processor to see the pattern and fetch
// ahead by itself, and the display server's copy of the last frame pushes the pictures out of
// the shared cache between frames.
constexpr std::int32_t kAheadRows = 4;

// One destination row seen from the source: pixel i of the row (counted from the first drawn
// one) takes the source pixel under ((U + i dU) / (1 + i dW), (V + i dV) / (1 + i dW)), limited
// to the area that may be read. dW is 0 for an affine mapping.
struct RowMap {
    double U, V, dU, dV, dW;
};

// Pixels first .. first + n - 1 of the row into out[0 .. n - 1]. `later`, when given, maps the
// row kAheadRows below, where pixel laterFirst lies under pixel first of this one: the source
// pixels it will read are fetched into the cache meanwhile.
using GatherFn = void (*)(const std::uint32_t* bits, std::int32_t stride, const TRect& area,
                          const RowMap& m, std::int32_t first, std::int32_t n, std::uint32_t* out,
                          const RowMap* later, std::int32_t laterFirst);

void GatherScalar(const std::uint32_t* __restrict bits, std::int32_t stride, const TRect& area,
                  const RowMap& m, std::int32_t first, std::int32_t n,
                  std::uint32_t* __restrict out, const RowMap*, std::int32_t) {
    const std::int32_t x0 = area.Left, x1 = area.Right - 1, y0 = area.Top, y1 = area.Bottom - 1;
    for (std::int32_t i = 0; i < n; ++i) {
        const double k = first + i;
        const double w = 1 + k * m.dW;
        const std::int32_t iu = ClampToInt(std::floor((m.U + k * m.dU) / w), x0, x1);
        const std::int32_t iv = ClampToInt(std::floor((m.V + k * m.dV) / w), y0, y1);
        out[i] = bits[std::int64_t{iv} * stride + iu];
    }
}

// A row whose source positions lie on one source row: a stretch of that row, positions in
// 32.32 fixed point.
void StretchRowScalar(const std::uint32_t* __restrict row, std::int32_t, std::int32_t lo,
                      std::int32_t hi, double u, double du, std::int32_t n,
                      std::uint32_t* __restrict out) {
    constexpr double kOne = 4294967296.0;
    std::int64_t fu = std::llround(u * kOne);
    const std::int64_t step = std::llround(du * kOne);
    for (std::int32_t i = 0; i < n; ++i, fu += step)
        out[i] = row[std::clamp(std::int32_t(fu >> 32), lo, hi)];
}

// Pixels of a mapping whose source column depends on the destination column only: pixel i takes
// source column columns[i] and source row floor(a[i] + yc b[i]), limited to `area`. The source
// pixels of the row whose centre is `ahead` are fetched into the cache meanwhile.
void ColumnsScalar(const std::uint32_t* __restrict bits, std::int32_t stride, const TRect& area,
                   const std::int32_t* __restrict columns, const float* __restrict a,
                   const float* __restrict b, float yc, float, std::int32_t n,
                   std::uint32_t* __restrict out) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t v = ClampToInt(std::floor(a[i] + yc * b[i]), area.Top, area.Bottom - 1);
        out[i] = bits[std::int64_t{v} * stride + columns[i]];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels of one source row of `width` at the columns in `at`, which rise or fall steadily:
// they lie within sixteen neighbouring pixels unless the row shrinks to less than half, so two
// loads and two permutes serve them. Wider spreads take the gather.
// The columns' place within the sixteen pixels from `base` on (`spread` < 16 and the sixteen
// within the row).
struct NearColumns {
    std::int32_t Base = 0, Spread = 0;
    bool Near = false;
};

__attribute__((target("avx2"))) inline NearColumns ColumnsNear(std::int32_t width, __m256i at) {
    const std::int32_t first = _mm256_extract_epi32(at, 0), last = _mm256_extract_epi32(at, 7);
    const std::int32_t base = std::min(first, last), spread = std::max(first, last) - base;
    return {base, spread, spread < 16 && base + 16 <= width};
}

__attribute__((target("avx2"))) inline __m256i PickNear(const std::uint32_t* row, NearColumns c,
                                                        __m256i at) {
    const __m256i rel = _mm256_sub_epi32(at, _mm256_set1_epi32(c.Base));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c.Base));
    if (c.Spread < 8) return _mm256_permutevar8x32_epi32(low, rel);
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c.Base + 8));
    const __m256i fromHigh = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, rel),
                              _mm256_permutevar8x32_epi32(high, rel), fromHigh);
}

__attribute__((target("avx2"))) inline __m256i PickFromRow(const std::uint32_t* row,
                                                           std::int32_t width, __m256i at) {
    const NearColumns c = ColumnsNear(width, at);
    if (c.Near) return PickNear(row, c, at);
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), at, 4);
}

__attribute__((target("avx2,fma"))) void StretchRowAvx2(const std::uint32_t* row,
                                                        std::int32_t width, std::int32_t lo,
                                                        std::int32_t hi, double u, double du,
                                                        std::int32_t n, std::uint32_t* out) {
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 step = _mm256_set1_ps(float(du));
    const __m256i low = _mm256_set1_epi32(lo), high = _mm256_set1_epi32(hi);
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Each run of eight starts afresh from u, so no error builds up along the row.
        const __m256 pos = _mm256_fmadd_ps(lane, step, _mm256_set1_ps(float(u + i * du)));
        const __m256i at =
            _mm256_max_epi32(_mm256_min_epi32(_mm256_cvtps_epi32(_mm256_floor_ps(pos)), high), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), PickFromRow(row, width, at));
    }
    if (i < n) StretchRowScalar(row, width, lo, hi, u + i * du, du, n - i, out + i);
}

// Eight pixels at the source rows and columns given, both rising or falling steadily: from one
// source row or two neighbouring ones when they lie there, else one by one.
__attribute__((target("avx2"))) inline __m256i PickFromRows(const std::uint32_t* bits,
                                                            std::int32_t stride, __m256i row,
                                                            __m256i at) {
    const std::int32_t first = _mm256_extract_epi32(row, 0);
    const std::int32_t last = _mm256_extract_epi32(row, 7);
    const std::int32_t apart = last - first;
    if (apart >= -1 && apart <= 1) {
        // Each pixel from the last lane's row where it lies on that row, else from the first
        // lane's. One way for one row and for two, so that crossing from one source row to the
        // next along the destination row costs no mispredicted branch.
        const __m256i onLast = _mm256_cmpeq_epi32(row, _mm256_set1_epi32(last));
        const NearColumns c = ColumnsNear(stride, at);
        if (c.Near) {
            const __m256i p0 = PickNear(bits + std::int64_t{first} * stride, c, at);
            const __m256i p1 = PickNear(bits + std::int64_t{last} * stride, c, at);
            return _mm256_blendv_epi8(p0, p1, onLast);
        }
        row = _mm256_blendv_epi8(_mm256_set1_epi32(first), _mm256_set1_epi32(last), onLast);
    }
    // Read one by one: quicker here than the processor's gather.
    alignas(32) std::int32_t at8[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at8),
                       _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(stride)), at));
    return _mm256_setr_epi32(std::int32_t(bits[at8[0]]), std::int32_t(bits[at8[1]]),
                             std::int32_t(bits[at8[2]]), std::int32_t(bits[at8[3]]),
                             std::int32_t(bits[at8[4]]), std::int32_t(bits[at8[5]]),
                             std::int32_t(bits[at8[6]]), std::int32_t(bits[at8[7]]));
}

// Asks for the cache lines of the first and the last of eight pixels (at offsets from bits).
// Always inlined, like FetchCorners: the compiler takes a call that only asks for cache lines
// for one that does nothing, and drops it.
__attribute__((target("avx2"), always_inline)) inline void FetchEnds(const std::uint32_t* bits,
                                                                     __m256i at) {
    _mm_prefetch(reinterpret_cast<const char*>(bits + _mm256_extract_epi32(at, 0)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bits + _mm256_extract_epi32(at, 7)), _MM_HINT_T0);
}

// Asks for the cache lines that PickFromRows reads for eight pixels at offsets `at` from bits,
// in columns `columns` of rows `rows`: the first and the last column in the first and in the
// last pixel's row, or where the pixels lie farther apart, each pixel's line.
__attribute__((target("avx2"), always_inline)) inline void FetchCorners(const std::uint32_t* bits,
                                                                        __m256i at, __m256i columns,
                                                                        __m256i rows) {
    const std::int32_t first = _mm256_extract_epi32(at, 0), last = _mm256_extract_epi32(at, 7);
    const std::int32_t across = _mm256_extract_epi32(columns, 7) - _mm256_extract_epi32(columns, 0);
    const std::int32_t apart = _mm256_extract_epi32(rows, 7) - _mm256_extract_epi32(rows, 0);
    if ((across >= 16 || across <= -16 || apart > 1 || apart < -1)) {
        alignas(32) std::int32_t each[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(each), at);
        for (const std::int32_t k : each)
            _mm_prefetch(reinterpret_cast<const char*>(bits + k), _MM_HINT_T0);
        return;
    }
    _mm_prefetch(reinterpret_cast<const char*>(bits + first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bits + first + across), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bits + last - across), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bits + last), _MM_HINT_T0);
}

// The last pixels of a run, as GatherScalar draws them: the same operations in double
// precision (no fused multiply-add), four pixels at a time, so the same source pixels.
__attribute__((target("avx2"), noinline)) void GatherTailAvx2(const std::uint32_t* bits,
                                                              std::int32_t stride,
                                                              const TRect& area, const RowMap& m,
                                                              std::int32_t first, std::int32_t n,
                                                              std::uint32_t* out) {
    const __m256d lane = _mm256_setr_pd(0, 1, 2, 3), one = _mm256_set1_pd(1);
    const __m256d U = _mm256_set1_pd(m.U), V = _mm256_set1_pd(m.V);
    const __m256d dU = _mm256_set1_pd(m.dU), dV = _mm256_set1_pd(m.dV), dW = _mm256_set1_pd(m.dW);
    const __m256d x0 = _mm256_set1_pd(area.Left), x1 = _mm256_set1_pd(area.Right - 1);
    const __m256d y0 = _mm256_set1_pd(area.Top), y1 = _mm256_set1_pd(area.Bottom - 1);
    constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    for (std::int32_t i = 0; i < n; i += 4) {
        const __m256d k = _mm256_add_pd(_mm256_set1_pd(double(first + i)), lane);
        const __m256d w = _mm256_add_pd(one, _mm256_mul_pd(k, dW));
        const __m256d u =
            _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(U, _mm256_mul_pd(k, dU)), w), kFloor);
        const __m256d v =
            _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(V, _mm256_mul_pd(k, dV)), w), kFloor);
        // Limited as ClampToInt limits (a NaN becomes the low end).
        alignas(16) std::int32_t iu[4], iv[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(iu),
                        _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(u, x0), x1)));
        _mm_store_si128(reinterpret_cast<__m128i*>(iv),
                        _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, y0), y1)));
        for (std::int32_t j = 0; j < 4 && i + j < n; ++j)
            out[i + j] = bits[std::int64_t{iv[j]} * stride + iu[j]];
    }
}

// Eight pixels at a time with the processor's gather, positions in single precision (well
// under a thousandth of a pixel off for pictures of these sizes).
__attribute__((target("avx2,fma"))) void GatherAvx2(const std::uint32_t* bits, std::int32_t stride,
                                                    const TRect& area, const RowMap& m,
                                                    std::int32_t first, std::int32_t n,
                                                    std::uint32_t* out, const RowMap* later,
                                                    std::int32_t laterFirst) {
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 u0 = _mm256_set1_ps(float(m.U)), v0 = _mm256_set1_ps(float(m.V));
    const __m256 du = _mm256_set1_ps(float(m.dU)), dv = _mm256_set1_ps(float(m.dV));
    const __m256 dw = _mm256_set1_ps(float(m.dW)), one = _mm256_set1_ps(1);
    const __m256i x0 = _mm256_set1_epi32(area.Left), x1 = _mm256_set1_epi32(area.Right - 1);
    const __m256i y0 = _mm256_set1_epi32(area.Top), y1 = _mm256_set1_epi32(area.Bottom - 1);
    const __m256i rowStep = _mm256_set1_epi32(stride);
    const auto* base = reinterpret_cast<const int*>(bits);
    const bool affine = m.dW == 0;
    // The row below, roughly (only where to fetch from).
    const RowMap& l = later ? *later : m;
    const __m256 lu0 = _mm256_set1_ps(float(l.U)), lv0 = _mm256_set1_ps(float(l.V));
    const __m256 ldu = _mm256_set1_ps(float(l.dU)), ldv = _mm256_set1_ps(float(l.dV));
    const __m256 ldw = _mm256_set1_ps(float(l.dW));
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (later) {
            const __m256 k = _mm256_add_ps(_mm256_set1_ps(float(laterFirst + i)), lane);
            __m256 u = _mm256_fmadd_ps(k, ldu, lu0), v = _mm256_fmadd_ps(k, ldv, lv0);
            if (!affine) {
                const __m256 inv = _mm256_rcp_ps(_mm256_fmadd_ps(k, ldw, one));
                u = _mm256_mul_ps(u, inv);
                v = _mm256_mul_ps(v, inv);
            }
            const __m256i cu = _mm256_max_epi32(_mm256_min_epi32(_mm256_cvttps_epi32(u), x1), x0);
            const __m256i cv = _mm256_max_epi32(_mm256_min_epi32(_mm256_cvttps_epi32(v), y1), y0);
            FetchEnds(bits, _mm256_add_epi32(_mm256_mullo_epi32(cv, rowStep), cu));
        }
        const __m256 k = _mm256_add_ps(_mm256_set1_ps(float(first + i)), lane);
        __m256 u = _mm256_fmadd_ps(k, du, u0), v = _mm256_fmadd_ps(k, dv, v0);
        if (!affine) {
            const __m256 inv = _mm256_div_ps(one, _mm256_fmadd_ps(k, dw, one));
            u = _mm256_mul_ps(u, inv);
            v = _mm256_mul_ps(v, inv);
        }
        const __m256i iu = _mm256_cvtps_epi32(_mm256_floor_ps(u));
        const __m256i iv = _mm256_cvtps_epi32(_mm256_floor_ps(v));
        const __m256i cu = _mm256_max_epi32(_mm256_min_epi32(iu, x1), x0);
        const __m256i cv = _mm256_max_epi32(_mm256_min_epi32(iv, y1), y0);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(cv, rowStep), cu);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_i32gather_epi32(base, at, 4));
    }
    if (i < n) GatherTailAvx2(bits, stride, area, m, first + i, n - i, out + i);
}

// The last pixels of a run of columns, as ColumnsScalar draws them: the same single-precision
// operations (no fused multiply-add), eight pixels at once, so the same source pixels.
__attribute__((target("avx2"), noinline)) void ColumnsTailAvx2(
    const std::uint32_t* bits, std::int32_t stride, const TRect& area, const std::int32_t* columns,
    const float* a, const float* b, float yc, std::int32_t n, std::uint32_t* out) {
    alignas(32) float at[8] = {}, step[8] = {};
    alignas(32) std::int32_t row[8];
    std::copy(a, a + n, at);
    std::copy(b, b + n, step);
    const __m256 v = _mm256_round_ps(
        _mm256_add_ps(_mm256_load_ps(at), _mm256_mul_ps(_mm256_set1_ps(yc), _mm256_load_ps(step))),
        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    // Limited as ClampToInt limits (a NaN becomes the top row).
    const __m256 top = _mm256_set1_ps(float(area.Top)),
                 bottom = _mm256_set1_ps(float(area.Bottom - 1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(row),
                       _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, top), bottom)));
    for (std::int32_t i = 0; i < n; ++i) out[i] = bits[std::int64_t{row[i]} * stride + columns[i]];
}

// Eight pixels at a time: where they lie on one source row or two neighbouring ones (the row
// changes slowly along a destination row) they are picked from those rows.
__attribute__((target("avx2,fma"))) void ColumnsAvx2(const std::uint32_t* bits, std::int32_t stride,
                                                     const TRect& area, const std::int32_t* columns,
                                                     const float* a, const float* b, float yc,
                                                     float ahead, std::int32_t n,
                                                     std::uint32_t* out) {
    const __m256 y = _mm256_set1_ps(yc), later = _mm256_set1_ps(ahead);
    const __m256i top = _mm256_set1_epi32(area.Top), bottom = _mm256_set1_epi32(area.Bottom - 1);
    const __m256i rowStep = _mm256_set1_epi32(stride);
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
        const __m256 bv = _mm256_loadu_ps(b + i), av = _mm256_loadu_ps(a + i);
        const __m256i below = _mm256_max_epi32(
            _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_fmadd_ps(later, bv, av)), bottom), top);
        FetchCorners(bits, _mm256_add_epi32(_mm256_mullo_epi32(below, rowStep), at), at, below);
        const __m256 v = _mm256_fmadd_ps(y, bv, av);
        const __m256i row =
            _mm256_max_epi32(_mm256_min_epi32(_mm256_cvtps_epi32(_mm256_floor_ps(v)), bottom), top);
        const __m256i pixels = PickFromRows(bits, stride, row, at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
    }
    if (i < n) ColumnsTailAvx2(bits, stride, area, columns + i, a + i, b + i, yc, n - i, out + i);
}
#endif

using StretchRowFn = decltype(&StretchRowScalar);
using ColumnsFn = decltype(&ColumnsScalar);

struct Kernels {
    GatherFn Gather = &GatherScalar;
    StretchRowFn StretchRow = &StretchRowScalar;
    ColumnsFn Columns = &ColumnsScalar;
};

Kernels PickKernels() {
    Kernels k;
#if defined(__x86_64__) || defined(__i386__)
    if (pixelrows::HasAvx2()) k = {&GatherAvx2, &StretchRowAvx2, &ColumnsAvx2};
#endif
    return k;
}

}  // namespace

namespace {

bool DrawNearest(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to,
                 TDrawMode mode, std::uint8_t master, TShapeMask* drawn) {
    if (dest.Empty() || src.Empty()) return false;
    double area2 = 0, minX = to[0].X, maxX = minX, minY = to[0].Y, maxY = minY;
    for (std::size_t i = 0; i < 4; ++i) {
        const TFloatPoint& p = to[i];
        const TFloatPoint& q = to[(i + 1) % 4];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
        area2 += p.X * q.Y - q.X * p.Y;
        minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    const TFloatRect r{std::min(from.Left, from.Right), std::min(from.Top, from.Bottom),
                       std::max(from.Left, from.Right), std::max(from.Top, from.Bottom)};
    if (!(std::abs(area2) > 1e-6) || r.IsEmpty()) return false;
    Homography h{};
    if (!QuadToRectMapping(to, r, h)) return false;

    // The source pixels that may be read.
    const std::int32_t sx0 = ClampToInt(std::floor(r.Left), 0, src.Width() - 1);
    const std::int32_t sy0 = ClampToInt(std::floor(r.Top), 0, src.Height() - 1);
    const std::int32_t sx1 = ClampToInt(std::ceil(r.Right), sx0 + 1, src.Width());
    const std::int32_t sy1 = ClampToInt(std::ceil(r.Bottom), sy0 + 1, src.Height());
    // A pixel is drawn when its centre maps into the source rectangle, as clipped to the bitmap.
    const double u0 = std::max(r.Left, 0.0) - kEdge, u1 = std::min(r.Right, double(sx1)) + kEdge;
    const double v0 = std::max(r.Top, 0.0) - kEdge, v1 = std::min(r.Bottom, double(sy1)) + kEdge;
    if (!(u1 > u0 + 2 * kEdge) || !(v1 > v0 + 2 * kEdge)) return false;

    const std::int32_t bx0 = ClampToInt(std::floor(minX), 0, dest.Width());
    const std::int32_t bx1 = ClampToInt(std::ceil(maxX), 0, dest.Width());
    const std::int32_t by0 = ClampToInt(std::floor(minY), 0, dest.Height());
    const std::int32_t by1 = ClampToInt(std::ceil(maxY), 0, dest.Height());
    const bool blend = mode == TDrawMode::Blend;
    if (bx0 >= bx1 || (blend && master == 0)) return true;
    const bool affine = std::abs(h[6]) + std::abs(h[7]) <= 1e-14 * std::abs(h[8]);
    // When the source column depends on the destination column only (a picture turning about
    // a vertical line) it is looked up in a table, and each row is cut into the runs that read
    // one source row.
    const double rows = by1 - by0;
    const bool columnsStraight = std::abs(h[1]) * rows <= 1e-9 * std::abs(h[0]) &&
                                 std::abs(h[7]) * rows <= 1e-12 * std::abs(h[8]);
    std::vector<std::int32_t> columns;
    std::vector<float> rowAt, rowStep;
    if (columnsStraight) {
        columns.resize(std::size_t(bx1 - bx0));
        rowAt.resize(columns.size());
        rowStep.resize(columns.size());
        for (std::int32_t x = bx0; x < bx1; ++x) {
            // Source column, and source row = rowAt + yc rowStep.
            const double xc = x + 0.5, w = h[6] * xc + h[8];
            const auto i = std::size_t(x - bx0);
            columns[i] = ClampToInt(std::floor((h[0] * xc + h[2]) / w), sx0, sx1 - 1);
            rowAt[i] = float((h[3] * xc + h[5]) / w);
            rowStep[i] = float(h[4] / w);
        }
    }
    std::vector<std::uint32_t> scratch(blend ? std::size_t(bx1 - bx0) : 0);
    const std::uint32_t* bits = src.Bits();
    const std::int32_t stride = src.Width();
    const TRect area{sx0, sy0, sx1, sy1};
    static const Kernels kernels = PickKernels();

    // Where each row is drawn, and how its pixels map.
    struct Row {
        std::int32_t First = 0, End = 0;  // the drawn pixels
        RowMap Map{};
        enum { Stretch, Columns, Gather } Kind = Gather;
    };
    std::vector<Row> spans(std::size_t(by1 - by0));
    for (std::int32_t y = by0; y < by1; ++y) {
        Row& row = spans[std::size_t(y - by0)];
        const double yc = y + 0.5;
        const double U = h[1] * yc + h[2], V = h[4] * yc + h[5], W = h[7] * yc + h[8];
        // Each condition on the row is linear in the pixel centre xc: a + b xc >= 0.
        const double conditions[5][2] = {{W, h[6]},
                                         {U - u0 * W, h[0] - u0 * h[6]},
                                         {u1 * W - U, u1 * h[6] - h[0]},
                                         {V - v0 * W, h[3] - v0 * h[6]},
                                         {v1 * W - V, v1 * h[6] - h[3]}};
        double lo = bx0 + 0.5, hi = bx1 - 0.5;
        for (const auto& [a, b] : conditions) {
            if (b > 0)
                lo = std::max(lo, -a / b);
            else if (b < 0)
                hi = std::min(hi, -a / b);
            else if (a < 0)
                lo = hi + 1;
        }
        if (!(lo <= hi)) continue;
        row.First = ClampToInt(std::ceil(lo - 0.5), bx0, bx1);
        row.End = ClampToInt(std::floor(hi - 0.5) + 1, bx0, bx1);
        if (row.First >= row.End) continue;
        // The mapping along the row, from its first drawn pixel on.
        const double xc = row.First + 0.5, w0 = W + h[6] * xc;
        row.Map = {(U + h[0] * xc) / w0, (V + h[3] * xc) / w0, h[0] / w0, h[3] / w0,
                   affine ? 0.0 : h[6] / w0};
        const std::int32_t n = row.End - row.First;
        if (std::abs(row.Map.dW) * n <= 1e-12 && std::abs(row.Map.dV) * n <= 1e-7)
            row.Kind = Row::Stretch;  // every pixel on one source row
        else if (columnsStraight)
            row.Kind = Row::Columns;  // the source column from a table, the row steadily changing
    }

    // The picture is drawn in strips of columns, so that the source rows a strip reads stay in
    // the cache from one destination row to the next however slanted the mapping.
    const auto sourceRow = [&](std::int32_t v) { return bits + std::int64_t{v} * stride; };
    for (std::int32_t left = bx0; left < bx1; left += kStrip) {
        const std::int32_t right = std::min(bx1, left + kStrip);
        for (std::int32_t y = by0; y < by1; ++y) {
            const Row& row = spans[std::size_t(y - by0)];
            const std::int32_t xs = std::max(row.First, left), xe = std::min(row.End, right);
            if (xs >= xe) continue;
            const std::int32_t n = xe - xs, first = xs - row.First;
            const RowMap& map = row.Map;
            std::uint32_t* out = blend ? scratch.data() : dest.Scanline(y) + xs;
            if (row.Kind == Row::Stretch) {
                kernels.StretchRow(sourceRow(ClampToInt(std::floor(map.V), sy0, sy1 - 1)), stride,
                                   sx0, sx1 - 1, map.U + first * map.dU, map.dU, n, out);
            } else if (row.Kind == Row::Columns) {
                const auto at = std::size_t(xs - bx0);
                kernels.Columns(bits, stride, area, columns.data() + at, rowAt.data() + at,
                                rowStep.data() + at, float(y + 0.5), float(y + 0.5 + kAheadRows), n,
                                out);
            } else {
                const std::int32_t below = y + kAheadRows;
                const Row* later = below < by1 ? &spans[std::size_t(below - by0)] : nullptr;
                if (later && (later->Kind != Row::Gather || later->First >= later->End))
                    later = nullptr;
                kernels.Gather(bits, stride, area, map, first, n, out,
                               later ? &later->Map : nullptr, later ? xs - later->First : 0);
            }
            if (blend)
                pixelrows::Blend(dest.Scanline(y) + xs, scratch.data(), std::size_t(n), master);
        }
    }
    if (drawn)
        for (std::int32_t y = by0; y < by1; ++y) {
            const Row& row = spans[std::size_t(y - by0)];
            if (row.First < row.End) drawn->AddRect(row.First, y, row.End, y + 1);
        }
    return true;
}

}  // namespace

bool DrawQuadNearest(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from,
                     const TCorners& to, TShapeMask* drawn) {
    return DrawNearest(dest, src, from, to, src.DrawMode(), src.MasterAlpha(), drawn);
}

bool DrawQuad(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to) {
    return DrawQuad(dest, src, from, to, src.DrawSettings());
}

bool DrawQuad(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to,
              const TDrawSettings& how) {
    if (how.Resampler == TResampler::Nearest)
        return DrawNearest(dest, src, from, to, how.Mode, how.MasterAlpha, nullptr);
    TProjectiveTransformation t;
    t.SrcRect = {std::min(from.Left, from.Right), std::min(from.Top, from.Bottom),
                 std::max(from.Left, from.Right), std::max(from.Top, from.Bottom)};
    t.Corners = to;
    Transform(dest, src, t, how);
    return true;
}

namespace {

// Calls run(y, left, right) for every run of pixels that `was` covers and `now` does not.
template <class Run>
void ForEachUncovered(const TShapeMask& was, const TShapeMask& now, Run run) {
    const std::int32_t rows = std::min(was.Height(), now.Height());
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::vector<TSpan>& cover = now.Row(y);
        auto c = cover.begin();
        for (const TSpan& s : was.Row(y)) {
            std::int32_t x = s.Left;
            while (c != cover.end() && c->Right <= x) ++c;
            for (auto k = c; k != cover.end() && k->Left < s.Right && x < s.Right; ++k) {
                if (k->Left > x) run(y, x, k->Left);
                x = std::max(x, k->Right);
            }
            if (x < s.Right) run(y, x, s.Right);
        }
    }
}

}  // namespace

bool ComposePieces(TBitmap32& frame, const std::vector<TPiece>& pieces, const TBitmap32* background,
                   TShapeMask& scratch, const TShapeMask* before) {
    const bool once = std::all_of(pieces.begin(), pieces.end(), [](const TPiece& p) {
        return p.Alpha == 255 && p.Picture->Resampler() == TResampler::Nearest &&
               (p.Picture->DrawMode() == TDrawMode::Opaque || p.Opaque);
    });
    if (once) {
        scratch.Reset(frame.Width(), frame.Height());
        for (const TPiece& p : pieces)
            DrawNearest(frame, *p.Picture, p.Source, p.Dest, TDrawMode::Opaque, 255, &scratch);
        const bool sized = background && background->Width() >= frame.Width() &&
                           background->Height() >= frame.Height();
        if (before && before->Width() == frame.Width() && before->Height() == frame.Height() &&
            (sized || !background)) {
            ForEachUncovered(*before, scratch, [&](std::int32_t y, std::int32_t l, std::int32_t r) {
                std::uint32_t* to = frame.Scanline(y);
                if (background)
                    std::copy(background->Scanline(y) + l, background->Scanline(y) + r, to + l);
                else
                    std::fill(to + l, to + r, clBlack32.Argb);
            });
        } else if (background) {
            CopyOutside(frame, *background, scratch);
        } else {
            FillOutside(frame, scratch, clBlack32);
        }
        return true;
    }
    if (background)
        DrawBitmap(frame, frame.BoundsRect(), *background, TFloatRect(frame.BoundsRect()),
                   TDrawMode::Opaque, 255, TResampler::Nearest);
    else
        frame.Clear(clBlack32);
    for (const TPiece& p : pieces) {
        // The picture's own way of drawing, at the piece's opacity.
        TDrawSettings how = p.Picture->DrawSettings();
        if (p.Opaque) how.Mode = TDrawMode::Opaque;
        if (p.Alpha != 255) how.Mode = TDrawMode::Blend;
        how.MasterAlpha = p.Alpha;
        DrawQuad(frame, *p.Picture, p.Source, p.Dest, how);
    }
    return false;
}

}  // namespace lumivale
