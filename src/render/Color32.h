#pragma once
// A 32-bit ARGB pixel (0xAARRGGBB, blue in the lowest byte, not premultiplied) and the
// conversion from the package's 0x00BBGGRR colours.
#include <cstdint>

namespace lumivale {

struct TColor32 {
    std::uint32_t Argb = 0;

    constexpr TColor32() = default;
    constexpr explicit TColor32(std::uint32_t argb) : Argb(argb) {}

    static constexpr TColor32 FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b) {
        return TColor32((std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) |
                        (std::uint32_t{g} << 8) | b);
    }
    constexpr std::uint8_t A() const { return std::uint8_t(Argb >> 24); }
    constexpr std::uint8_t R() const { return std::uint8_t(Argb >> 16); }
    constexpr std::uint8_t G() const { return std::uint8_t(Argb >> 8); }
    constexpr std::uint8_t B() const { return std::uint8_t(Argb); }
    constexpr std::uint32_t Rgb() const { return Argb & 0x00FFFFFFu; }
    constexpr TColor32 WithAlpha(std::uint8_t a) const {
        return TColor32((Argb & 0x00FFFFFFu) | (std::uint32_t{a} << 24));
    }

    friend constexpr bool operator==(TColor32, TColor32) = default;
};

inline constexpr TColor32 clTransparent32{0x00000000u};
inline constexpr TColor32 clBlack32{0xFF000000u};
inline constexpr TColor32 clWhite32{0xFFFFFFFFu};

// The package stores colours as 0x00BBGGRR: red and blue change places.
constexpr TColor32 Color32FromWinColor(std::uint32_t bgr, std::uint8_t alpha = 255) {
    return TColor32::FromArgb(alpha, std::uint8_t(bgr), std::uint8_t(bgr >> 8),
                              std::uint8_t(bgr >> 16));
}
constexpr std::uint32_t WinColorFromColor32(TColor32 c) {
    return std::uint32_t{c.R()} | (std::uint32_t{c.G()} << 8) | (std::uint32_t{c.B()} << 16);
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
constexpr std::uint32_t Div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

}  // namespace lumivale
