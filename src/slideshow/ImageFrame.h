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

// Blends the picture part of a frame built by BuildImageFrame (for the picture placed at
// pictureRect, before the border grew it) onto the slide at pictureRect: the pixels the
// picture stretched there would give, without stretching it again.
void DrawFramePicture(const TBitmap32& frame, const TRect& pictureRect, bool border,
                      bool rotateZoom, TBitmap32& slide);

}  // namespace lumivale
