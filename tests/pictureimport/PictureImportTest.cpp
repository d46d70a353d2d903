// Pictures made fit for a package: each format the tools make stored as JPEG or PNG in its
// colours, EXIF orientations applied, large pictures reduced, portable ones kept byte for byte,
// and damaged or hostile files refused with a reason.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <fstream>

#include "ToolPictures.h"
#include "host/SaverProcess.h"
#include "package/TestPackages.h"
#include "pictureimport/ExifTags.h"
#include "pictureimport/PictureImport.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

// The same three numbers name another colour in Display P3 than in sRGB, so a profile dropped
// without conversion shows up as a wrong pixel.
const QRgb kColour = qRgb(200, 60, 50);

class PictureImport : public ::testing::Test {
  protected:
    // The stored picture as any reader decodes it.
    static QImage Stored(const TImportedPicture& p, const std::filesystem::path& original) {
        // A kept picture is stored as the original file, so its bytes are read from there;
        // otherwise the importer's own bytes are used. Bytes that do not decode give a null image.
        const std::vector<std::uint8_t> bytes = p.Kept ? ReadFile(original) : p.Bytes;
        QImage image;
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
        return image;
    }
    ScratchDir dir_;
};

TEST_F(PictureImport, EachFormatIsStoredPortableInItsColours) {
    // One missing tool skips the whole test, also the cases that need none.
    if (const auto m = Missing({"heif-enc", "avifenc", "cwebp", "convert"}); !m.empty())
        GTEST_SKIP() << m;
    const QColorSpace p3(QColorSpace::DisplayP3);
    const QColorSpace srgb(QColorSpace::SRgb);
    const auto p3Png = WriteColourPng(dir_ / "p3.png", 64, 48, kColour, p3);
    const auto srgbPng = WriteColourPng(dir_ / "srgb.png", 64, 48, kColour, srgb);
    // One row of the table: how the file is made, and what the importer must make of it.
    struct Case {
        const char* name;
        const char* tool;     // the program that makes the file, or "" for Qt's writer
        std::string command;  // its command line, IN and OUT replaced
        std::filesystem::path in;
        std::string out;
        const char* ext;  // stored as
        // False wherever the format is not portable or a profile other than sRGB needs converting,
        // as with the P3 JPEG and PNG.
        bool kept;
        QRgb expected;
        // 0 where nothing on the way is lossy, as for the kept PNG and BMP; wider where a JPEG,
        // HEIC, AVIF or WebP step shifts the values.
        int tolerance;
    } cases[] = {
        {"HEIC with a Display P3 profile", "heif-enc", "heif-enc -q 96 -o OUT IN", p3Png, "p3.heic",
         ".jpg", false, InSrgb(kColour, p3), 8},
        {"AVIF with Display P3 primaries", "avifenc",
         "avifenc --ignore-icc --cicp 12/13/1 -y 444 --min 0 --max 4 IN OUT", p3Png, "p3.avif",
         ".jpg", false, InSrgb(kColour, p3), 8},
        {"AVIF in sRGB", "avifenc", "avifenc -y 444 --min 0 --max 4 IN OUT", srgbPng, "srgb.avif",
         ".jpg", false, kColour, 8},
        {"WebP with a Display P3 profile", "cwebp", "cwebp -quiet -q 96 -metadata icc IN -o OUT",
         p3Png, "p3.webp", ".jpg", false, InSrgb(kColour, p3), 8},
        {"TIFF with a Display P3 profile", "convert", "convert IN OUT", p3Png, "p3.tiff", ".jpg",
         false, InSrgb(kColour, p3), 6},
        {"JPEG with a Display P3 profile", "convert", "convert IN -quality 97 OUT", p3Png, "p3.jpg",
         ".jpg", false, InSrgb(kColour, p3), 6},
        {"PNG with a Display P3 profile", "", "", p3Png, "", ".png", false, InSrgb(kColour, p3), 2},
        {"PNG in sRGB", "", "", srgbPng, "", ".png", true, kColour, 0},
        {"JPEG in sRGB", "convert", "convert IN -strip -quality 97 OUT", srgbPng, "srgb.jpg",
         ".jpg", true, kColour, 6},
        {"BMP", "convert", "convert IN -strip OUT", srgbPng, "srgb.bmp", ".bmp", true, kColour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path file = c.in;
        if (*c.tool != '\0') {
            file = dir_ / c.out;
            std::string command = c.command;
            // find is case-sensitive and each command holds IN and OUT once, in either order.
            command.replace(command.find("IN"), 2, c.in.string());
            command.replace(command.find("OUT"), 3, file.string());
            ASSERT_EQ(Shell(command), 0) << command;
        }
        const TImportedPicture p = ImportPicture(file, {});
        EXPECT_EQ(p.Kept, c.kept) << p.Changes;
        EXPECT_EQ(p.Ext, c.ext);
        const QImage image = Stored(p, file);
        // Stops here on a null image, since the pixel read below needs a real one.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(64, 48));
        // Portable: no profile left for a reader to ignore.
        EXPECT_TRUE(!image.colorSpace().isValid() || image.colorSpace() == srgb);
        const QRgb centre = image.pixel(32, 24);
        EXPECT_TRUE(Near(centre, c.expected, c.tolerance))
            << RgbText(centre) << " instead of " << RgbText(c.expected);
    }
}

TEST_F(PictureImport, TransparencyKeepsAPng) {
    if (const auto m = Missing({"cwebp"}); !m.empty()) GTEST_SKIP() << m;
    // The left half becomes fully transparent, the right half stays opaque blue. JPEG has no alpha
    // channel, so the importer has to choose PNG here.
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    image.save(QString::fromStdString((dir_ / "alpha.png").string()));
    ASSERT_EQ(Shell("cwebp -quiet -lossless " + (dir_ / "alpha.png").string() + " -o " +
                    (dir_ / "alpha.webp").string()),
              0);
    const TImportedPicture p = ImportPicture(dir_ / "alpha.webp", {});
    EXPECT_EQ(p.Ext, ".png");
    // No original is needed: a WebP is converted, so Stored takes p.Bytes.
    const QImage stored = Stored(p, {});
    EXPECT_EQ(qAlpha(stored.pixel(5, 5)), 0);
    // cwebp -lossless and PNG both keep the values, so the blue is compared exactly.
    EXPECT_EQ(stored.pixel(35, 5), qRgba(0, 0, 255, 255));
}

// The picture as a camera stores it for each orientation: the same pixels, and the tag saying
// how to turn them. Shown upright, the stored top-left corner (red) lands where the tag says.
TEST_F(PictureImport, EveryExifOrientationComesOutUpright) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    // The values index corners below and must keep its clockwise order from the top left.
    enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };
    // Entry 0 is filler, as EXIF counts from 1. Orientation 6, for example, needs a quarter turn
    // clockwise, which carries the red corner from top left to top right.
    const Corner red[9] = {TopLeft, TopLeft,  TopRight,    BottomRight, BottomLeft,
                           TopLeft, TopRight, BottomRight, BottomLeft};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const auto file = dir_.Write("o" + std::to_string(orientation) + ".jpg",
                                     JpegWithExif(image, orientation));
        const TImportedPicture p = ImportPicture(file, {});
        // Orientation 1 is upright already, so only that file is kept as it is.
        EXPECT_EQ(p.Kept, orientation == 1);
        const QImage shown = Stored(p, file);
        // Orientations 5 to 8 swap the sides, so 64x32 becomes 32x64.
        const bool turned = orientation >= 5;
        ASSERT_EQ(shown.size(), turned ? QSize(32, 64) : QSize(64, 32));
        // w and h are the last valid indexes. For 32x64 they are 31 and 63, and the points are
        // (4,4), (27,4), (27,59) and (4,59), each well inside its 16-pixel corner.
        const int w = shown.width() - 1, h = shown.height() - 1;
        const QPoint corners[4] = {{4, 4}, {w - 4, 4}, {w - 4, h - 4}, {4, h - 4}};
        for (int k = 0; k < 4; ++k) {
            const QRgb expected = k == red[orientation] ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            // JPEG shifts the colours, once more when the turned picture is encoded again; 40
            // still tells red from blue.
            EXPECT_TRUE(Near(shown.pixel(corners[k]), expected, 40))
                << "corner " << k << ": " << RgbText(shown.pixel(corners[k]));
        }
    }
}

