#pragma once
// Package parts of the app tests: a small PNG picture of one colour as an item, named data
// (numbers, pictures) and a clock hand.
#include <QImage>

#include "package/Manifest.h"
#include "package/PackageWriter.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"

namespace lumivale::test {

inline ItemSpec Picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    return {item, RawPayload(SaveImage(image, "PNG"))};
}

inline NamedDataSpec Named(const std::string& name, std::vector<std::uint8_t> bytes) {
    return {name, 16, PayloadSource::FromBytes(std::move(bytes))};
}

// A number of the named data: four bytes, little-endian.
inline std::vector<std::uint8_t> Number(std::int32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

inline std::vector<std::uint8_t> SolidPng(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return SaveImage(image, "PNG");
}

// A hand of a 101 x 101 dial pointing at 12: a bar of the colour above the centre.
inline std::vector<std::uint8_t> Hand(QRgb colour, int length) {
    QImage hand(101, 101, QImage::Format_ARGB32);
    hand.fill(Qt::transparent);
    for (int y = 50 - length; y <= 48; ++y)
        for (int x = 48; x <= 52; ++x) hand.setPixel(x, y, colour);
    return SaveImage(hand, "PNG");
}

}  // namespace lumivale::test
