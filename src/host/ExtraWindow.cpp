#include "host/ExtraWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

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
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}

}  // namespace lumivale
