#pragma once
// Converting a picture's colours into sRGB with lcms2, from the colour profile embedded in the
// picture or from the primaries a HEIF or AVIF file states.
#include <QImage>
#include <cstdint>
#include <span>

namespace lumivale {

// The primaries and white point (CIE xy) of an RGB colour space, and its transfer curve.
struct TChromaticities {
    double RedX = 0, RedY = 0, GreenX = 0, GreenY = 0, BlueX = 0, BlueY = 0;
    double WhiteX = 0, WhiteY = 0;
    bool Bt709Curve = false;  // the BT.709 curve; otherwise sRGB's
};

// True when the ICC profile describes sRGB itself (the picture needs no conversion).
bool IsSrgbProfile(std::span<const std::uint8_t> icc);

// Converts the pixels of an ARGB32 or RGB32 picture from the ICC profile's colours to sRGB, in
// place; alpha is kept. Returns false, leaving the pixels as they are, when the profile cannot
// be read or does not describe RGB.
bool ConvertIccToSrgb(QImage& image, std::span<const std::uint8_t> icc);

// The same from stated primaries.
bool ConvertPrimariesToSrgb(QImage& image, const TChromaticities& colours);

}  // namespace lumivale
