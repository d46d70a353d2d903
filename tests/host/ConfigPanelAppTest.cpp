// The real saver under Xvfb: "/c" shows the configuration panel, which xdotool drives from the
// keyboard alone (an accelerator, typing, Escape); closing stores the settings, and a weighted
// "Effect" string comes back as it was. F2 in the running saver writes the item on screen as the
// wallpaper bitmap and hands it to the desktop's setter without ending the saver. An exit banner
// larger than the screen is scaled to fit it and Escape closes it.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"

namespace lumivale::test {
namespace {

class SaverDialogsApp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"1024x768x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
    }
    void Tool(const std::vector<std::string>& argv) {
        ASSERT_EQ(RunTool(argv, x_->Display()), 0) << argv[1];
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", x_->Display()},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_DATA_HOME", (dir_ / "data").string()},
                {"XDG_CACHE_HOME", (dir_ / "cache").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()}};
    }
    TSettingsStore Store() const {
        return TSettingsStore(TSettingsStore::RootUnder(dir_ / "config"));
    }

    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* SaverDialogsApp::x_ = nullptr;

TEST_F(SaverDialogsApp, PanelIsDrivenFromTheKeyboardAndStoresOnEscape) {
    PackageDescription d = EmptyDescription("Panel App");
    d.Settings.Seconds = 5;
    d.Settings.ExitESC = 1;
    const std::string weighted{'\x05', '\x05', '\x05', '\x02'};
    d.Strings.S[17] = weighted;
    const auto exe = MakeSaver(dir_, "panel-app", d);
    SaverProcess saver(dir_, exe, {"/c"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FormShow")) << saver.Stderr();
    ASSERT_TRUE(saver.Logged("Trace ConfigPanelShown"));
    // No window manager gives the window the keyboard: it is given once mapped.
    ASSERT_TRUE(FocusWindow(x_->Display(), "Panel App")) << saver.Stderr();
    Tool({"xdotool", "key", "alt+d"});  // "&Display each image for": the seconds box
    Tool({"xdotool", "key", "ctrl+a"});
    Tool({"xdotool", "type", "42"});
    Tool({"xdotool", "key", "Escape"});  // Close is the cancel button too, and closing stores
    ASSERT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
    const auto key = Store().OpenKey(SettingsKeyPath("Panel App"));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ReadInteger("Seconds"), 42);
    EXPECT_EQ(key->ReadString("Effect"), weighted);
    EXPECT_EQ(key->ReadInteger("ExitESC"), 1);
}

TEST_F(SaverDialogsApp, F2WritesTheItemAsWallpaperAndTheSaverGoesOn) {
    PackageDescription d = EmptyDescription("Wallpaper App");
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Settings.WallpaperKey = 1;
    d.Settings.Stretch = 1;  // "Stretch (change proportions)": a stretched wallpaper
    d.Strings.S[17].clear();
    QImage picture(123, 45, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    TImgData item = DefaultItemRecord();
    item.Ext = ".jpg";
    d.Items.push_back({item, RawPayload(SaveImage(picture, "JPG"))});
    const auto exe = MakeSaver(dir_, "wallpaper-app", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x_->Display(), "Wallpaper App")) << saver.Stderr();
    Tool({"xdotool", "key", "F2"});
    const auto file = dir_ / "data" / "lumivale" / "Screen Saver Wallpaper.bmp";
    ASSERT_TRUE(saver.WaitForLog("SetWallpaper " + file.string() + " stretched")) << saver.Stderr();
    EXPECT_TRUE(saver.Running());
    const QImage written(QString::fromStdString(file.string()), "BMP");
    EXPECT_EQ(written.size(), QSize(123, 45));
    EXPECT_NEAR(qGreen(written.pixel(60, 20)), 200, 8);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    Tool({"xdotool", "key", "Escape"});
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
}

TEST_F(SaverDialogsApp, ExitBannerLargerThanTheScreenFitsItAndEscapeClosesIt) {
    PackageDescription d = EmptyDescription("Banner App");
    d.Settings.ExitESC = 1;
    d.Strings.S[13] = "https://example.org/offer";  // ExitBannerUrl
    QImage banner(1500, 1000, QImage::Format_RGB32);
    banner.fill(qRgb(250, 120, 0));
    d.ExitBanner = ImageSpec{".png", PayloadSource::FromBytes(SaveImage(banner, "PNG"))};
    const auto exe = MakeSaver(dir_, "banner-app", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x_->Display(), "Banner App")) << saver.Stderr();
    Tool({"xdotool", "key", "Escape"});
    // 1500 x 1000 scaled into 1024 x 768 keeps its proportions: 1024 x 682, centred.
    ASSERT_TRUE(saver.WaitForLog("Trace ExitBannerShown 0 43 1024 682")) << saver.Stderr();
    EXPECT_TRUE(saver.Running());
    ASSERT_TRUE(FocusWindow(x_->Display(), "Exit Banner"));
    Tool({"xdotool", "key", "Escape"});
    EXPECT_EQ(saver.WaitForExit(), 0);
    EXPECT_FALSE(saver.Logged("OpenAddress https://example.org/offer"));
}

TEST_F(SaverDialogsApp, ASignalEndsTheSaverWithoutItsExitBanner) {
    PackageDescription d = EmptyDescription("Signal Banner App");
    d.Settings.ExitESC = 1;
    QImage banner(300, 200, QImage::Format_RGB32);
    banner.fill(qRgb(250, 120, 0));
    d.ExitBanner = ImageSpec{".png", PayloadSource::FromBytes(SaveImage(banner, "PNG"))};
    const auto exe = MakeSaver(dir_, "signal-banner-app", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(5s), 0);
    for (const std::string& line : saver.Log())
        EXPECT_EQ(line.rfind("Trace ExitBannerShown", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace lumivale::test
