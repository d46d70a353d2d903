#pragma once
// One frame of a moving slide: the slide's background, then the picture's image frame drawn
// where the motion has taken it (scaled, and turned with rotate-and-zoom) with linear filtering.
#include "render/Bitmap32.h"
#include "slideshow/PanZoom.h"

namespace lumivale {

void DrawPanZoomFrame(TBitmap32& frame, const TBitmap32& background, TBitmap32& imageFrame,
                      const TRect& imageRect, const TPanZoomMotion& motion,
                      const TPanZoomSettings& settings);

}  // namespace lumivale
