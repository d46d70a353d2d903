#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "TestPictures.h"
#include "render/Bitmap32Qt.h"
#include "render/ImageDecoding.h"

namespace lumivale {
namespace {

// A JPEG of 8 x 8 cells aligned to its blocks: white in the leftmost column of cells, black
// elsewhere (grey only, so chroma subsampling changes nothing). `orientation` 2..8 adds an
// EXIF orientation segment.
std::vector<std::uint8_t> CellJpeg(int w, int h, bool grey, int orientation) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8 && x < w; ++x) picture.setPixel(x, y, 0xFFFFFFFFu);
    if (grey) picture = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::uint8_t> jpeg = test::SaveImage(picture, "JPEG", 100);
    if (orientation > 1) {
        // APP1 "Exif": a little-endian TIFF header and one IFD entry, tag 0x0112 (SHORT).
        const std::vector<std::uint8_t> app1 = {0xFF,
                                                0xE1,
                                                0x00,
                                                34,
                                                'E',
                                                'x',
                                                'i',
                                                'f',
                                                0,
                                                0,
                                                'I',
                                                'I',
                                                0x2A,
                                                0,
                                                8,
                                                0,
                                                0,
                                                0,
                                                1,
                                                0,
                                                0x12,
                                                0x01,
                                                3,
                                                0,
                                                1,
                                                0,
                                                0,
                                                0,
                                                std::uint8_t(orientation),
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0,
                                                0};
        jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    }
    return jpeg;
}

struct ReductionCase {
    const char* Name;
    int W, H;
    bool Grey;
    int Orientation;
    std::int32_t ShowW, ShowH;  // as shown
    std::int32_t OutW, OutH;
    bool WhiteRowsOnTop;  // the white column turned into rows
};

// A reduced decode is libjpeg's own 1/d scaling, never resampled again (which would blur
// the cell edges into greys), even when the size does not divide by d; turned and grey
// pictures take the converting path to the same result.
TEST(JpegDecoding, ReducedDecodesAreExactScalingsOfTheWholePicture) {
    const ReductionCase cases[] = {
        {"half", 80, 40, false, 1, 40, 20, 40, 20, false},
        {"quarter, last columns and row dropped", 83, 41, false, 1, 20, 10, 20, 10, false},
        {"eighth", 87, 45, false, 1, 10, 5, 10, 5, false},
        {"too little to reduce", 83, 41, false, 1, 42, 21, 83, 41, false},
        {"grey quarter", 83, 41, true, 1, 20, 10, 20, 10, false},
        {"turned a quarter, quarter", 83, 41, false, 6, 10, 20, 10, 20, true},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> jpeg = CellJpeg(c.W, c.H, c.Grey, c.Orientation);
        TBitmap32 b;
        EXPECT_TRUE(DecodePictureInto(b, jpeg, {c.ShowW, c.ShowH})) << c.Name;
        ASSERT_EQ((TPoint{b.Width(), b.Height()}), (TPoint{c.OutW, c.OutH})) << c.Name;
        const std::int32_t d = c.W / (c.WhiteRowsOnTop ? c.OutH : c.OutW);
        const TBitmap32 viaImage = BitmapFromQImage(DecodePicture(jpeg, {c.ShowW, c.ShowH}));
        for (std::int32_t y = 0; y < b.Height(); ++y)
            for (std::int32_t x = 0; x < b.Width(); ++x) {
                const TColor32 p = b.Pixel(x, y);
                const bool white = (c.WhiteRowsOnTop ? y : x) * d < 8;
                ASSERT_EQ(p.A(), 255) << c.Name;
                ASSERT_NEAR(p.G(), white ? 255 : 0, 6) << c.Name << " " << x << "," << y;
                ASSERT_EQ(p, viaImage.Pixel(x, y)) << c.Name << " " << x << "," << y;
            }
    }
}

// A 64 x 48 colour picture with something in every block, as a baseline or progressive JPEG.
std::vector<std::uint8_t> BusyJpeg(bool progressive) {
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture));
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// Data cut short decodes as far as it goes (libjpeg only warns), like Qt's reader does.
TEST(JpegDecoding, ATruncatedJpegKeepsTheRowsItHas) {
    const std::vector<std::uint8_t> whole = BusyJpeg(false);
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 2 / 3);
    TBitmap32 full, part;
    ASSERT_TRUE(DecodePictureInto(full, whole));
    ASSERT_TRUE(DecodePictureInto(part, cut));
    ASSERT_EQ((TPoint{part.Width(), part.Height()}), (TPoint{64, 48}));
    // The first row of blocks (16 rows; the last one is smoothed with the chroma below it)
    // comes out whole, the bottom row from made-up data.
    for (std::int32_t y = 0; y < 15; ++y)
        for (std::int32_t x = 0; x < 64; ++x) ASSERT_EQ(part.Pixel(x, y), full.Pixel(x, y)) << y;
    bool bottomDiffers = false;
    for (std::int32_t x = 0; x < 64; ++x) bottomDiffers |= part.Pixel(x, 47) != full.Pixel(x, 47);
    EXPECT_TRUE(bottomDiffers);
}

