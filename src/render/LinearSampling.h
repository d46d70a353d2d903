#pragma once
// Bilinear sampling of opaque pictures along a row, in fixed point: the inner loop of turned and
// zoomed draws. Positions are 16.16 fixed point with pixel centres at whole numbers; a sample
// mixes the four neighbours horizontally, then vertically, each step rounded, with 8-bit
// weights.
#include <cstddef>
#include <cstdint>

#include "render/Bitmap32.h"

namespace lumivale {

// A run of source positions: the first at (U, V), each next one (DU, DV) further on.
struct TFixedStep {
    std::int64_t U = 0, V = 0, DU = 0, DV = 0;
};

// The four neighbours row0[0], row0[1], row1[0], row1[1] mixed at fractions fx, fy (0..255).
// Colours only: the result is opaque.
inline std::uint32_t MixOpaqueNeighbours(const std::uint32_t* row0, const std::uint32_t* row1,
                                         std::int32_t fx, std::int32_t fy) {
    std::uint32_t out = 0xFF000000u;
    for (const int shift : {0, 8, 16}) {
        const auto at = [shift](std::uint32_t p) { return std::int32_t((p >> shift) & 0xFF); };
        const std::int32_t top = at(row0[0]) + ((((at(row0[1]) - at(row0[0])) * fx) + 128) >> 8);
        const std::int32_t bottom = at(row1[0]) + ((((at(row1[1]) - at(row1[0])) * fx) + 128) >> 8);
        out |= std::uint32_t(top + ((((bottom - top) * fy) + 128) >> 8)) << shift;
    }
    return out;
}

// Samples `count` positions of `step`, each with its four neighbours inside `src` (the caller
// has checked), into out[0..count). Stops before the first position with a neighbour that is
// not opaque and returns how many were written.
std::size_t SampleOpaqueLinearRun(const TBitmap32& src, TFixedStep step, std::size_t count,
                                  std::uint32_t* out);

// The positions i in [0, count) at which lo <= start + i * delta < hi: a half-open range
// [first, last), empty when first >= last.
struct TIndexRange {
    std::int64_t First = 0, Last = 0;
};
TIndexRange IndicesWithin(std::int64_t start, std::int64_t delta, std::int64_t lo, std::int64_t hi,
                          std::int64_t count);

}  // namespace lumivale
