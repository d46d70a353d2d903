#pragma once
// Qt stands in for the platform's canvas: a QImage that shares a bitmap's pixels lets QPainter
// draw text and shapes straight into it, and decoded pictures come in as QImages.
#include <QImage>

#include "render/Bitmap32.h"

namespace lumivale {

// A QImage over the bitmap's own pixels (Format_ARGB32, no copy). It is valid while the
// bitmap keeps its size; paint on it, never resize it.
QImage AsQImage(TBitmap32& bitmap);
// A read-only view; copy it before keeping it.
QImage AsConstQImage(const TBitmap32& bitmap);
// A read-only view that ignores alpha (Format_RGB32), as a frame is shown on screen.
QImage AsOpaqueQImage(const TBitmap32& bitmap);

// Sizes the bitmap to the image and copies its pixels (converted to non-premultiplied ARGB).
// A null image gives an empty bitmap. Throws TBitmapError when the image is too large.
void AssignQImage(TBitmap32& bitmap, const QImage& image);
TBitmap32 BitmapFromQImage(const QImage& image);

}  // namespace lumivale
