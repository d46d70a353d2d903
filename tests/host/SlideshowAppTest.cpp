// The running slideshow of the real saver: which item each slide change shows, and on which
// monitor, read from the saver's trace log and from the X server's screen.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// Item i gets colour i % 3, so the item number in a trace tells which colour belongs on screen,
// and the tests can check one against the other. A count of 0 gives a package with no items.
PackageDescription SolidColours(int count) {
    PackageDescription d = EmptyDescription("Slideshow Test");
    d.Settings.Seconds = 1;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colours[i % 3]);
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    }
    return d;
}

class SlideshowApp : public ::testing::Test {
  protected:
    // DISPLAY is empty so that a saver run offscreen cannot reach the X server of whoever runs the
    // tests; the xcb tests overwrite it with their own Xvfb. The config directory lies in the
    // scratch directory, which keeps the user's stored settings out of the results.
    std::map<std::string, std::string> Env(const std::string& platform = "offscreen") const {
        return {{"QT_QPA_PLATFORM", platform},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()},
                {"DISPLAY", ""}};
    }
    // Googletest builds a new fixture for each test, so neither the saver nor its settings carry
    // over from one test to the next.
    ScratchDir dir_;
};

TEST_F(SlideshowApp, ItemsFollowInOrderRoundRobinOverTwoMonitors) {
    // Two monitors side by side for Qt's offscreen platform: A covers x 0 to 319 and B begins at
    // 320.
    std::ofstream(dir_ / "screens.json")
        << R"({"screens": [{"name": "A", "x": 0, "y": 0, "width": 320, "height": 240,)"
        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
        << R"({"name": "B", "x": 320, "y": 0, "width": 200, "height": 150,)"
        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const auto exe = MakeSaver(dir_, "saver", SolidColours(3));
    SaverProcess saver(dir_, exe, {"/s"},
                       Env("offscreen:configfile=" + (dir_ / "screens.json").string()));
    const auto slides = WaitForSlides(saver, 4);
    ASSERT_GE(slides.size(), 4u) << saver.Stderr();
    // Each entry is the item, then the monitor. Both advance by one at each change, the item
    // modulo 3 and the monitor modulo 2, so the fourth change (k = 3) gives "0 1". Later slides
    // may already be traced, so just the first four are compared.
    EXPECT_EQ(std::vector<std::string>(slides.begin(), slides.begin() + 4),
              (std::vector<std::string>{"0 0", "1 1", "2 0", "0 1"}));
}

TEST_F(SlideshowApp, TheScreenShowsEachItemInTurn) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"160x120x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    PackageDescription d = SolidColours(3);
    d.Settings.Seconds = 3;  // screenshots until the slide is seen, well inside each slide
    const auto exe = MakeSaver(dir_, "saver", d);
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {"/s"}, env);
    // The fourth colour is the first again: the show wraps round after three items.
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)};
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_GE(WaitForSlides(saver, k + 1).size(), k + 1) << saver.Stderr();
        // The slide is on screen some time after its trace: screenshots until it is seen, as
        // long as it is the slide shown.
        const auto shot = dir_ / ("slide" + std::to_string(k) + ".png");
        QRgb centre = 0;
        WaitUntil(
            [&] {
                if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()},
                            x.Display()) != 0)
                    return false;
                const QImage image(QString::fromStdString(shot.string()));
                // The middle of the 160 x 120 screen. The mask drops alpha, as it does for the
                // expected colour below.
                centre = image.isNull() ? 0 : image.pixel(80, 60) & 0xFFFFFF;
                // A trace count above k + 1 means that the next slide has begun, so slide k can no
                // longer be seen and waiting on would be pointless; the two checks after the loop
                // then report it.
                return centre == (expected[k] & 0xFFFFFF) || TracedSlides(saver).size() > k + 1;
            },
            10s);
        EXPECT_EQ(centre, expected[k] & 0xFFFFFF) << "slide " << k;
        EXPECT_EQ(TracedSlides(saver).size(), k + 1) << "the slide changed before it was seen";
    }
}

