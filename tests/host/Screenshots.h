#pragma once
// The X server's screen as the application tests see it: lumivale-screenshot run on the display
// (the program that defines LUMIVALE_SCREENSHOT), and colours read from it.
#include <QImage>
#include <chrono>
#include <functional>
#include <string>

#include "host/SaverProcess.h"

namespace lumivale::test {

// A screenshot of the display's first screen; a null image when none could be taken.
QImage ScreenOf(const ScratchDir& dir, const std::string& display);
// Screenshots (bounded) until one satisfies `seen`; that one, or the last taken.
QImage WaitForScreen(const ScratchDir& dir, const std::string& display,
                     const std::function<bool(const QImage&)>& seen,
                     std::chrono::milliseconds timeout = 15s);
// The colour at (x, y) without alpha; 0 for a null image or a point outside it.
QRgb RgbAt(const QImage& image, int x, int y);
// Each channel within `tolerance` of the other colour's.
bool Near(QRgb a, QRgb b, int tolerance = 8);
// How many pixels of the area are near the colour.
int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance = 8);

}  // namespace lumivale::test
