#include "host/WallpaperNotice.h"

namespace lumivale {

void TWallpaperNotice::Draw(QPainter& painter, int slot) const {
    if (!ShownOn(slot)) return;
    painter.setPen(Qt::white);
    painter.drawText(100, 200, kText);
}

}  // namespace lumivale
