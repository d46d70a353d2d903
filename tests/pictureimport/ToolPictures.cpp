/*
 * Makes pictures and picture bytes for tests, runs outside programs through the shell, and
 * compares or prints colours. WriteColourPng leaves a file that a command given to Shell can
 * convert; InSrgb and Near then check the colour that comes out. JpegWithExif works in memory
 * instead, splicing a hand-built Exif segment into a JPEG that Qt encoded. The functions share no
 * state.
 */
#include "ToolPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>

namespace lumivale::test {
namespace {

void PutBig16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void PutBig32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutBig16(b, v >> 16);
    PutBig16(b, v & 0xFFFF);
}

}  // namespace

int Shell(const std::string& command) {
    const int raw = std::system((command + " >/dev/null 2>&1").c_str());
    // std::system gives a wait status, not an exit code; -1 means no child could be started.
    return raw == -1 ? -1 : WEXITSTATUS(raw);
}

std::filesystem::path WriteColourPng(const std::filesystem::path& file, int w, int h, QRgb colour,
                                     const QColorSpace& space) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.setColorSpace(space);
    image.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

QRgb InSrgb(QRgb colour, const QColorSpace& space) {
    return space.transformationToColorSpace(QColorSpace::SRgb).map(colour);
}

std::vector<std::uint8_t> JpegWithExif(const QImage& image, int orientation,
                                       const std::string& dateTaken) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(image);
    // A big-endian TIFF block: IFD0 with the orientation and a pointer to the Exif directory,
    // which holds the date taken.
    std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42};
    PutBig32(tiff, 8);
    const bool dated = !dateTaken.empty();
    PutBig16(tiff, dated ? 2 : 1);
    PutBig16(tiff, 0x0112);
    PutBig16(tiff, 3);
    PutBig32(tiff, 1);
    // A SHORT is left-aligned in the four-byte value field, so two zero bytes follow it.
    PutBig16(tiff, static_cast<std::uint32_t>(orientation));
    PutBig16(tiff, 0);
    // Offsets count from the first 'M'. With a date: 8 + 2 + 24 + 4 = 38.
    const std::uint32_t exifIfd = 8 + 2 + 12 * (dated ? 2 : 1) + 4;
    if (dated) {
        PutBig16(tiff, 0x8769);
        PutBig16(tiff, 4);
        PutBig32(tiff, 1);
        PutBig32(tiff, exifIfd);
    }
    PutBig32(tiff, 0);  // no further IFD
    if (dated) {
        PutBig16(tiff, 1);
        PutBig16(tiff, 0x9003);
        PutBig16(tiff, 2);
        PutBig32(tiff, static_cast<std::uint32_t>(dateTaken.size() + 1));
        // The text follows the Exif directory: 38 + 2 + 12 + 4 = 56.
        PutBig32(tiff, exifIfd + 2 + 12 + 4);
        PutBig32(tiff, 0);
        tiff.insert(tiff.end(), dateTaken.begin(), dateTaken.end());
        tiff.push_back(0);
    }
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1};
    // The length counts itself (2) and the Exif mark (6), but not the FF E1 marker: 34 for an
    // undated block of 26 bytes.
    PutBig16(app1, static_cast<std::uint32_t>(2 + 6 + tiff.size()));
    app1.insert(app1.end(), {'E', 'x', 'i', 'f', 0, 0});
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Alpha is not compared.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string RgbText(QRgb c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", qRed(c), qGreen(c), qBlue(c));
    return text;
}

}  // namespace lumivale::test
