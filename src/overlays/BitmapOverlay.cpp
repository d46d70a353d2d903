/*
 * Draws a positioned picture onto a canvas or bitmap, at its own size or stretched, and resizes it
 * to a rectangle. The bitmap versions skip an empty picture before calling DrawBitmap.
 */
#include "overlays/BitmapOverlay.h"

namespace lumivale {

void TBitmapOverlay::DrawTo(TOverlayCanvas& target) const {
    if (!Bitmap.Empty()) target.Blend(Bitmap, Left(), Top());
}

void TBitmapOverlay::DrawTo(TBitmap32& target) const {
    if (Bitmap.Empty()) return;
    DrawBitmap(target, GetBounds(), Bitmap, TFloatRect(Bitmap.BoundsRect()), TDrawMode::Blend, 255,
               TResampler::Nearest);
}

void TBitmapOverlay::DrawTo(TBitmap32& target, const TRect& clip) const {
    if (Bitmap.Empty()) return;
    DrawBitmap(target, TDrawClip{clip}, GetBounds(), Bitmap, TFloatRect(Bitmap.BoundsRect()),
               TDrawMode::Blend, 255, TResampler::Nearest);
}

void TBitmapOverlay::DrawScaled(TBitmap32& target, std::uint8_t alpha, float scale) const {
    if (Bitmap.Empty()) return;
    const std::int32_t left = Left();
    const std::int32_t top = Top();
    // The corner is rounded first and the rounded size added to it. A width of 101 at scale 0.5
    // gives 50.5, hence 50 pixels.
    const TRect dest{left, top, left + Nearest(double{scale} * Width()),
                     top + Nearest(double{scale} * Height())};
    DrawBitmap(target, dest, Bitmap, TFloatRect(Bitmap.BoundsRect()), TDrawMode::Blend, alpha,
               Bitmap.Resampler());
}

void TBitmapOverlay::SetBounds(const TRect& rect) {
    // An inverted rectangle becomes an empty picture, which the draw methods skip.
    Bitmap.SetSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
    X = static_cast<float>(rect.Left);
    Y = static_cast<float>(rect.Top);
}

}  // namespace lumivale
