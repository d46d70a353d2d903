// Flash items of the real saver under Xvfb, played by our Flash player (Ruffle in a web view):
// the movie's background on screen, then the next item; "quit" ending the item; Duration -1
// and -2 holding the slide timer off; a movie that cannot load passed over; and no web engine
// in a saver without Flash items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/SaverProcess.h"
#include "host/SwfMovies.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"
#include "slideshow/SwfHeader.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// The web engine and Ruffle take a few seconds to start on a busy machine.
constexpr auto kPlayerStart = 90s;
constexpr QRgb kOrange = qRgb(255, 128, 0);
constexpr QRgb kGreen = qRgb(0, 160, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

ItemSpec Picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    return {item, RawPayload(SaveImage(image, "PNG"))};
}

ItemSpec Flash(const std::vector<std::uint8_t>& movie, std::int32_t duration) {
    TImgData item = DefaultItemRecord();
    item.Ext = ".swf";
    item.Duration = duration;
    return {item, RawPayload(movie)};
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

class FlashApp : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path folder = LUMIVALE_FLASH_DIR;
        if (!std::filesystem::exists(folder / "lumivale-flash.so"))
            GTEST_SKIP() << "the build has no Flash player (Qt WebEngine missing)";
        if (!std::filesystem::exists(folder / "ruffle" / "ruffle.js"))
            GTEST_SKIP() << "Ruffle is not in the build (scripts/deps.sh fetches it)";
        x_ = std::make_unique<Xvfb>(std::vector<std::string>{"320x240x24"});
        if (!x_->Ok()) GTEST_SKIP() << "needs Xvfb";
    }
    PackageDescription Description() const {
        PackageDescription d = EmptyDescription("Flash Test");
        d.Settings.Seconds = 30;
        d.Settings.ExitESC = 1;
        d.Settings.Mute = 1;
        d.Settings.Stretch = 1;   // the movie over the whole monitor
        d.Strings.S[17].clear();  // no effects
        return d;
    }
    std::map<std::string, std::string> Env(const std::string& flashFolder = LUMIVALE_FLASH_DIR) {
        std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", "xcb"},
                                                  {"DISPLAY", x_->Display()},
                                                  {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                                  {"XDG_RUNTIME_DIR", dir_.Path().string()},
                                                  {"HOME", dir_.Path().string()},
                                                  {"LUMIVALE_FLASH_DIR", flashFolder}};
        // The web engine's sandbox refuses to run as root: only tests turn it off.
        if (geteuid() == 0) env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
        return env;
    }
    // The screen's middle pixel.
    QRgb Middle(const std::string& name) {
        const auto file = dir_ / (name + ".png");
        if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, file.string()},
                    x_->Display()) != 0)
            return 0;
        const QImage image(QString::fromStdString(file.string()));
        return image.isNull() ? 0 : image.pixel(160, 120);
    }
    // Looks at the screen until its middle shows `colour` (bounded).
    bool WaitForColour(QRgb colour, const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            if (Near(Middle(name), colour)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    ScratchDir dir_;
    std::unique_ptr<Xvfb> x_;
};

TEST_F(FlashApp, TheMovieShowsItsBackgroundUntilItQuitsThenTheNextItemFollows) {
    for (const bool packed : {false, true}) {
        const QRgb colour = packed ? kGreen : kOrange;
        PackageDescription d = Description();
        // Two seconds of frames, then the movie asks to quit; only that ends it (Duration -1).
        d.Items.push_back(Flash(WriteSwf({.Background = colour & 0xFFFFFF,
                                          .Frames = 48,
                                          .QuitAtLastFrame = true,
                                          .Packed = packed}),
                                -1));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        EXPECT_TRUE(WaitForColour(colour, "movie")) << packed << saver.Stderr();
        ASSERT_TRUE(WaitForTracedSlides(saver, 2, 30s)) << saver.Stderr();
        EXPECT_EQ(TracedSlides(saver)[1], "1 0");
        EXPECT_TRUE(WaitForColour(kBlue, "picture")) << saver.Stderr();
        EXPECT_TRUE(saver.Running());
    }
}

TEST_F(FlashApp, QuitEndsTheItemWhateverItsDuration) {
    for (const std::int32_t duration : {60, -2}) {
        PackageDescription d = Description();
        d.Items.push_back(Flash(WriteSwf({.Frames = 24, .QuitAtLastFrame = true}), duration));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        EXPECT_TRUE(WaitForTracedSlides(saver, 2, 30s)) << duration << saver.Stderr();
        EXPECT_TRUE(saver.Running());
    }
}

TEST_F(FlashApp, ThePositiveDurationEndsTheMovie) {
    PackageDescription d = Description();
    d.Items.push_back(Flash(WriteSwf({.Frames = 48}), 2));
    d.Items.push_back(Picture(kBlue));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(WaitForTracedSlides(saver, 1, 30s)) << saver.Stderr();
    // Its Duration (2 s), long before "Seconds" (30 s), brings the picture.
    EXPECT_TRUE(WaitForTracedSlides(saver, 2, 20s)) << saver.Stderr();
}

TEST_F(FlashApp, NegativeDurationsAreNotEndedByTheSlideTimer) {
    for (const std::int32_t duration : {-1, -2}) {
        PackageDescription d = Description();
        d.Settings.Seconds = 1;
        d.Items.push_back(Flash(WriteSwf({.Frames = 48}), duration));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        // Three times "Seconds" later the movie is still the item on screen.
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(TracedSlides(saver).size(), 1u) << duration;
        EXPECT_TRUE(Near(Middle("held"), kOrange)) << duration << saver.Stderr();
    }
}

TEST_F(FlashApp, MoviesThatCannotPlayArePassedOver) {
    // The header and its stage size read, the movie does not: the player finds it broken.
    const std::vector<std::uint8_t> broken = WriteBrokenPackedSwf({});
    ASSERT_TRUE(ReadSwfFrameSize(broken));
    for (const auto& movie : {broken, Bytes("FWS\x08 not a movie")}) {
        PackageDescription d = Description();
        d.Items.push_back(Flash(movie, -2));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        EXPECT_TRUE(WaitForTracedSlides(saver, 2, kPlayerStart)) << saver.Stderr();
        EXPECT_NE(saver.Stderr().find("passed over"), std::string::npos) << saver.Stderr();
        EXPECT_TRUE(saver.Running());
    }
}

TEST_F(FlashApp, WithoutThePlayerFlashItemsArePassedOverWithOneLine) {
    PackageDescription d = Description();
    d.Items.push_back(Flash(WriteSwf({}), 10));
    d.Items.push_back(Flash(WriteSwf({}), 10));
    d.Items.push_back(Picture(kBlue));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env((dir_ / "nothing here").string()));
    ASSERT_TRUE(WaitForTracedSlides(saver, 3, 15s)) << saver.Stderr();
    const std::string err = saver.Stderr();
    const auto first = err.find("Flash items are passed over");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("Flash items are passed over", first + 1), std::string::npos) << err;
}

// The libraries of the running process, from its memory map.
std::string Maps(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(FlashApp, OnlyASaverWithAFlashItemLoadsTheWebEngine) {
    for (const bool flash : {false, true}) {
        PackageDescription d = Description();
        if (flash) d.Items.push_back(Flash(WriteSwf({}), 30));
        d.Items.push_back(Picture(kBlue));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(WaitForTracedSlides(saver, 1, 15s)) << saver.Stderr();
        if (flash) {
            ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        } else {
            ASSERT_TRUE(WaitForColour(kBlue, "picture"));
        }
        const std::string maps = Maps(saver.Pid());
        EXPECT_EQ(maps.find("WebEngine") != std::string::npos, flash) << flash;
        EXPECT_EQ(maps.find("lumivale-flash.so") != std::string::npos, flash) << flash;
    }
}

}  // namespace
}  // namespace lumivale::test