TEST_F(PictureImport, LargePicturesAreReducedToTheLimit) {
    QImage wide(5000, 2500, QImage::Format_RGB32);
    wide.fill(kColour);
    const auto jpeg = dir_.Write("wide.jpg", SaveImage(wide, "JPEG"));
    const auto png = dir_.Write("wide.png", SaveImage(wide, "PNG"));
    for (const auto& file : {jpeg, png}) {
        SCOPED_TRACE(file.filename().string());
        const TImportedPicture p = ImportPicture(file, {});
        EXPECT_FALSE(p.Kept);
        EXPECT_EQ(Stored(p, file).size(), QSize(3840, 1920));
        // The limit is for the longer side, and the shape is kept: 5000x2500 becomes 3840x1920 by
        // default and 1000x500 here.
        const TImportedPicture small = ImportPicture(file, {1000});
        EXPECT_EQ(Stored(small, file).size(), QSize(1000, 500));
        EXPECT_EQ(small.Ext, file.extension() == ".png" ? ".png" : ".jpg");
    }
}

TEST_F(PictureImport, DamagedAndHostileFilesAreRefusedWithAReason) {
    std::vector<std::uint8_t> pngHead = MakeSolidPng(8, 8, 1, 2, 3);
    // A PNG signature and header chunk take 33 bytes, so 40 leaves a sound header and cuts the
    // data after it. With junk appended, the failure has to come from decoding, not from the
    // header.
    pngHead.resize(40);
    pngHead.insert(pngHead.end(), 64, 0xAB);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        // 144 megapixels of one colour in 430 KB: refused from its header, never decoded.
        {"bomb.png", MakeSolidPng(12000, 12000, 9, 9, 9), "megapixels"},
        {"notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture"},
        {"empty.jpg", {}, "empty"},
        {"broken.png", pngHead, "decoded"},
        {"cut.heic",
         {0, 0, 0,   24,  'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0,
          0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c', 0,   0,   0, 8},
         "HEIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir_.Write(c.name, c.bytes);
        try {
            ImportPicture(file, {});
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the loop and
            // skip the remaining cases.
            ADD_FAILURE() << "imported";
        } catch (const TPictureImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(PictureImport, TheDateTakenComesFromExifElseTheFile) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(kColour);
    const auto dated = dir_.Write("dated.jpg", JpegWithExif(image, 1, "2021:07:04 10:30:00"));
    EXPECT_EQ(PictureDateTaken(dated), "2021:07:04 10:30:00");
    // Without a date the file's own time stands in.
    const auto plain = dir_.Write("plain.jpg", JpegWithExif(image, 1));
    // The file's time comes in the same 19-character form as the EXIF date, so the two can be
    // sorted together.
    EXPECT_EQ(PictureDateTaken(plain).size(), 19u);
    EXPECT_NE(PictureDateTaken(plain), "2021:07:04 10:30:00");
    // A block whose offsets point outside it gives what could be read.
    std::vector<std::uint8_t> tiff = {'I',  'I', 42, 0, 8, 0, 0, 0,    1,    0,    0x69,
                                      0x87, 4,   0,  1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    // What could not be read keeps its default: no date, and orientation 1, which means upright.
    EXPECT_EQ(ReadExifTags(tiff).DateTaken, "");
    EXPECT_EQ(ReadExifTags(tiff).Orientation, 1);
}

}  // namespace
}  // namespace lumivale::test
