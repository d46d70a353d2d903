#include "host/ExtraWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "render/Bitmap32Qt.h"

namespace lumivale {

void PlaceOnMonitor(QWidget& window, const QRect& monitorBounds) {
    window.winId();
    if (QScreen* screen = QGuiApplication::screenAt(monitorBounds.center()))
        window.windowHandle()->setScreen(screen);
    window.setGeometry(monitorBounds);
}

TExtraWindow::TExtraWindow(int slot, const QRect& monitorBounds, QColor background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      slot_(slot),
      background_(background) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setWindowTitle(QString("Lumivale monitor %1").arg(slot));
    PlaceOnMonitor(*this, monitorBounds);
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
