#pragma once
// Sizes and places that a package or a media update gives the overlays are untrusted 32-bit
// numbers. Each is clamped here, once, before it reaches a font, a layout or a bitmap, to what a
// screen can show: out-of-range values are shown as the nearest sensible one, never refused, so a
// bad field never stops the show.
#include <algorithm>
#include <cstdint>

namespace lumivale {

// Offsets, margins and spacings in pixels. No monitor is wider or taller than 16384 pixels, so a
// picture placed twice that far off is off every screen; within this range the placing
// arithmetic (screen size minus picture size minus offset) also stays within 32 bits.
inline constexpr std::int32_t kMaxOverlayOffset = 32768;

// Font sizes in points (at 96 dots per inch). 1000 points is 1333 pixels, a line taller than a
// 4K screen: a larger font shows nothing more.
inline constexpr std::int32_t kMinFontPoints = 1;
inline constexpr std::int32_t kMaxFontPoints = 1000;

constexpr std::int32_t BoundedOffset(std::int32_t pixels) {
    return std::clamp(pixels, -kMaxOverlayOffset, kMaxOverlayOffset);
}

constexpr std::int32_t BoundedFontPoints(std::int32_t points) {
    return std::clamp(points, kMinFontPoints, kMaxFontPoints);
}

}  // namespace lumivale
