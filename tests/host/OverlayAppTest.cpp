// The clock over the slides of the real saver, its wall clock set by libfaketime (the monotonic
// clock stays real, so timers run as usual), read from the X server's screen.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <thread>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

std::filesystem::path FakeTimeLibrary() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/faketime",
                            "/usr/lib/aarch64-linux-gnu/faketime", "/usr/lib/faketime"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / "libfaketime.so.1";
        if (std::filesystem::exists(p)) return p;
    }
    return {};
}

TEST(OverlayApp, TheClockShowsTheFakedTimeOverTheSlide) {
    const auto faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "needs libfaketime (Debian package faketime)";
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"320x240x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ScratchDir dir;
    PackageDescription d = EmptyDescription("Clock Test");
    d.Settings.Seconds = 30;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();
    QImage slide(64, 48, QImage::Format_RGB32);
    slide.fill(qRgb(0, 80, 0));
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    d.Items.push_back({item, RawPayload(SaveImage(slide, "PNG"))});
    QImage face(101, 101, QImage::Format_ARGB32);
    face.fill(qRgb(255, 255, 255));
    d.NamedData = {Named("o:clock:face", SaveImage(face, "PNG")),
                   Named("o:clock:hand h", Hand(qRgb(255, 0, 0), 30)),
                   Named("o:clock:hand min", Hand(qRgb(0, 0, 255), 45)),
                   Named("o:clock:position", Number(1)), Named("o:clock:spacing", Number(10))};
    const auto exe = MakeSaver(dir, "saver", d);
    SaverProcess saver(dir, exe, {"/s"},
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x.Display()},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()},
                        {"TZ", "UTC"},
                        {"LD_PRELOAD", faketime.string()},
                        {"FAKETIME", "@2026-12-15 03:00:00"},
                        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}});
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    // The dial at the top left, 10 pixels in: its centre is (60, 60). Three o'clock: the hour
    // hand points right, the minute hand up; the rest of the dial is white, the slide green.
    // Screenshots until the slide and the hour hand are on screen, then every point is checked.
    const auto shot = dir / "clock.png";
    QImage image;
    const auto at = [&](int px, int py) { return image.pixel(px, py) & 0xFFFFFF; };
    WaitUntil(
        [&] {
            if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()},
                        x.Display()) != 0)
                return false;
            image = QImage(QString::fromStdString(shot.string()));
            return !image.isNull() && at(200, 200) == 0x005000u && at(60 + 20, 60) == 0xFF0000u;
        },
        15s, 100ms);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(at(60 + 20, 60), 0xFF0000u);
    EXPECT_EQ(at(60, 60 - 30), 0x0000FFu);
    EXPECT_EQ(at(60 - 20, 60), 0xFFFFFFu);
    EXPECT_EQ(at(60, 60 + 20), 0xFFFFFFu);
    EXPECT_EQ(at(200, 200), 0x005000u);
    EXPECT_TRUE(saver.Running());
}

}  // namespace
}  // namespace lumivale::test
