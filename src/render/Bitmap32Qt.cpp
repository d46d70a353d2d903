/*
 * Lays QImage headers over a bitmap's pixel memory without copying, and copies a QImage the other
 * way into a bitmap. The views share the bitmap's memory and own none of it, so the bitmap must
 * outlive them.
 */
#include "render/Bitmap32Qt.h"

#include <cstring>

namespace lumivale {

QImage AsQImage(TBitmap32& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(reinterpret_cast<uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_ARGB32);
}

// Built from a const pointer, the QImage copies the pixels before a write to it, so the bitmap
// stays unchanged.
QImage AsConstQImage(const TBitmap32& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_ARGB32);
}

QImage AsOpaqueQImage(const TBitmap32& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

void AssignQImage(TBitmap32& bitmap, const QImage& image) {
    if (image.isNull()) {
        bitmap.SetSize(0, 0);
        return;
    }
    // Checked first, so an oversized picture costs no conversion memory.
    CheckBitmapSize(image.width(), image.height());
    const QImage argb = image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) throw TBitmapError("Out of memory while converting a picture.");
    bitmap.SetSize(argb.width(), argb.height());
    // Copied by rows because a QImage's line stride is its own.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(bitmap.Scanline(y), argb.constScanLine(y),
                    static_cast<std::size_t>(argb.width()) * 4);
}

TBitmap32 BitmapFromQImage(const QImage& image) {
    TBitmap32 b;
    AssignQImage(b, image);
    return b;
}

}  // namespace lumivale
