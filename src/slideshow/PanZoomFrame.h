#pragma once
// One frame of a moving slide: the slide's background, then the picture's image frame drawn
// where the motion has taken it (scaled, and turned with rotate-and-zoom) with linear filtering.
#include "render/Bitmap32.h"
#include "slideshow/PanZoom.h"

namespace lumivale {

void DrawPanZoomFrame(TBitmap32& frame, const TBitmap32& background, TBitmap32& imageFrame,
                      const TRect& imageRect, const TPanZoomMotion& motion,
                      const TPanZoomSettings& settings);

// The same frame's part `rect` composed straight into dest, a bitmap of the background's size:
// each pixel of the part written once, the background only where the picture does not cover
// it, every pixel as DrawPanZoomFrame draws it.
void ComposePanZoomFrame(TBitmap32& dest, const TRect& rect, const TBitmap32& background,
                         const TBitmap32& imageFrame, const TRect& imageRect,
                         const TPanZoomMotion& motion, const TPanZoomSettings& settings);

// The pixels of the frame the picture may cover (the rest is the background).
TRect PanZoomPictureBounds(const TBitmap32& imageFrame, const TRect& imageRect,
                           const TPanZoomMotion& motion, const TPanZoomSettings& settings);

}  // namespace lumivale
