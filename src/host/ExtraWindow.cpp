/*
 * A frameless top-level window that places itself on its monitor when constructed and leaves its
 * painting to its presenter.
 */
#include "host/ExtraWindow.h"

#include "host/MonitorPlacement.h"

namespace lumivale {

TExtraWindow::TExtraWindow(int slot, QScreen* screen, const QRect& monitorBounds, QColor background,
                           TBandWorkers& bands)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      slot_(slot),
      presenter_(*this, bands) {
    presenter_.SetBackground(background);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports mouse moves to a widget only while a button is held down.
    setMouseTracking(true);
    setWindowTitle(QString("Lumivale monitor %1").arg(slot));
    PlaceOnMonitor(*this, screen, monitorBounds);
}

void TExtraWindow::paintEvent(QPaintEvent* event) {
    presenter_.Paint(*event);
}

}  // namespace lumivale
