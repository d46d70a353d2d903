#pragma once
// The memory the display server reads a window's pixels from: the image of the window's backing
// store. On X11 with the MIT-SHM extension that image lies in memory shared with the X server,
// which copies it to the screen itself; on Wayland it is the shared buffer the compositor
// reads. A frame composed straight into it is written once.
#include <QImage>
#include <QString>
#include <QWidget>

namespace lumivale {

// Whether frames can be composed into the window's own image: the platform is one whose image
// the display server reads (xcb with MIT-SHM, wayland) or the offscreen one (tests), and `why`
// says what was found.
bool DisplayMemoryUsable(QString* why = nullptr);

// The window's backing-store image while it is being painted (inside its paint event), when it
// is a 32-bit image of the window's size that shows colours as they are written, with rows of
// exactly its width (so a bitmap can borrow it); nullptr otherwise (then the window is painted
// through QPainter).
QImage* WindowImage(QWidget& window);

}  // namespace lumivale
