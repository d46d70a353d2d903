#include "overlays/OverlayCanvas.h"

#include "render/Bitmap32Qt.h"

namespace lumivale {

void TBitmapCanvas::Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    DrawBitmap(target_, picture.BoundsRect().Offset(x, y), picture,
               TFloatRect(picture.BoundsRect()), TDrawMode::Blend, 255, TResampler::Nearest);
}

TPainterCanvas::TPainterCanvas(QPainter& painter, QSize size) : painter_(painter), size_(size) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TPainterCanvas::Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    painter_.drawImage(QPoint(x, y), AsConstQImage(picture));
}

}  // namespace lumivale
