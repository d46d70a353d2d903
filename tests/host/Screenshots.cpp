/*
 * Judges what a display shows by running the screenshot program, loading the file it writes and
 * comparing pixels channel by channel. Waiting repeats this until a predicate accepts an image or
 * time runs out, each run reusing one file in the scratch directory.
 */
#include "host/Screenshots.h"

#include <QRect>
#include <cstdlib>

namespace lumivale::test {

QImage ScreenOf(const ScratchDir& dir, const std::string& display) {
    const auto shot = dir / "screen.png";
    // A run that writes nothing then yields a null image, not the previous screenshot.
    std::filesystem::remove(shot);
    if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()}, display) != 0)
        return {};
    return QImage(QString::fromStdString(shot.string()));
}

QImage WaitForScreen(const ScratchDir& dir, const std::string& display,
                     const std::function<bool(const QImage&)>& seen,
                     std::chrono::milliseconds timeout) {
    QImage image;
    WaitUntil(
        [&] {
            image = ScreenOf(dir, display);
            return !image.isNull() && seen(image);
        },
        timeout, 100ms);
    return image;
}

QRgb RgbAt(const QImage& image, int x, int y) {
    if (image.isNull() || !image.valid(x, y)) return 0;
    return image.pixel(x, y) & 0xFFFFFF;
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance) {
    int n = 0;
    // QRect's edges are inclusive: 480 columns from 0 end at 479, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.valid(x, y) && Near(RgbAt(image, x, y), colour, tolerance);
    return n;
}

}  // namespace lumivale::test
