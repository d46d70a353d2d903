// The about window: its texts, the items it leaves out and the room they give back, a long text
// in its scroll box, and the licence and read-me texts written where a viewer can open them.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <sstream>

#include "package/TestPackages.h"
#include "settingsui/AboutWindow.h"

namespace lumivale {
namespace {

// Shows the about window, clicks and types into it, and checks its controls, its size and what it
// asks of its services. No browser or viewer starts, because the services only add to the lists of
// a Seen and report success. The callbacks hold a reference to that record, so it has to outlive
// the window; each test declares the scratch folder and the record first, and the window is
// destroyed before them.
struct Seen {
    std::vector<std::string> Addresses;
    std::vector<std::filesystem::path> Files;
    std::vector<std::string> Errors;
};

TPanelServices Recording(Seen& seen, const std::filesystem::path& folder) {
    return {.OpenAddress =
                [&seen](const std::string& url) {
                    seen.Addresses.push_back(url);
                    return true;
                },
            .OpenFile =
                [&seen](const std::filesystem::path& file) {
                    seen.Files.push_back(file);
                    return true;
                },
            .ShowError = [&seen](const std::string&,
                                 const std::string& text) { seen.Errors.push_back(text); },
            .TextFolder = folder};
}

// Fills each text the window can show. The address has no scheme and the licence has CRLF line
// ends, so that the conversion of both can be seen.
TAboutTexts AllTexts() {
    return {.Title = "My Saver",
            .AboutText = "Made by us.",
            .WebsiteUrl = "www.example.org",
            .LicenseText = "Line one\r\nLine two",
            .ReadmeText = "Read me",
            .VideoLibrariesEmbedded = true};
}

TEST(AboutWindow, EverythingShownKeepsTheDesignedSize) {
    test::ScratchDir dir;
    Seen seen;
    TAboutWindow about(nullptr, AllTexts(), {}, Recording(seen, dir.Path()));
    about.show();
    EXPECT_EQ(about.size(), QSize(361, 251));
    EXPECT_EQ(about.lbTitle->text(), "My Saver");
    EXPECT_EQ(about.lbText->text(), "Made by us.");
    EXPECT_TRUE(about.lbFFMpegLicense->isVisible());
    EXPECT_TRUE(about.lbFFMpegLicense->text().contains("href=\"https://ffmpeg.org/\""));
    EXPECT_EQ(about.btnClose->pos(), QPoint(256, 216));
    QTest::mouseClick(about.lbWebsite, Qt::LeftButton);
    // The address goes through the scheme rule on its way to the service.
    EXPECT_EQ(seen.Addresses, std::vector<std::string>{"http://www.example.org"});
}

TEST(AboutWindow, MissingItemsGiveBackTheirRoom) {
    test::ScratchDir dir;
    Seen seen;
    // Empty texts: the title and version line fall back to fixed wording, while the links and the
    // notice disappear.
    TAboutWindow about(nullptr, {}, {}, Recording(seen, dir.Path()));
    about.show();
    // Three link labels of 13 pixels and 3 between, and the 40-pixel notice.
    EXPECT_EQ(about.height(), 251 - (3 * (13 + 3) + 40));
    EXPECT_EQ(about.btnClose->y(), 216 - (3 * (13 + 3) + 40));
    EXPECT_EQ(about.lbTitle->text(), "Screen Saver");
    EXPECT_EQ(about.lbText->text(), "Version 1.0");
    about.show();  // a later show changes nothing
    // Taking the room off again at the second show would give 75.
    EXPECT_EQ(about.height(), 251 - (3 * (13 + 3) + 40));
}

TEST(AboutWindow, ALongTextGrowsItsBoxUpToTwoHundredPixels) {
    test::ScratchDir dir;
    Seen seen;
    TAboutTexts texts = AllTexts();
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "A line of the about text\r\n";
    texts.AboutText = lines;
    TAboutWindow about(nullptr, texts, {}, Recording(seen, dir.Path()));
    about.show();
    EXPECT_EQ(about.ScrollBox1->height(), 200);
    // The box grows from its designed 49 pixels to the limit of 200, and the window and the notice
    // below it follow by the same 151: to 402 high and to 255 down.
    EXPECT_EQ(about.height(), 251 + 200 - 49);
    EXPECT_EQ(about.lbFFMpegLicense->y(), 104 + 200 - 49);
}

TEST(AboutWindow, LicenceAndReadMeAreWrittenAsFilesAndOpened) {
    test::ScratchDir dir;
    Seen seen;
    // Neither folder is made here; the window has to create both before it can write.
    const auto folder = dir / "cache" / "lumivale";
    TAboutWindow about(nullptr, AllTexts(), {}, Recording(seen, folder));
    about.show();
    // Key presses act on a link only while it has the focus; the read-me link is opened by mouse
    // instead, so both ways are covered.
    about.lbLicense->setFocus();
    QTest::keyClick(about.lbLicense, Qt::Key_Space);
    QTest::mouseClick(about.lbReadme, Qt::LeftButton);
    ASSERT_EQ(seen.Files.size(), 2u);
    EXPECT_EQ(seen.Files[0], folder / "screen_saver_license.txt");
    EXPECT_EQ(seen.Files[1], folder / "screen_saver_readme.txt");
    std::stringstream licence;
    licence << std::ifstream(seen.Files[0]).rdbuf();
    // CRLF has become a plain line feed, and the last line has gained an end of its own.
    EXPECT_EQ(licence.str(), "Line one\nLine two\n");
    EXPECT_TRUE(seen.Errors.empty());
    // A folder that cannot be made: the error box, and nothing opened.
    std::ofstream(dir / "blocked") << "a file";
    // A plain file stands where the parent folder should be, so "sub" cannot be created below it.
    TAboutWindow blocked(nullptr, AllTexts(), {}, Recording(seen, dir / "blocked" / "sub"));
    blocked.show();
    QTest::mouseClick(blocked.lbLicense, Qt::LeftButton);
    // Both windows record into the same Seen, so the two files are those opened earlier.
    EXPECT_EQ(seen.Files.size(), 2u);
    EXPECT_EQ(seen.Errors, std::vector<std::string>{"Error while displaying License information"});
}

TEST(AboutWindow, CloseFromTheKeyboard) {
    test::ScratchDir dir;
    Seen seen;
    TAboutWindow about(nullptr, AllTexts(), {}, Recording(seen, dir.Path()));
    about.show();
    // The key goes to the dialog, and QDialog answers Return by clicking its default button.
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace lumivale
