#pragma once
// Whole-block averaging, the first step of large linear reductions: every output pixel is the
// mean of an fx x fy block of source pixels, so a reduction by 2 or more reads each source
// pixel once, cheaply, and the tent filter after it works on a picture at most twice the size
// of the destination. Blocks with translucent pixels are averaged premultiplied.
#include <cstdint>
#include <vector>

namespace lumivale {

// The block side for one axis of a stretch from srcLen to dstLen pixels: the whole part of
// the reduction when it is at least 2 (at most kMaxBoxFactor), else 1.
inline constexpr std::int32_t kMaxBoxFactor = 128;
std::int32_t BoxFactor(double srcLen, double dstLen);

// Averages the blocks of `rowCount` source rows (each pointer at the first column of the block
// grid, `width` pixels readable) into `count` output pixels: pixel j averages columns
// fx * j .. min(fx * j + fx, width) - 1 of every row. The output is premultiplied (equal to
// the plain average when every pixel read is opaque). Returns false when a pixel read was
// translucent. `scratch` is working memory kept between calls.
bool BoxReduceRow(const std::uint32_t* const* rows, std::int32_t rowCount, std::int32_t width,
                  std::int32_t fx, std::uint32_t* out, std::int32_t count,
                  std::vector<std::uint16_t>& scratch);

}  // namespace lumivale
