#include "host/MonitorPlacement.h"

#include <QScreen>

#include "platform/Platform.h"

namespace lumivale {

void PlaceOnMonitor(QWidget& window, QScreen* screen, const QRect& monitorBounds) {
    // Before the native window exists it is made on that screen at once; afterwards Qt makes
    // it again there when the two screens do not share one desktop.
    if (screen != nullptr) window.setScreen(screen);
    window.setGeometry(monitorBounds);
    // A Wayland client cannot place its windows: it asks the compositor for the whole output,
    // over its panels, through the full-screen state on that output's screen.
    if (IsWaylandPlatform()) window.setWindowState(Qt::WindowFullScreen);
}

}  // namespace lumivale
