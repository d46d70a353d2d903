// The logo picture read from the package: its kinds of transparency, and no logo at all.
#include "overlays/LogoPicture.h"

#include <gtest/gtest.h>

#include "package/TestPackages.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

TBitmap32 LogoOf(const std::string& ext, std::vector<std::uint8_t> bytes) {
    PackageDescription d = EmptyDescription("Logo");
    if (!ext.empty()) d.Logo = ImageSpec{ext, PayloadSource::FromBytes(std::move(bytes))};
    const std::vector<std::uint8_t> file = WritePackageToMemory(d);
    const MemoryByteSource source(file);
    return LoadLogo(ReadPackage(source), source);
}

TEST(LogoPicture, EachKindKeepsItsOwnTransparency) {
    // A PNG with an alpha channel keeps it as it is.
    const TBitmap32 png = LogoOf(".png", MakePng(2, 1, 6, {255, 0, 0, 128, 0, 0, 255, 0}));
    ASSERT_EQ(png.Width(), 2);
    EXPECT_EQ(png.Pixel(0, 0).Argb, 0x80FF0000u);
    EXPECT_EQ(png.Pixel(1, 0).A(), 0);

    // A GIF's transparent colour becomes transparent black, the rest opaque (any case of ext).
    const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0, 255};
    const TBitmap32 gif =
        LogoOf(".GIF", MakeGif(2, 1, palette, {GifFrame{{1, 2}, 10, std::optional<int>(1)}}));
    ASSERT_EQ(gif.Width(), 2);
    EXPECT_EQ(gif.Pixel(0, 0).Argb, 0x00000000u);
    EXPECT_EQ(gif.Pixel(1, 0).Argb, 0xFF00FF00u);

    // A GIF without transparency and a BMP are opaque.
    const TBitmap32 plainGif =
        LogoOf(".gif", MakeGif(2, 1, palette, {GifFrame{{1, 2}, 10, std::nullopt}}));
    EXPECT_EQ(plainGif.Pixel(0, 0).Argb, 0xFFFFFFFFu);
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const TBitmap32 bmp = LogoOf(".bmp", SaveImage(image, "BMP"));
    ASSERT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Pixel(2, 1).Argb, 0xFF0A141Eu);
}

TEST(LogoPicture, NoLogoOrAnUnreadableOneGivesNone) {
    EXPECT_TRUE(LogoOf("", {}).Empty());
    EXPECT_TRUE(LogoOf(".png", Bytes("not a picture")).Empty());
    EXPECT_TRUE(LogoOf(".jpg", {}).Empty());
}

}  // namespace
}  // namespace lumivale::test
