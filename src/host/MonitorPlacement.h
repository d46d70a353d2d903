#pragma once
// Puts a top-level window on one monitor.
#include <QRect>
#include <QWidget>

class QScreen;

namespace lumivale {

// Gives a top-level window exactly the bounds of a monitor, on that monitor's screen. The screen
// is named, never looked up by a point: screens may overlap in coordinates (separate X screens
// all begin at 0,0, mirrored outputs share theirs), and a point finds only the first of them.
// Without a screen (a platform that has none) the bounds alone place the window.
void PlaceOnMonitor(QWidget& window, QScreen* screen, const QRect& monitorBounds);

}  // namespace lumivale