TEST_F(SlideshowApp, APanningPictureMovesOnScreenWithoutASlideChange) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"160x120x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    PackageDescription d = EmptyDescription("Pan Test");
    // Long enough for the motion to be caught within one slide; the trace count at the end
    // confirms that no change came in between.
    d.Settings.Seconds = 10;
    d.Settings.ExitESC = 1;
    d.Settings.EffectSlideZoom = 1;
    d.Settings.ZoomStrength = 10;
    d.Strings.S[17].clear();
    QImage image(160, 120, QImage::Format_RGB32);  // stripes: any move changes the screen
    // Cells of four pixels alternate in both directions: (0, 0) gives 0, black; (4, 0) gives 1,
    // white; (4, 4) gives 2, black again. A shift along either axis therefore alters pixels.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixel(x, y, (x / 4 + y / 4) % 2 ? 0xFFFFFFFF : 0xFF000000);
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    const auto exe = MakeSaver(dir_, "saver", d);
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {"/s"}, env);
    ASSERT_GE(WaitForSlides(saver, 1).size(), 1u) << saver.Stderr();
    // Screenshots until one differs from the first: the motion starts slowly.
    const auto Shot = [&](const std::string& name) {
        const auto shot = dir_ / name;
        if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, shot.string()},
                    x.Display()) != 0)
            return QImage();
        return QImage(QString::fromStdString(shot.string()));
    };
    // The first screenshot once the stripes are seen; a pan that never moves then fails.
    const auto stripes = [](const QImage& shot) {
        int black = 0, white = 0;
        // A null screenshot skips the loop, leaves both counts at 0 and so is not taken for the
        // picture.
        for (int x = 0; !shot.isNull() && x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, shot.height() / 2) & 0xFFFFFF;
            black += c == 0x000000u;
            white += c == 0xFFFFFFu;
        }
        // Drawn unscaled, the middle row would hold 80 black and 80 white pixels. Asking for more
        // than 20 of each leaves room for edges blended by scaling, yet refuses a blank screen.
        return black > 20 && white > 20;
    };
    QImage first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = Shot("pan0.png");
            return stripes(first);
        },
        10s, 100ms))
        << "the picture was not seen";
    QImage later;
    const bool moved = WaitUntil(
        [&] {
            later = Shot("pan1.png");
            // A failed or blank screenshot also differs from the first, so the pattern must be
            // present before a difference counts as motion.
            return stripes(later) && later != first;
        },
        8s, 100ms);
    // A slide change could alter the screen too, so the difference proves a pan only while one
    // slide has been traced.
    EXPECT_EQ(TracedSlides(saver).size(), 1u) << "the slide changed between the screenshots";
    EXPECT_TRUE(moved) << "the picture did not move";
}

TEST_F(SlideshowApp, AFixedFirstItemIsShownOnlyFirst) {
    PackageDescription d = SolidColours(3);
    d.Settings.StartWithFirstItem = 1;
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    const auto slides = WaitForSlides(saver, 4);
    ASSERT_GE(slides.size(), 4u) << saver.Stderr();
    // Item 0 is left out of the rotation after its first showing: the fourth slide returns to item
    // 1, where plain round robin would give item 0.
    EXPECT_EQ(std::vector<std::string>(slides.begin(), slides.begin() + 4),
              (std::vector<std::string>{"0 0", "1 0", "2 0", "1 0"}));
}

TEST_F(SlideshowApp, AnEmptyPackageShowsOnlyTheBackground) {
    const auto exe = MakeSaver(dir_, "saver", SolidColours(0));
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    // Longer than the one-second slide time, so a first timed change would have been traced by
    // now.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(TracedSlides(saver).empty());
    EXPECT_TRUE(saver.Running());
}

TEST_F(SlideshowApp, PresentationToolbarComesAndGoesAndAClickAdvances) {
    if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"800x600x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    // The pointer gets a known place before the saver starts, so that the later move to (300, 250)
    // is a real movement; moving it to where it already stands would produce no motion event.
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "200", "200"}, x.Display()), 0);
    PackageDescription d = SolidColours(3);
    d.Settings.Seconds = 1000;  // only the user changes slides
    d.Settings.AllowPresentationMode = 1;
    const auto exe = MakeSaver(dir_, "Show.exe", d);
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {}, env);
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    // Key presses sent by xdotool go to the window with the input focus, so the Escape at the end
    // depends on this.
    ASSERT_TRUE(FocusWindow(x.Display(), "Slideshow Test")) << saver.Stderr();
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "300", "250"}, x.Display()), 0);
    ASSERT_TRUE(saver.WaitForLog("Trace ToolbarShown", 5s));
    ASSERT_EQ(RunTool({"xdotool", "click", "1"}, x.Display()), 0);  // far from the toolbar
    EXPECT_TRUE(saver.WaitForLog("Trace Slide 1 0", 5s));
    EXPECT_TRUE(saver.WaitForLog("Trace ToolbarHidden", 8s));  // five seconds after the move
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x.Display()), 0);
    EXPECT_EQ(saver.WaitForExit(5s), 0);
}

