#pragma once
// Pictures for the import tests, made the way phones, cameras and other programs make them:
// with the tools Debian ships (heif-enc, avifenc, cwebp, ImageMagick) from a PNG the test
// writes, and JPEGs carrying an EXIF orientation or date.
#include <QColorSpace>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivale::test {

// Runs a shell command line quietly; its exit status.
int Shell(const std::string& command);

// A picture of one colour with the colour space given (its ICC profile is embedded), as PNG.
std::filesystem::path WriteColourPng(const std::filesystem::path& file, int w, int h, QRgb colour,
                                     const QColorSpace& space);

// The colour in that space as sRGB shows it.
QRgb InSrgb(QRgb colour, const QColorSpace& space);

// A JPEG of the image with an EXIF block holding the orientation (1..8) and, when not empty,
// the date taken ("YYYY:MM:DD HH:MM:SS").
std::vector<std::uint8_t> JpegWithExif(const QImage& image, int orientation,
                                       const std::string& dateTaken = {});

// True when each colour channel differs by at most `tolerance`.
bool Near(QRgb a, QRgb b, int tolerance);
std::string RgbText(QRgb c);

}  // namespace lumivale::test
