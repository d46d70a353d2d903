#pragma once
// The two-colour gradient painter of slide backgrounds.
#include <array>
#include <cstdint>

#include "render/Bitmap32.h"

namespace lumivale {

// Step k of n between two colours: each channel c1 + MulDiv(k, c2 - c1, n), low 8 bits.
// A step count of 0 (a background one pixel wide or high) gives colour 1.
TColor32 GradientStepColor(TColor32 c1, TColor32 c2, std::int32_t k, std::int32_t n);

// Painter styles the settings reach: 0 left to right, 1 top to bottom, 2 shrinking ellipses,
// 3 shrinking rectangles, 4 mirrored top and bottom, 5 mirrored left and right, 10 four fans
// from the centre, 12 diagonal. Other styles paint colour 1.
void PaintGradient(TBitmap32& canvas, std::int32_t style, TColor32 color1, const TRect& rect,
                   TColor32 color2);

// The setting "BackgroundStyle" (1..8) to the painter's style; out of range gives style 1.
std::int32_t PainterStyle(std::int32_t backgroundStyle);

}  // namespace lumivale
