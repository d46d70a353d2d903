#pragma once
// Stretch drawing: a source rectangle of one bitmap into a destination rectangle of another.
// Linear resampling is a separable tent filter that widens with the reduction, so large
// reductions average every source pixel instead of skipping some; enlargements are bilinear.
// Translucent sources are filtered premultiplied, so transparent pixels leave no dark fringe.
#include <cstdint>

#include "render/Bitmap32.h"

namespace lumivale {

void StretchDraw(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                 const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                 TResampler resampler);

// Within a clip (see TDrawClip).
void StretchDraw(TBitmap32& dest, const TDrawClip& clip, const TRect& dstRect, const TBitmap32& src,
                 const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                 TResampler resampler);

// One destination row of `count` pixels in the draw mode (opaque copy or blend).
void CombineRow(std::uint32_t* dst, const std::uint32_t* src, std::int32_t count, TDrawMode mode,
                std::uint8_t masterAlpha);
// The same over the row `under` instead of what dst holds (dst is only written); `opaque` when
// every source pixel is known to be opaque (then under is not read).
void CombineRowOver(std::uint32_t* dst, const std::uint32_t* under, const std::uint32_t* src,
                    std::int32_t count, TDrawMode mode, std::uint8_t masterAlpha, bool opaque);

}  // namespace lumivale
