// The saver as a maker's preview (--window) under Xvfb with a window manager: an ordinary
// window that the manager frames and resizes, that mouse movement never ends, and that Escape
// closes; it writes no settings.
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>
#include <thread>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// Runs the built saver in window mode as a process of its own and judges it from outside, by its
// log, by what the X tools report and by screenshots. The long test starts a display, then the
// window manager, then the saver; after that it resizes the window, toggles F11 and presses
// Escape, each step building on the state the one before left. The structure here carries the
// numbers of xwininfo from WindowGeometry to those checks. The short test needs no display, since
// a refused size must end the saver with status 2.
struct Geometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The window's place on the screen (inside the manager's frame) and size, from xwininfo.
std::optional<Geometry> WindowGeometry(const std::string& id, const std::string& display) {
    std::string out;
    // A failed run gives an empty optional instead of zeros, so the polling callers can test the
    // result first and ask again in the next round.
    if (RunTool({"xwininfo", "-id", id}, display, &out) != 0) return {};
    Geometry g;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        // Every line with a colon is converted, wanted or not: atoi skips the blanks, so "  Width:
        // 400" gives 400, and text without a number gives 0, which the key tests below then leave
        // unused.
        const int value = std::atoi(line.c_str() + colon + 1);
        if (key.find("Absolute upper-left X") != std::string::npos) g.X = value;
        if (key.find("Absolute upper-left Y") != std::string::npos) g.Y = value;
        // Compared whole, with the two leading blanks xwininfo prints, so that a line which merely
        // contains the word cannot overwrite the size.
        if (key == "  Width") g.Width = value;
        if (key == "  Height") g.Height = value;
    }
    return g;
}

TEST(WindowApp, AnOrdinaryWindowSurvivesAResizeAndEndsOnEscape) {
    if (const auto m = Missing({"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}); !m.empty())
        GTEST_SKIP() << m;
    Xvfb x({"1024x768x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ScratchDir dir;
    SaverProcess manager(dir, "openbox", {}, {{"DISPLAY", x.Display()}});
    // xprop also ends with 0 when the property is absent, hence the look at its text. The saver
    // starts only after this, so that its window is mapped under a running manager.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string out;
            return RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, x.Display(), &out) ==
                       0 &&
                   out.find("window id") != std::string::npos;
        },
        10s))
        << "the window manager did not start";

    PackageDescription d = EmptyDescription("Window Test");
    // Outlasts the timed waits below, so the single slide stays up through the resize and both F11
    // presses.
    d.Settings.Seconds = 1000;
    d.Settings.Stretch = 1;
    d.Settings.ExitMouseMove = 1;  // would end a full-screen saver at once
    d.Strings.S[17].clear();
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    // The solid green (0, 200, 0) is 0x00C800, the value the screenshot is searched for later.
    d.Items.push_back({item, RawPayload(MakeSolidPng(64, 48, 0, 200, 0))});
    const auto exe = MakeSaver(dir, "saver", d);
    SaverProcess saver(dir, exe, {"--window", "400x300"},
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x.Display()},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()}});
    ASSERT_TRUE(saver.WaitForLog("Trace WindowShow 400x300", 15s)) << saver.Stderr();
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    std::string id;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Window Test$"},
                           x.Display(), &id) == 0;
        },
        10s));
    // xdotool prints one id per line; the first is kept without its newline, as the later commands
    // take it as an argument.
    id = id.substr(0, id.find('\n'));

    // Framed by the manager as a normal window of the asked size.
    std::string type;
    RunTool({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS"}, x.Display(), &type);
    EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << type;
    EXPECT_NE(type.find("_NET_FRAME_EXTENTS(CARDINAL)"), std::string::npos) << type;
    const auto before = WindowGeometry(id, x.Display());
    ASSERT_TRUE(before);
    EXPECT_EQ(before->Width, 400);
    EXPECT_EQ(before->Height, 300);

    // The mouse moves over it and it stays; resized, it fills its new size with the slide.
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "5", "5", "mousemove", "200", "200"}, x.Display()),
              0);
    ASSERT_EQ(RunTool({"xdotool", "windowsize", id, "640", "480"}, x.Display()), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto g = WindowGeometry(id, x.Display());
            return g && g->Width == 640 && g->Height == 480;
        },
        10s));
    // The picture is read in screen coordinates, so the window's own origin has to be added to a
    // point inside it.
    const auto after = *WindowGeometry(id, x.Display());
    const auto shot = dir / "window.png";
    QImage image;
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()},
                        x.Display()) != 0)
                return false;
            image = QImage(QString::fromStdString(shot.string()));
            // The point (630, 470) lies ten pixels inside the corner of the 640x480 window and
            // outside the former 400x300, so it is green only once the slide is drawn at the new
            // size. The mask drops the alpha byte.
            return !image.isNull() &&
                   (image.pixel(after.X + 630, after.Y + 470) & 0xFFFFFF) == 0x00C800u;
        },
        10s))
        << "the resized window does not show the slide over its whole size";
    EXPECT_TRUE(saver.Running());

    // F11 fills the screen and gives the window back.
    ASSERT_EQ(RunTool({"xdotool", "windowactivate", "--sync", id}, x.Display()), 0);
    ASSERT_EQ(RunTool({"xdotool", "key", "F11"}, x.Display()), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto g = WindowGeometry(id, x.Display());
            // The size of the Xvfb screen given at the start; both numbers must change together.
            return g && g->Width == 1024 && g->Height == 768;
        },
        10s));
    ASSERT_EQ(RunTool({"xdotool", "key", "F11"}, x.Display()), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto g = WindowGeometry(id, x.Display());
            // The way back leads to the size from before F11, 640x480, and not to the 400x300 of
            // the command line.
            return g && g->Width == 640 && g->Height == 480;
        },
        10s));

    // Escape ends it, with status 0 and no settings written.
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x.Display()), 0);
    EXPECT_EQ(saver.WaitForExit(10s), 0) << saver.Stderr();
    // XDG_CONFIG_HOME points into the scratch folder, so saved settings would have made this
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "lumivale"));
}

TEST(WindowApp, AMalformedSizeIsRefused) {
    ScratchDir dir;
    const auto exe = MakeSaver(dir, "saver", EmptyDescription("Window Test"));
    for (const std::string size : {"400", "20x20", "400x300x2"}) {
        // One size lacks its height, one is too small and one has a third number. The offscreen
        // platform lets this test run without Xvfb.
        SaverProcess saver(dir, exe, {"--window", size}, {{"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_EQ(saver.WaitForExit(10s), 2) << size;
    }
}

}  // namespace
}  // namespace lumivale::test
