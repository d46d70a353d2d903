/*
 * Checks the geometry, picture loading, pixel effects and text drawing of the renderer against
 * small bitmaps whose results can be worked out by hand. Pictures are encoded in memory, decoded
 * through the graphic chosen for their extension and drawn on a canvas, so the drawing test
 * depends on decoding too. The bitmap helpers change their argument in place, hence the copies and
 * the clearing between steps. Text has no fixed pixels to compare with, so it is checked by
 * colour, position and agreement between two renderings.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include <QGuiApplication>

#include "TestPictures.h"
#include "render/AntialiasedText.h"
#include "render/BitmapHelpers.h"
#include "render/RectFit.h"

namespace lumivale {
namespace {

// Rectangles are left, top, right, bottom, not sizes. An 800 x 600 picture in 1920 x 1080 fits at
// scale 1.8, 1440 wide, so it spans 240 to 1680; to cover the area it needs scale 2.4, 1440 high,
// and overhangs by 180 above and below.
struct FitCase {
    std::int32_t AreaW, AreaH, ImgW, ImgH;
    TRect Fit, Cover;
};

TEST(RectFit, FitAndCoverTable) {
    // A picture without width has no proportions and gets the whole area. The size is rounded
    // first and the margin then rounds down: a height of 67 in 100 leaves 33, so the top is 16 and
    // the bottom 83.
    const FitCase cases[] = {
        {1920, 1080, 800, 600, {240, 0, 1680, 1080}, {0, -180, 1920, 1260}},
        {1920, 1080, 0, 600, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {1920, 1080, 3840, 2160, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},  // same proportions
        {100, 100, 3, 2, {0, 16, 100, 83}, {-25, 0, 125, 100}},  // 66.67 rounds to 67, 150
        {10, 10, 4, 1, {0, 4, 10, 6}, {-15, 0, 25, 10}},         // 2.5 rounds to 2 (even)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitInsideRect(c.AreaW, c.AreaH, c.ImgW, c.ImgH), c.Fit)
            << c.ImgW << "x" << c.ImgH;
        EXPECT_EQ(CoverRect(c.AreaW, c.AreaH, c.ImgW, c.ImgH), c.Cover) << c.ImgW << "x" << c.ImgH;
    }
}

class Pictures : public ::testing::Test {
  protected:
    // Goes through a real PNG encode and decode instead of filling a bitmap directly. The colour
    // is a raw ARGB value, alpha in the top byte.
    static std::unique_ptr<TGraphic> Png(int w, int h, std::uint32_t argb) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(argb);
        auto g = CreateGraphicForExtension(".png");
        g->LoadFromBytes(test::SaveImage(img, "PNG"));
        return g;
    }
};

// Letter case does not matter but the leading dot does. An unknown extension yields null, so
// callers must test the result before using it.
TEST_F(Pictures, GraphicKindsFollowTheExtension) {
    EXPECT_EQ(CreateGraphicForExtension(".gif")->Kind(), TGraphicKind::Gif);
    EXPECT_EQ(CreateGraphicForExtension(".Png")->Kind(), TGraphicKind::Png);
    EXPECT_EQ(CreateGraphicForExtension(".JPEG")->Kind(), TGraphicKind::Jpeg);
    EXPECT_EQ(CreateGraphicForExtension(".jpg")->Kind(), TGraphicKind::Jpeg);
    EXPECT_EQ(CreateGraphicForExtension(".bmp")->Kind(), TGraphicKind::Bitmap);
    EXPECT_EQ(CreateGraphicForExtension(".tif"), nullptr);
    EXPECT_EQ(CreateGraphicForExtension("png"), nullptr);
}

TEST_F(Pictures, UndecodableAndOversizedPicturesAreRefused) {
    auto g = CreateGraphicForExtension(".png");
    const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
    EXPECT_THROW(g->LoadFromBytes(junk), TImageError);
    // A PNG header claiming 20000 x 20000 pixels (400 megapixels) is refused before decoding.
    auto huge = test::MakePng(1, 1, 0, {0});
    // The header's data starts at byte 16, after the 8-byte signature, the chunk length and the
    // chunk type. Numbers are big-endian: 0x4E20 is 20000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;  // width 20000
    huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;  // height 20000
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12. It has to
    // match the changed size, or the picture could be refused as corrupt and the size limit would
    // go untested.
    const auto crc = static_cast<std::uint32_t>(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    try {
        g->LoadFromBytes(huge);
        FAIL() << "decoded a 400-megapixel picture";
    } catch (const TImageError& e) {
        // The text of the message tells the size refusal apart from any other decoding error,
        // which has the same type.
        EXPECT_NE(std::string(e.what()).find("megapixels"), std::string::npos) << e.what();
    }
}

TEST_F(Pictures, DrawByModeTilesCentresAndFits) {
    const auto g = Png(16, 10, 0xFFFF0000u);
    TBitmap32 canvas(40, 30);
    // 40 is two and a half tiles of 16, so this also covers a last column that is cut off.
    DrawGraphicByMode(canvas, 40, 30, gmTile, *g);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(canvas.Pixel(x, y), TColor32(0xFFFF0000u));

    canvas.Clear();
    DrawGraphicByMode(canvas, 40, 30, gmCenter, *g);  // unscaled at (12, 10)
    EXPECT_EQ(canvas.Pixel(12, 10), TColor32(0xFFFF0000u));
    EXPECT_EQ(canvas.Pixel(27, 19), TColor32(0xFFFF0000u));
    EXPECT_EQ(canvas.Pixel(11, 10), clTransparent32);
    EXPECT_EQ(canvas.Pixel(28, 19), clTransparent32);

    // Larger than the area: centre mode fits instead of cropping (80 x 50 in 40 x 30 -> 40 x 25).
    const auto big = Png(80, 50, 0xFF00FF00u);
    canvas.Clear();
    // The 25 rows leave 5 over; half of that rounds down to 2, so the picture fills rows 2 to 26.
    DrawGraphicByMode(canvas, 40, 30, gmCenter, *big);
    EXPECT_EQ(canvas.Pixel(0, 1), clTransparent32);
    EXPECT_EQ(canvas.Pixel(0, 2), TColor32(0xFF00FF00u));
    EXPECT_EQ(canvas.Pixel(39, 26), TColor32(0xFF00FF00u));
    EXPECT_EQ(canvas.Pixel(39, 27), clTransparent32);

    // Tile mode with an empty graphic draws nothing (and does not loop forever).
    TAnyPicture empty;
    canvas.Clear();
    DrawGraphicByMode(canvas, 40, 30, gmTile, empty);
    EXPECT_EQ(canvas.Pixel(0, 0), clTransparent32);
}

TEST(BitmapHelpers, MaskLimitsAlphaAndSnapsNearOpaque) {
    TBitmap32 b(6, 1);
    b.Clear(TColor32(0xFF102030u));
    TBitmap32 mask(6, 1);
    // The mask value is read from blue; red and green stay 0 here. 250 is kept while 251 becomes
    // 255, and the last pixel keeps its own 128 because the mask's 180 is higher.
    const std::uint8_t blues[] = {0, 100, 250, 251, 255, 180};
    for (int x = 0; x < 6; ++x) mask.SetPixel(x, 0, TColor32(0xFF000000u | blues[x]));
    b.SetPixel(5, 0, TColor32(0x80102030u));  // its own alpha is lower than the mask's
    ApplyAlphaMask(b, &mask);
    const std::uint8_t expected[] = {0, 100, 250, 255, 255, 128};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(b.Pixel(x, 0).A(), expected[x]) << x;
        EXPECT_EQ(b.Pixel(x, 0).Rgb(), 0x102030u);
    }
    ApplyAlphaMask(b, nullptr);
    EXPECT_EQ(b.Pixel(3, 0).A(), 255);
}

TEST(BitmapHelpers, BlendGraphicIntoThroughAMaskCutsTheShape) {
    TBitmap32 source(4, 4);
    source.Clear(TColor32(0x00336699u));  // alpha 0, reset to opaque below
    TBitmap32 mask(4, 4);
    mask.FillRect({0, 0, 2, 4}, clWhite32);  // left half white, right half transparent black
    TBitmap32 dest(4, 4);
    dest.Clear(clWhite32);
    BlendGraphicInto(source, dest, dest.BoundsRect(), true, true, &mask);
    EXPECT_EQ(dest.Pixel(0, 0), TColor32(0xFF336699u));
    // The mask takes away alpha but leaves the colour, and nothing of the white destination shows
    // through.
    EXPECT_EQ(dest.Pixel(3, 3), TColor32(0x00336699u));
    // Opaque over a smaller rectangle replaces the whole destination: outside is cleared.
    dest.Clear(clWhite32);
    BlendGraphicInto(source, dest, {1, 1, 3, 3}, true, false, nullptr);
    EXPECT_EQ(dest.Pixel(0, 0), clTransparent32);
    EXPECT_EQ(dest.Pixel(1, 1), TColor32(0xFF336699u));
}

TEST(BitmapHelpers, EffectsMirrorAndGreyWithExactRounding) {
    TBitmap32 b(3, 2);
    b.SetPixel(0, 0, TColor32::FromArgb(200, 0, 0, 5));     // 0.3 * 5 = 1.5 -> 2
    b.SetPixel(1, 0, TColor32::FromArgb(255, 0, 0, 15));    // 4.5 -> 4 (ties to even)
    // Blue weighs 0.3, green 0.6 and red 0.1. With red and blue swapped the sum would be 18, so
    // this pixel also guards the channel order.
    b.SetPixel(2, 0, TColor32::FromArgb(255, 10, 20, 30));  // 9 + 12 + 1 = 22
    TBitmap32 g = b;
    ApplyImageEffects(g, ifGreyscale);
    EXPECT_EQ(g.Pixel(0, 0), TColor32::FromArgb(200, 2, 2, 2));
    EXPECT_EQ(g.Pixel(1, 0), TColor32::FromArgb(255, 4, 4, 4));
    EXPECT_EQ(g.Pixel(2, 0), TColor32::FromArgb(255, 22, 22, 22));
    TBitmap32 m = b;
    // Both mirrorings together are a half turn: (0, 0) lands on (2, 1).
    ApplyImageEffects(m, ifMirrorHorz | ifMirrorVert | 16);
    EXPECT_EQ(m.Pixel(0, 1), b.Pixel(2, 0));
    EXPECT_EQ(m.Pixel(2, 1), b.Pixel(0, 0));
}

TEST(BitmapHelpers, ColourKeyClearsOnlyExactMatches) {
    TBitmap32 b(2, 1);
    b.SetPixel(0, 0, TColor32(0xFF00FF00u));
    // Differs from the key by one step of alpha alone, so alpha is part of the match.
    b.SetPixel(1, 0, TColor32(0xFE00FF00u));
    ClearColorKey(b, TColor32(0xFF00FF00u));
    EXPECT_EQ(b.Pixel(0, 0), clTransparent32);
    EXPECT_EQ(b.Pixel(1, 0), TColor32(0xFE00FF00u));
}

TEST(BitmapHelpers, AlphaFromBlackAndWhiteRecoversColourAndAlpha) {
    TBitmap32 onBlack(4, 1), onWhite(4, 1), dest(4, 1);
    // Opaque red: equal renderings. Nothing drawn: black vs white. Half-covering blue.
    onBlack.SetPixel(0, 0, TColor32(0xFFFF0000u));
    onWhite.SetPixel(0, 0, TColor32(0xFFFF0000u));
    onBlack.SetPixel(1, 0, clBlack32);
    onWhite.SetPixel(1, 0, clWhite32);
    // Alpha is 255 less the difference between the renderings: 255 - (127 - 64 + 64) = 128. The
    // colour is the black rendering divided by that alpha: 64 * 255 / 128 = 127.5, cut to 127.
    onBlack.SetPixel(2, 0, TColor32::FromArgb(255, 0, 0, 64));
    onWhite.SetPixel(2, 0, TColor32::FromArgb(255, 127, 127, 191));
    // Renderings that disagree: green on black brighter than the alpha allows -> kept at 255.
    onBlack.SetPixel(3, 0, TColor32::FromArgb(255, 200, 210, 0));
    onWhite.SetPixel(3, 0, TColor32::FromArgb(255, 255, 255, 255));
    AlphaFromBlackAndWhite(dest, onBlack, onWhite);
    EXPECT_EQ(dest.Pixel(0, 0), TColor32(0xFFFF0000u));
    EXPECT_EQ(dest.Pixel(1, 0), clTransparent32);
    EXPECT_EQ(dest.Pixel(2, 0), TColor32::FromArgb(128, 0, 0, 127));
    EXPECT_EQ(dest.Pixel(3, 0), TColor32::FromArgb(200, 255, 255, 0));
}

TEST(BitmapHelpers, TransparentGifKeysItsTransparentPixels) {
    const auto gif =
        test::MakeGif(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {{{0, 1, 2, 1}, 10, 1}});
    TBitmap32 b(2, 2);
    const std::span<const std::uint8_t> bytes(gif);
    // When bytes are given the name plays no part, not even its extension.
    ASSERT_TRUE(LoadTransparentGif(b, "ignored.xyz", &bytes));
    EXPECT_EQ(b.Pixel(0, 0), TColor32(0xFFFF0000u));
    EXPECT_EQ(b.Pixel(1, 0), clTransparent32);
    EXPECT_EQ(b.Pixel(0, 1), TColor32(0xFF0000FFu));
    const auto opaque = test::MakeGif(2, 2, {255, 0, 0}, {{{0, 0, 0, 0}, 10, std::nullopt}});
    const std::span<const std::uint8_t> opaqueBytes(opaque);
    // A GIF without a transparent colour is declined with false rather than an exception.
    EXPECT_FALSE(LoadTransparentGif(b, "", &opaqueBytes));
    EXPECT_FALSE(LoadTransparentGif(b, "picture.png", nullptr));
}

TEST(AntialiasedText, DrawsInTheColourAndReportsItsSize) {
    int argc = 0;
    // Qt needs the application object before fonts are used, and keeps a reference to argc, which
    // must outlive it.
    QGuiApplication app(argc, nullptr);
    QFont font;
    font.setPixelSize(16);
    TBitmap32 empty;
    // The -1 shows that an empty bitmap leaves both outputs untouched.
    std::int32_t w = -1, h = -1;
    RenderAntialiasedText(empty, font, 0, 0, w, h, clWhite32, 2, "Hi");
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    for (const int quality : {0, 2}) {
        TBitmap32 b(80, 40);
        b.Clear(clBlack32);
        RenderAntialiasedText(b, font, 2, 2, w, h, TColor32(0xFFFF0000u), quality, "Hi");
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        int red = 0;
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 80; ++x) {
                const TColor32 p = b.Pixel(x, y);
                // Pure red over black has no green or blue at any coverage, so a tinted edge would
                // fail here.
                ASSERT_EQ(p.G(), 0);
                ASSERT_EQ(p.B(), 0);
                red += p.R() > 128;
                if (x < 2 || y < 2) {
                    ASSERT_EQ(p, clBlack32);
                }
            }
        EXPECT_GT(red, 10) << quality;
    }
}

// A text partly or wholly off its bitmap is rendered only where it lands, with the pixels it has
// there when the whole text is drawn: the same text drawn into a larger bitmap, cut out.
TEST(AntialiasedText, DrawsOnlyWhereTheTextLandsWithTheWholeTextsPixels) {
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    QFont font;
    font.setPixelSize(24);
    struct Place {
        std::int32_t X, Y;
    };
    for (const int quality : {0, 1, 2})
        for (const Place at : {Place{3, 2}, Place{-17, -9}, Place{25, 14}, Place{-400, 0},
                               Place{2147483000, -2147483000}}) {
            // The whole text is drawn at (500, 100), which leaves room on each side: for the place
            // at -400 the columns compared are 900 to 939, still inside the 1000.
            TBitmap32 shown(40, 30), whole(1000, 300);
            shown.Clear(clBlack32);
            whole.Clear(clBlack32);
            std::int32_t w = 0, h = 0, wholeW = 0, wholeH = 0;
            RenderAntialiasedText(shown, font, at.X, at.Y, w, h, TColor32(0xFF20C0FFu), quality,
                                  "Wide text");
            const bool near = std::abs(std::int64_t{at.X}) < 1000;
            // Maps a pixel of the small bitmap to the same point of the text in the large one. At
            // X = -17 the offset is 517, so column 0 is compared with column 517, 17 into the
            // text. The far place has no counterpart there and must stay black.
            const std::int32_t ox = near ? 500 - at.X : 0, oy = near ? 100 - at.Y : 0;
            RenderAntialiasedText(whole, font, 500, 100, wholeW, wholeH, TColor32(0xFF20C0FFu),
                                  quality, "Wide text");
            // The size reported is that of the whole text, even when none of it lands on the
            // bitmap.
            EXPECT_EQ(w, wholeW);
            EXPECT_EQ(h, wholeH);
            for (std::int32_t y = 0; y < 30; ++y)
                for (std::int32_t x = 0; x < 40; ++x)
                    ASSERT_EQ(shown.Pixel(x, y), near ? whole.Pixel(x + ox, y + oy) : clBlack32)
                        << "quality " << quality << " at " << at.X << "," << at.Y << " pixel " << x
                        << "," << y;
        }
}

}  // namespace
}  // namespace lumivale
