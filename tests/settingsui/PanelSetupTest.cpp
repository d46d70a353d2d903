// What the panel takes from a package: the flags of its pages and boxes, the overlays it
// carries, its translations, texts and banner; a banner that cannot be read is left out.
#include <gtest/gtest.h>

#include <QBuffer>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"
#include "settingsui/PanelSetup.h"

namespace lumivale {
namespace {

// Writes described packages to memory, reads them back and checks the panel setup made from the
// result. Both tests go through SetupOf, so the values compared have passed through the package
// format and do not come straight from the description. Bmp supplies a real encoded picture where
// a banner has to be readable.
std::vector<std::uint8_t> Bmp(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

TPanelSetup SetupOf(const PackageDescription& d) {
    const std::vector<std::uint8_t> file = WritePackageToMemory(d);
    const MemoryByteSource source(file);
    // The 2 is the monitor count, which the first test expects back as MonitorCount.
    return PanelSetupFromPackage(ReadPackage(source), source, 2);
}

TEST(PanelSetup, ComesFromTheTrailerStringsAndNamedData) {
    PackageDescription d = test::EmptyDescription("Caf\xe9");  // Windows-1252
    d.Settings.HideSoundTab = 1;
    d.Settings.AllowCustomPlaylist = 0;
    d.Settings.LabelsPresent = 1;
    d.Settings.VideoLibrariesEmbedded = 1;
    d.Strings.S[2] = "example.org";                    // WebsiteUrl
    d.Strings.S[15] = "Screen Saver\r\nClose=Zu\r\n";  // Translations
    d.Strings.S[19] = "https://example.org/feed";      // RssUrl
    // HasClock is expected with this as the only named data added, while HasCalendar must stay
    // false.
    d.NamedData.push_back({"o:clock:face", 16, PayloadSource::FromBytes(test::Bytes("FACE"))});
    d.BannerImage = PayloadSource::FromBytes(Bmp(200, 81));
    const TPanelSetup s = SetupOf(d);
    // The single byte E9 comes out as the two bytes C3 A9, so the title has become UTF-8.
    EXPECT_EQ(s.Title, "Caf\xc3\xa9");
    EXPECT_TRUE(s.HideSoundTab);
    EXPECT_FALSE(s.HideEffectsTab);
    EXPECT_FALSE(s.AllowCustomPlaylist);
    EXPECT_TRUE(s.HasClock);
    EXPECT_FALSE(s.HasCalendar);
    EXPECT_TRUE(s.LabelsPresent);
    EXPECT_TRUE(s.HasRss);
    EXPECT_EQ(s.WebsiteUrl, "example.org");
    EXPECT_EQ(Translate(s.Translations, "Close"), "Zu");
    EXPECT_EQ(s.Banner.size(), QSize(200, 81));
    EXPECT_TRUE(s.About.VideoLibrariesEmbedded);
    EXPECT_EQ(s.MonitorCount, 2);
}

TEST(PanelSetup, AnUnreadableBannerIsLeftOut) {
    PackageDescription d = test::EmptyDescription("Broken Banner");
    // The bytes start with BM, the signature of a bitmap file, so looking at the first two bytes
    // alone would not reject them.
    d.BannerImage = PayloadSource::FromBytes(test::Bytes("BM but not a bitmap"));
    EXPECT_TRUE(SetupOf(d).Banner.isNull());
    // A package with no banner at all gives the same null image as a broken one.
    EXPECT_TRUE(SetupOf(test::EmptyDescription()).Banner.isNull());
}

}  // namespace
}  // namespace lumivale
