#pragma once
// The white border around a placed picture and the image-frame bitmap that pan-and-zoom and
// rotate-and-zoom move about.
#include "render/Bitmap32.h"

namespace lumivale {

inline constexpr std::int32_t kBorderWidth = 20;

// Twenty one-pixel opaque white outlines around `imageRect` on the slide.
void DrawWhiteBorder(TBitmap32& slide, const TRect& imageRect);

// Sizes and fills the frame from the picture placed at imageRect; with the border the frame
// (and imageRect) grow by 20 on every side. With rotate-and-zoom a one-pixel transparent
// margin surrounds everything.
void BuildImageFrame(const TBitmap32& image, TRect& imageRect, bool border, bool rotateZoom,
                     TBitmap32& frame);

}  // namespace lumivale
