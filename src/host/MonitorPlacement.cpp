#include "host/MonitorPlacement.h"

#include <QScreen>

namespace lumivale {

void PlaceOnMonitor(QWidget& window, QScreen* screen, const QRect& monitorBounds) {
    // Before the native window exists it is made on that screen at once; afterwards Qt makes
    // it again there when the two screens do not share one desktop.
    if (screen != nullptr) window.setScreen(screen);
    window.setGeometry(monitorBounds);
}

}  // namespace lumivale
