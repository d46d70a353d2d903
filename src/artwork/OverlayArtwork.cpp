/*
 * Draws the overlays' pictures pixel by pixel and returns each overlay as a list of named pictures
 * and numbers. A shader lambda works out where a pixel's centre (x + 0.5, y + 0.5) lies relative
 * to a shape, and for all but the soft flake Cover turns that distance into alpha. EncodeShadedPng
 * calls the shader for every pixel and packs the result, which Picture wraps as an entry beside
 * the settings from Number.
 */
#include "artwork/OverlayArtwork.h"

#include <algorithm>
#include <cmath>

#include "artwork/PngEncoder.h"

namespace lumivale {
namespace {

// Coverage of a pixel by a shape given as a signed distance (negative inside), smoothed over
// one pixel.
std::uint8_t Cover(double distance) {
    // A distance of 0 gives 127, about half cover; -0.5 or less gives 255 and 0.5 or more gives 0.
    // The clamp keeps the product within a byte.
    const double c = 0.5 - distance;
    return static_cast<std::uint8_t>(255 * (c < 0 ? 0 : c > 1 ? 1 : c));
}

// A clock hand of the 200 x 200 dial pointing at 12: a bar of `width` from the centre up.
std::vector<std::uint8_t> Hand(double length, double width, std::uint8_t r, std::uint8_t g,
                               std::uint8_t b) {
    return EncodeShadedPng(200, 200, [=](int x, int y, std::uint8_t c[4]) {
        const double dx = std::abs(x + 0.5 - 100) - width / 2;
        // Rows run downwards, so a length of 50 covers y from 50 to 112: the hand keeps a 12-pixel
        // tail below the centre at 100.
        const double dy = std::max(y + 0.5 - 112, 100 - length - (y + 0.5));
        // The larger of the two distances is negative only where both are, which cuts the bar out
        // of a vertical and a horizontal strip.
        c[0] = r, c[1] = g, c[2] = b, c[3] = Cover(std::max(dx, dy));
    });
}

TOverlayEntry Number(std::string name, std::int32_t value) {
    return {std::move(name), {}, value};
}
TOverlayEntry Picture(std::string name, std::string file, std::vector<std::uint8_t> png) {
    return {std::move(name), std::move(file), std::move(png)};
}

}  // namespace

std::vector<TOverlayEntry> ClockOverlay() {
    auto face = EncodeShadedPng(200, 200, [](int x, int y, std::uint8_t c[4]) {
        const double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
        const double r = std::hypot(dx, dy);
        // Twelve hour marks near the rim.
        const double turn = std::atan2(dx, -dy) / (2 * M_PI) * 12;
        // The angle is counted in hours clockwise from 12: straight right of the centre it is 3. A
        // mark reaches 0.04 hours, or 1.2 degrees, to either side of a whole hour.
        const bool mark = r > 78 && r < 92 && std::abs(turn - std::round(turn)) < 0.04;
        const std::uint8_t shade = mark ? 40 : 245;
        c[0] = shade, c[1] = shade, c[2] = mark ? 60 : 235;
        // The rim fades out at radius 97, inside the half width of 100. The cap leaves the dial
        // slightly see-through and the marks opaque.
        c[3] = std::min(Cover(r - 97), std::uint8_t(mark ? 255 : 215));
    });
    std::vector<TOverlayEntry> entries;
    entries.push_back(Picture("o:clock:face", "clock-face.png", std::move(face)));
    entries.push_back(Picture("o:clock:hand h", "clock-hour.png", Hand(50, 9, 30, 30, 50)));
    entries.push_back(Picture("o:clock:hand min", "clock-minute.png", Hand(78, 6, 30, 30, 50)));
    entries.push_back(Picture("o:clock:hand sec", "clock-second.png", Hand(88, 2, 210, 30, 30)));
    entries.push_back(Number("o:clock:position", 2));
    entries.push_back(Number("o:clock:spacing", 30));
    return entries;
}

std::vector<TOverlayEntry> CalendarOverlay() {
    std::vector<TOverlayEntry> entries;
    entries.push_back(Picture(
        "o:cld:bg", "calendar.png", EncodeShadedPng(400, 440, [](int x, int y, std::uint8_t c[4]) {
            // Distance beyond an inner 360 x 400 rectangle; less the radius of 20 it gives round
            // corners on a panel that fills the picture. The corner pixel has 19.5 both ways, so
            // 27.6 - 20 = 7.6 and no cover.
            const double dx = std::max(std::abs(x + 0.5 - 200) - 180, 0.0);
            const double dy = std::max(std::abs(y + 0.5 - 220) - 200, 0.0);
            c[0] = 20, c[1] = 30, c[2] = 50,
            c[3] = std::min(Cover(std::hypot(dx, dy) - 20), std::uint8_t(180));
        })));
    entries.push_back(Picture(
        "o:cld:todaybg", "calendar-today.png",
        EncodeShadedPng(60, 60, [](int x, int y, std::uint8_t c[4]) {
            c[0] = 255, c[1] = 140, c[2] = 40;
            c[3] = std::min(Cover(std::hypot(x + 0.5 - 30, y + 0.5 - 30) - 28), std::uint8_t(200));
        })));
    // Colours are Windows colours (0x00BBGGRR); sizes are scaled by o:cld:aspect / 10^8.
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"o:cld:aspect", 60000000}, {"o:cld:position", 1},        {"o:cld:spacing", 30},
        {"o:cld:monthc", 16777215}, {"o:cld:months", 24},         {"o:cld:daynamec", 13684944},
        {"o:cld:daynames", 18},     {"o:cld:day7namec", 5273855}, {"o:cld:day7names", 18},
        {"o:cld:datec", 16777215},  {"o:cld:dates", 28},          {"o:cld:date7c", 5273855},
        {"o:cld:date7s", 28},       {"o:cld:outdatec", 8421504},  {"o:cld:outdates", 24},
        {"o:cld:todaynamec", 0},    {"o:cld:todaydates", 30}};
    // For example, 5273855 is 0x5078FF: blue 80, green 120, red 255.
    for (const auto& [name, value] : numbers) entries.push_back(Number(name, value));
    return entries;
}