// Where the saver says a toolbar button is, from the latest trace of it.
std::optional<std::pair<int, int>> ButtonAt(const SaverProcess& saver, const std::string& name) {
    // Stays empty when the button was never traced. Each later match replaces the earlier one, and
    // a line whose two numbers cannot be read leaves the last good position in place.
    std::optional<std::pair<int, int>> at;
    // The trailing space keeps a name from matching a longer one that begins with it.
    const std::string prefix = "Trace ToolbarButton " + name + " ";
    for (const auto& line : saver.Log()) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream in(line.substr(prefix.size()));
        int x = 0, y = 0;
        if (in >> x >> y) at = {x, y};
    }
    return at;
}

TEST_F(SlideshowApp, PresentationPauseHoldsTheSlideAndBackShowsThePreviousOne) {
    if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"800x600x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "100", "100"}, x.Display()), 0);
    PackageDescription d = SolidColours(3);
    d.Settings.AllowPresentationMode = 1;  // one second a slide
    const auto exe = MakeSaver(dir_, "Show.exe", d);
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {}, env);
    // Waits for the second slide, so that there is a previous one for Back to return to.
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 1 0")) << saver.Stderr();
    ASSERT_EQ(RunTool({"xdotool", "mousemove", "300", "250"}, x.Display()), 0);
    ASSERT_TRUE(saver.WaitForLog("Trace ToolbarShown", 5s));
    const auto pause = ButtonAt(saver, "Pause");
    const auto back = ButtonAt(saver, "Back");
    // Both are dereferenced below, so the test must stop here if either is empty.
    ASSERT_TRUE(pause && back);
    const auto click = [&](std::pair<int, int> at) {
        return RunTool({"xdotool", "mousemove", std::to_string(at.first), std::to_string(at.second),
                        "click", "1"},
                       x.Display());
    };

    ASSERT_EQ(click(*pause), 0);
    ASSERT_TRUE(saver.WaitForLog("Trace Paused", 5s));
    // The slides traced before the pause are all there are for two and a half slide times.
    std::vector<std::string> held;
    // The log is read up to the pause and not simply counted beforehand, because at one second a
    // slide another change may come between finding the button and the click taking effect.
    for (const auto& line : saver.Log()) {
        if (line == "Trace Paused") break;
        // "Trace Slide " is 12 characters long, so "Trace Slide 1 0" leaves "1 0", the form that
        // TracedSlides gives.
        if (line.rfind("Trace Slide ", 0) == 0) held.push_back(line.substr(12));
    }
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(TracedSlides(saver), held) << "slides changed while paused";

    ASSERT_EQ(click(*back), 0);
    // Back adds a trace of its own, so exactly one more slide than before is expected.
    const auto after = WaitForSlides(saver, held.size() + 1);
    ASSERT_EQ(after.size(), held.size() + 1);
    // One digit is enough, as the items are numbered 0 to 2.
    const int shown = held.back()[0] - '0';
    // Adding 2 modulo 3 steps back by one without going negative: from item 1 to 0, and from item
    // 0 round to 2.
    EXPECT_EQ(after.back(), std::to_string((shown + 2) % 3) + " 0");  // the one before
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(TracedSlides(saver).size(), after.size());  // still paused

    // Focus is set just before the key, which would otherwise have no certain receiver.
    // SolidColours turned ExitESC on, and the saver is expected to end with code 0 even while
    // paused.
    ASSERT_TRUE(FocusWindow(x.Display(), "Slideshow Test")) << saver.Stderr();
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x.Display()), 0);
    EXPECT_EQ(saver.WaitForExit(5s), 0);
}

}  // namespace
}  // namespace lumivale::test
