#include "host/MonitorPlacement.h"

#include <QScreen>

namespace lumivale {

void PlaceOnMonitor(QWidget& window, QScreen* screen, const QRect& monitorBounds) {
    // Before the native window exists it is made on that screen at once; afterwards Qt makes
    // it again there when the two screens do not share one desktop.
    if (screen != nullptr) window.setScreen(screen);
    window.setGeometry(monitorBounds);
    // The full-screen state on that screen, too: a Wayland client cannot place its windows and
    // asks the compositor for the whole output this way, and an X11 window manager keeps a
    // full-screen window above its panels.
    window.setWindowState(Qt::WindowFullScreen);
}

}  // namespace lumivale