std::vector<TOverlayEntry> SnowOverlay() {
    // A soft round flake and a six-armed star.
    auto soft = EncodeShadedPng(24, 24, [](int x, int y, std::uint8_t c[4]) {
        const double r = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
        c[0] = c[1] = c[2] = 255;
        // Alpha falls evenly to 0 at radius 11, and max stops it going negative in the corners.
        // The 0.5 makes the cast round to nearest.
        c[3] = static_cast<std::uint8_t>(230 * std::max(0.0, 1 - r / 11) + 0.5);
    });
    auto star = EncodeShadedPng(32, 32, [](int x, int y, std::uint8_t c[4]) {
        const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
        const double r = std::hypot(dx, dy);
        // Distance to the nearest of six arms, each a line through the centre.
        const double turn = std::atan2(dy, dx);
        // Folds the angle to within 30 degrees of the nearest arm: 70 degrees becomes 10, which at
        // radius 10 lies 1.7 pixels off the arm's line.
        const double arm = turn - std::round(turn / (M_PI / 3)) * (M_PI / 3);
        const double across = r * std::abs(std::sin(arm));
        c[0] = 235, c[1] = 245, c[2] = 255;
        // Arms are 1.2 pixels to each side of their line and end at radius 14.5, inside the half
        // width of 16.
        c[3] = std::min(Cover(across - 1.2), Cover(r - 14.5));
    });
    std::vector<TOverlayEntry> entries;
    entries.push_back(Number("o:snow:flakes", 2));
    entries.push_back(Picture("o:snow:snowfl1", "snowflake-soft.png", std::move(soft)));
    entries.push_back(Picture("o:snow:snowfl2", "snowflake-star.png", std::move(star)));
    return entries;
}

}  // namespace lumivale
