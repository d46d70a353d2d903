#pragma once
// A picture with a position: what every overlay draws. Positions are floats and are rounded to
// the nearest pixel (ties to even) where a picture is drawn.
#include <cmath>
#include <cstdint>

#include "overlays/OverlayCanvas.h"
#include "render/Bitmap32.h"

namespace lumivale {

// v rounded to the nearest integer, ties to even, kept within the 32-bit range.
inline std::int32_t Nearest(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

class TBitmapOverlay {
  public:
    TBitmapOverlay() { Bitmap.SetDrawMode(TDrawMode::Blend); }

    TBitmap32 Bitmap;  // blended when drawn
    float X = 0;
    float Y = 0;

    // Blends the picture at (Left, Top); an empty picture draws nothing.
    void DrawTo(TOverlayCanvas& target) const;
    void DrawTo(TBitmap32& target) const;
    // The same, writing only the pixels of `clip`.
    void DrawTo(TBitmap32& target, const TRect& clip) const;
    // Blends the picture stretched by `scale` from (Left, Top) at the given master alpha.
    void DrawScaled(TBitmap32& target, std::uint8_t alpha, float scale) const;

    std::int32_t Width() const { return Bitmap.Width(); }
    std::int32_t Height() const { return Bitmap.Height(); }
    std::int32_t Left() const { return Nearest(X); }
    std::int32_t Top() const { return Nearest(Y); }
    TRect GetBounds() const { return TRect::FromSize(Width(), Height()).Offset(Left(), Top()); }
    // Resizes the picture (cleared) to the rectangle and moves it there.
    void SetBounds(const TRect& rect);
};

}  // namespace lumivale
