/*
 * Paints both landscapes with one routine, Draw, in which `day` picks the colours and what stands
 * in the sky. Layers go from back to front: sky, sun or moon and stars, far hills, near hills.
 */
#include "settingsui/PreviewPictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "render/Bitmap32Qt.h"

namespace lumivale {
namespace {

// Outlines a ridge closed along the bottom edge. The sine is scaled to 0..1, so the top edge stays
// between base - height and base: base 115 and height 30 give y from 85 to 115. `waves` is the
// number of full waves across the width.
QPainterPath Hills(double base, double height, double waves, double phase) {
    QPainterPath path;
    path.moveTo(0, kPreviewHeight);
    for (int x = 0; x <= kPreviewWidth; x += 4) {
        const double t = static_cast<double>(x) / kPreviewWidth;
        path.lineTo(x, base - height * (0.5 + 0.5 * std::sin(t * waves * 6.283 + phase)));
    }
    path.lineTo(kPreviewWidth, kPreviewHeight);
    path.closeSubpath();
    return path;
}

TBitmap32 Draw(bool day) {
    QImage image(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPreviewHeight);
    sky.setColorAt(0, day ? QColor(70, 140, 230) : QColor(8, 12, 40));
    sky.setColorAt(1, day ? QColor(250, 200, 120) : QColor(40, 40, 90));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    if (day) {
        p.setBrush(QColor(255, 230, 90));
        p.drawEllipse(QPointF(180, 45), 20, 20);
    } else {
        p.setBrush(QColor(235, 235, 210));
        p.drawEllipse(QPointF(55, 35), 14, 14);
        p.setBrush(QColor(8, 12, 40));
        // A disc in the colour of the upper sky covers part of the moon and leaves a crescent.
        p.drawEllipse(QPointF(62, 31), 12, 12);
        p.setBrush(Qt::white);
        for (int i = 0; i < 24; ++i)
            p.drawEllipse(QPointF((i * 97) % kPreviewWidth, (i * 53) % 80), 0.8, 0.8);
    }
    p.setBrush(day ? QColor(90, 160, 80) : QColor(30, 45, 60));
    p.drawPath(Hills(115, 30, 1.5, 0.3));
    p.setBrush(day ? QColor(50, 120, 50) : QColor(15, 25, 35));
    p.drawPath(Hills(140, 20, 2.5, 1.7));
    // Painting must be finished before the image's pixels are read.
    p.end();
    return BitmapFromQImage(image);
}

}  // namespace

TBitmap32 DayPicture() {
    return Draw(true);
}

TBitmap32 NightPicture() {
    return Draw(false);
}

}  // namespace lumivale
