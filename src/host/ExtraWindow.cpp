#include "host/ExtraWindow.h"

#include <QPainter>

#include "host/MonitorPlacement.h"
#include "render/Bitmap32Qt.h"

namespace lumivale {

TExtraWindow::TExtraWindow(int slot, QScreen* screen, const QRect& monitorBounds, QColor background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      slot_(slot),
      background_(background) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setWindowTitle(QString("Lumivale monitor %1").arg(slot));
    PlaceOnMonitor(*this, screen, monitorBounds);
}

void TExtraWindow::paintEvent(QPaintEvent*) {
    PaintFrame(*this, source_ ? source_() : nullptr, background_, overlays_);
}

void PaintFrame(QWidget& widget, const TBitmap32* frame, QColor background,
                const TOverlayPainter& overlays) {
    QPainter painter(&widget);
    if (!frame) {
        painter.fillRect(widget.rect(), background);
        return;
    }
    // A frame is shown as the screen shows it, without its alpha: read as RGB32, it is copied
    // into the window's backing store row by row, with no blending and no conversion.
    const QImage image = AsOpaqueQImage(*frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (image.size() == widget.size())
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(widget.rect(), image);
    if (overlays) overlays(painter, widget.size());
}

}  // namespace lumivale
