/*
 * Draws the notice in white, leaving the painter untouched where ShownOn says no.
 */
#include "host/WallpaperNotice.h"

namespace lumivale {

bool TWallpaperNotice::Draw(QPainter& painter, int slot) const {
    if (!ShownOn(slot)) return false;
    painter.setPen(Qt::white);
    painter.drawText(100, 200, kText);
    return true;
}

}  // namespace lumivale
