#include <gtest/gtest.h>

#include <QImage>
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

TEST(JpegDecoding, OtherPicturesKeepTheirAlphaAndAreNotCalledOpaque) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0x80FF0000u);
    TBitmap32 b;
    EXPECT_FALSE(DecodePictureInto(b, test::SaveImage(picture, "PNG")));
    ASSERT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(2, 1), TColor32(0x80FF0000u));
}

}  // namespace
}  // namespace lumivale
