#pragma once
// The artwork of the built-in overlays, drawn by code: an analog clock (dial and three hands), a
// month calendar (its panel and the mark of today) and two snowflakes, each a PNG with alpha,
// and the named data that puts them on screen with their settings.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace lumivale {

struct TOverlayEntry {
    std::string Name;      // the named-data name, e.g. "o:clock:face"
    std::string FileName;  // a picture's file name, e.g. "clock-face.png"; empty for a number
    std::variant<std::int32_t, std::vector<std::uint8_t>> Value;  // a number or the PNG's bytes
};

std::vector<TOverlayEntry> ClockOverlay();
std::vector<TOverlayEntry> CalendarOverlay();
std::vector<TOverlayEntry> SnowOverlay();

}  // namespace lumivale
