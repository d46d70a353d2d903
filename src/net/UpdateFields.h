#pragma once
// How the texts of a media update (from its command file, kept in the settings store) become
// the fields of a slideshow item.
#include <cstdint>
#include <string_view>

namespace lumivale {

// "top-left" 0, "top-right" 1, "top-center" 2, "bottom-left" 3, "bottom-right" 4,
// "bottom-center" 5, "center" 6 (trimmed, any case); anything else 3.
std::int32_t LabelPositionFromText(std::string_view text);

// An HTML-style colour "#RRGGBB" as a Windows colour 0x00BBGGRR. The first character is skipped
// whatever it is; a text that does not read as hexadecimal gives white.
std::uint32_t ColorFromText(std::string_view text);

// A label coordinate in per mille: 50 unless the text is a number from 0 to 1000.
std::int32_t LabelCoordinateFromText(std::string_view text);

// A font size; -1 (the renderer's default) when the text is not a number.
std::int32_t FontSizeFromText(std::string_view text);

// "fit" 0, "stretch" 1, "none" 2 (3 at a random position), "fitbig" 4 (5 at a random
// position), anything else -1 (the user's setting).
std::int32_t SizeModeFromText(std::string_view imageSize, std::string_view imagePos);

}  // namespace lumivale