// A fatal libjpeg error after a readable header (here a second scan with impossible
// parameters) is a TImageError, not the end of the process.
TEST(JpegDecoding, AnErrorInsideTheDataIsAnImageError) {
    std::vector<std::uint8_t> jpeg = BusyJpeg(true);
    TBitmap32 b;
    ASSERT_TRUE(DecodePictureInto(b, jpeg, {32, 24}));
    // Find the second start of scan (FF DA; entropy data never holds FF DA) and give it a
    // spectral range that ends before it starts.
    std::vector<std::size_t> scans;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scans.push_back(i);
    ASSERT_GE(scans.size(), 2u);
    const std::size_t sos = scans[1];
    const std::size_t components = jpeg[sos + 4];
    const std::size_t ss = sos + 5 + 2 * components;  // Ss, Se, Ah/Al follow the components
    jpeg[ss] = 5;
    jpeg[ss + 1] = 2;
    EXPECT_NO_THROW(ReadPictureHeader(jpeg));  // the header before the first scan is fine
    for (const std::int32_t show : {0, 32})
        EXPECT_THROW(DecodePictureInto(b, jpeg, {show, show * 3 / 4}), TImageError) << show;
}

TEST(JpegDecoding, OtherPicturesKeepTheirAlphaAndAreNotCalledOpaque) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0x80FF0000u);
    TBitmap32 b;
    EXPECT_FALSE(DecodePictureInto(b, test::SaveImage(picture, "PNG")));
    ASSERT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(2, 1), TColor32(0x80FF0000u));
}

// A phone's Display P3 picture is shown in sRGB: its pixels converted, whatever the decoder
// (libjpeg's own for a JPEG, Qt's reader for a PNG or a turned JPEG), the colours of a picture
// without a profile untouched.
TEST(ColourProfiles, PicturesWithAProfileAreShownInSrgb) {
    const QRgb colour = qRgb(200, 60, 50);
    const QColorSpace p3(QColorSpace::DisplayP3);
    const QRgb expected = p3.transformationToColorSpace(QColorSpace::SRgb).map(colour);
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    const auto plainJpeg = test::SaveImage(picture, "JPEG", 100);
    picture.setColorSpace(p3);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        QRgb expected;
        int tolerance;
    } cases[] = {
        {"P3 JPEG", test::SaveImage(picture, "JPEG", 100), expected, 3},
        {"P3 PNG", test::SaveImage(picture, "PNG"), expected, 1},
        {"JPEG without a profile", plainJpeg, colour, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 b;
        DecodePictureInto(b, c.bytes);
        const TColor32 shown = b.Pixel(16, 12);
        const QImage viaQt = DecodePicture(c.bytes);
        for (const QRgb got : {QRgb(shown.Argb), viaQt.pixel(16, 12)}) {
            EXPECT_LE(std::abs(qRed(got) - qRed(c.expected)), c.tolerance) << std::hex << got;
            EXPECT_LE(std::abs(qGreen(got) - qGreen(c.expected)), c.tolerance) << std::hex << got;
            EXPECT_LE(std::abs(qBlue(got) - qBlue(c.expected)), c.tolerance) << std::hex << got;
        }
    }
}

// What is decoded is bounded by what is shown: large pictures and animation frames at the show
// size, the budget counted on the frames as kept, and no GIF on a huge screen.
TEST(DecodingBounds, LargePicturesAndAnimationsAreKeptAtTheShowSize) {
    const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // 16.4 megapixels of orange, shown at a tenth.
    const auto large = test::MakeSolidPng(4100, 4000, 255, 128, 0);
    TBitmap32 bitmap;
    DecodePictureInto(bitmap, large, {410, 400});
    ASSERT_EQ(bitmap.Width(), 410);
    ASSERT_EQ(bitmap.Height(), 400);
    EXPECT_EQ(bitmap.Scanline(200)[205], 0xFFFF8000u);
    // Not shown smaller, or not large: decoded whole (and in place).
    DecodePictureInto(bitmap, test::MakeSolidPng(300, 200, 0, 0, 255), {30, 20});
    EXPECT_EQ(bitmap.Width(), 300);
    EXPECT_EQ(bitmap.Scanline(100)[150], 0xFF0000FFu);

    // One pixel on a screen of 65535 x 1500.
    const auto wide = test::MakeGif(65535, 1500, palette, {{{1}, 10, {}, 0, 0, 1, 1}});
    EXPECT_THROW(DecodePicture(wide), TImageError);
}

}  // namespace
}  // namespace lumivale
