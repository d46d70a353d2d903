// F2 on the running saver: the shown picture becomes the wallpaper, the saver goes on, and the
// notice it writes over the slide is gone when the monitor's next slide comes.
#include <gtest/gtest.h>

#include <QRect>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "host/Screenshots.h"

namespace lumivale::test {
namespace {

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// The notice is white text from (100, 200), its baseline.
const QRect kNotice(100, 180, 260, 26);

TEST(WallpaperKeyApp, TheNoticeShowsUntilTheNextSlide) {
    if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"480x360x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ScratchDir dir;
    PackageDescription d = EmptyDescription("Notice Test");
    d.Settings.Seconds = 4;
    d.Settings.ExitESC = 1;  // only Escape: F2's key-up would end it with the keyboard exit
    d.Settings.ExitKeyboard = d.Settings.ExitMouseMove = d.Settings.ExitMouseButton = 0;
    d.Settings.WallpaperKey = 1;
    d.Strings.S[17].clear();  // no effects
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        ItemSpec item = Picture(colour);
        item.Record.SizeMode = 1;  // the whole screen
        d.Items.push_back(item);
    }
    const auto exe = MakeSaver(dir, "saver", d);
    SaverProcess saver(dir, exe, {"/s"},
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x.Display()},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_DATA_HOME", (dir / "data").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()}});
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x.Display(), "Notice Test")) << saver.Stderr();
    const auto slideIs = [](const QImage& s, QRgb colour) {
        return Near(RgbAt(s, 240, 40), colour);
    };
    ASSERT_TRUE(slideIs(
        WaitForScreen(dir, x.Display(), [&](const QImage& s) { return slideIs(s, kRed); }), kRed));

    ASSERT_EQ(RunTool({"xdotool", "key", "F2"}, x.Display()), 0);
    ASSERT_TRUE(WaitUntil([&] { return saver.CountLogged("SetWallpaper ") == 1; }, 10s))
        << saver.Stderr();
    const QImage noticed = WaitForScreen(dir, x.Display(), [&](const QImage& s) {
        return slideIs(s, kRed) && CountNear(s, kNotice, kWhite, 40) > 20;
    });
    ASSERT_EQ(TracedSlides(saver).size(), 1u) << "the slide changed before the notice was seen";
    EXPECT_GT(CountNear(noticed, kNotice, kWhite, 40), 20) << "no notice over the slide";
    EXPECT_TRUE(saver.Running()) << "F2 must not end the saver";

    // The next slide comes without it.
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 1 0", 15s)) << saver.Stderr();
    const QImage next =
        WaitForScreen(dir, x.Display(), [&](const QImage& s) { return slideIs(s, kBlue); });
    ASSERT_TRUE(slideIs(next, kBlue)) << "the next slide was not seen";
    EXPECT_EQ(CountNear(next, kNotice, kBlue, 0), kNotice.width() * kNotice.height())
        << "the notice stayed";
    EXPECT_EQ(saver.CountLogged("SetWallpaper "), 1u);
}

}  // namespace
}  // namespace lumivale::test
