// The wallpaper file made from an item: the item's own picture at its own size as a bitmap,
// written whole or not at all, within the usual picture limits.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QGuiApplication>
#include <fstream>

#include "package/ByteSource.h"
#include "package/Manifest.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"
#include "slideshow/Wallpaper.h"

namespace lumivale {
namespace {

// A small PNG whose header claims 20000 x 20000 pixels (its checksum mended to match).
std::vector<std::uint8_t> HugeClaimPng() {
    std::vector<std::uint8_t> png = test::MakeSolidPng(2, 2, 1, 2, 3);
    for (int at : {16, 20}) {  // IHDR width and height, big-endian
        png[at] = 0;
        png[at + 1] = 0;
        // 20000 is 0x4E20, so the four bytes become 00 00 4E 20.
        png[at + 2] = 20000 >> 8;
        png[at + 3] = 20000 & 0xFF;
    }
    // The signature and the length field fill bytes 0 to 11, the type and data 12 to 28, and the
    // checksum 29 to 32. With a stale checksum a decoder could refuse the file for that, and the
    // size limit would go untested.
    const uLong crc = crc32(0, png.data() + 12, 17);  // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

class WallpaperFromItem : public ::testing::Test {
  protected:
    // Builds the package in memory and reads it back. The pictures become items in the order
    // given, so a position in the list is the item index a test passes on; they share one
    // extension, whatever their bytes are.
    void Read(const std::vector<std::vector<std::uint8_t>>& pictures, const char* ext) {
        PackageDescription d = test::EmptyDescription("Wallpaper");
        for (const auto& bytes : pictures) {
            TImgData item = DefaultItemRecord();
            item.Ext = ext;
            d.Items.push_back({item, test::RawPayload(bytes)});
        }
        file_ = WritePackageToMemory(d);
        source_ = std::make_unique<MemoryByteSource>(file_);
        package_ = ReadPackage(*source_);
    }

    test::ScratchDir dir_;
    // Declared before the source made from it: members are destroyed in reverse order, so the
    // source goes first.
    std::vector<std::uint8_t> file_;
    std::unique_ptr<MemoryByteSource> source_;
    TPackage package_;
};

TEST_F(WallpaperFromItem, AJpegBecomesABitmapOfItsOwnSize) {
    QImage picture(123, 45, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 10));
    Read({test::SaveImage(picture, "JPG")}, ".jpg");
    const auto target = WallpaperFile(dir_.Path());
    EXPECT_EQ(target, dir_.Path() / "lumivale" / "Screen Saver Wallpaper.bmp");
    WriteItemWallpaper(package_, *source_, 0, target);
    QImage written;
    ASSERT_TRUE(written.load(QString::fromStdString(target.string()), "BMP"));
    EXPECT_EQ(written.size(), QSize(123, 45));
    // JPEG is lossy, so the red value may differ a little from the 200 painted.
    EXPECT_NEAR(qRed(written.pixel(10, 10)), 200, 8);
}

TEST_F(WallpaperFromItem, AFailureLeavesTheWallpaperAsItWas) {
    // Item 0 cannot be decoded, item 1 claims 400 megapixels, and index 2 is past the end: three
    // ways to fail against the same existing file.
    Read({test::Bytes("not a picture"), HugeClaimPng()}, ".png");
    const auto target = WallpaperFile(dir_.Path());
    std::filesystem::create_directories(target.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the first attempt.
    std::ofstream(target) << "the wallpaper before";
    EXPECT_THROW(WriteItemWallpaper(package_, *source_, 0, target), std::exception);
    try {
        WriteItemWallpaper(package_, *source_, 1, target);
        ADD_FAILURE() << "a picture over the limit was decoded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("megapixels allowed"), std::string::npos) << e.what();
    }
    EXPECT_THROW(WriteItemWallpaper(package_, *source_, 2, target), std::exception);  // no item
    EXPECT_EQ(test::ReadFile(target), test::Bytes("the wallpaper before"));
    // One entry means that the failed attempts left no partial or temporary file beside the
    // wallpaper.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(WallpaperStyle, StretchedOnlyForTheStretchMode) {
    for (int mode = 0; mode <= 6; ++mode)
        EXPECT_EQ(WallpaperStyleFor(mode),
                  mode == 1 ? TWallpaperStyle::Stretched : TWallpaperStyle::Centred);
}

}  // namespace
}  // namespace lumivale
