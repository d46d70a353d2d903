// The real saver on an X server with several screens, each its own X screen and all of them at
// 0,0 (Xvfb with several -screen options): which screen each window lands on, what each screen
// shows, whose desktop each monitor's background is taken from, and the monitor rules. Every
// screen is captured on its own.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
// The root windows' colours, unlike any item's.
const std::vector<std::string> kRootNames = {"#c0c000", "#00c0c0", "#c000c0",
                                             "#808080", "#404040", "#ffffff"};
const std::vector<QRgb> kRoots = {qRgb(0xc0, 0xc0, 0),    qRgb(0, 0xc0, 0xc0),
                                  qRgb(0xc0, 0, 0xc0),    qRgb(0x80, 0x80, 0x80),
                                  qRgb(0x40, 0x40, 0x40), qRgb(0xff, 0xff, 0xff)};

// Items of one colour each (red, green, blue, red, ...), 64x48, changing without an effect.
PackageDescription SolidColours(int count) {
    PackageDescription d = EmptyDescription("Monitors Test");
    d.Settings.Seconds = 3;  // screenshots until the slide is seen, well inside each slide
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    const QRgb colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colours[i % 3]);
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    }
    return d;
}

class MonitorsApp : public ::testing::Test {
  protected:
    // The programs these tests use; a test skips with this message when one is missing.
    static std::string MissingPrograms() { return Missing({"Xvfb", "xsetroot", "xdotool"}); }
    // An X server of `count` screens of 160x120, each root window in its own colour; what went
    // wrong, or nothing.
    std::string StartServer(int count) {
        x_ = std::make_unique<Xvfb>(std::vector<std::string>(count, "160x120x24"));
        if (!x_->Ok()) return x_->Failure();
        for (int s = 0; s < count; ++s)
            if (RunTool({"xsetroot", "-solid", kRootNames[s]}, Screen(s)) != 0)
                return "xsetroot failed on screen " + std::to_string(s);
        return {};
    }
    std::string Screen(int s) const { return x_->Display() + "." + std::to_string(s); }

    std::unique_ptr<SaverProcess> Run(const PackageDescription& d) {
        const auto exe = MakeSaver(dir_, "saver", d);
        return std::make_unique<SaverProcess>(
            dir_, exe, std::vector<std::string>{"/s"},
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                               {"DISPLAY", x_->Display()},
                                               {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                               {"XDG_RUNTIME_DIR", dir_.Path().string()}});
    }

    // Every screen's own picture, captured at once.
    std::vector<QImage> Shots(int count) {
        std::vector<std::string> argv{"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT};
        for (int s = 0; s < count; ++s)
            argv.push_back(
                (dir_ / ("shot" + std::to_string(shots_) + "-" + std::to_string(s) + ".png"))
                    .string());
        ++shots_;
        std::vector<QImage> images;
        if (RunTool(argv, x_->Display()) != 0) return images;
        for (int s = 0; s < count; ++s) images.emplace_back(QString::fromStdString(argv[3 + s]));
        return images;
    }
    // Screenshots of every screen until `seen` holds for them (a slide is on screen some time
    // after its trace) or until the saver's slide count is no longer `slides`, bounded; the last.
    template <typename Seen>
    std::vector<QImage> ShotsWhen(int count, const SaverProcess& saver, std::size_t slides,
                                  Seen seen) {
        std::vector<QImage> shots;
        WaitUntil(
            [&] {
                shots = Shots(count);
                if (SlideCount(saver) != slides) return true;
                if (shots.size() != static_cast<std::size_t>(count)) return false;
                for (const QImage& shot : shots)
                    if (shot.isNull()) return false;
                return seen(shots);
            },
            15s, 100ms);
        return shots;
    }

    static std::size_t SlideCount(const SaverProcess& saver) {
        std::size_t n = 0;
        for (const auto& line : saver.Log())
            if (line.rfind("Trace Slide ", 0) == 0) ++n;
        return n;
    }

    static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

    ScratchDir dir_;
    std::unique_ptr<Xvfb> x_;
    int shots_ = 0;
};

std::string Hex(QRgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", c & 0xFFFFFF);
    return text;
}

TEST_F(MonitorsApp, EachScreenShowsTheSlidesOfItsOwnMonitor) {
    if (const auto m = MissingPrograms(); !m.empty()) GTEST_SKIP() << m;
    ASSERT_EQ(StartServer(2), "");
    auto saver = Run(SolidColours(3));
    ASSERT_TRUE(saver->WaitForLog("Trace SaverStarted 2")) << saver->Stderr();
    // Item 0 goes to the main monitor, item 1 to the second, item 2 to the main one again,
    // while the second keeps item 1.
    const std::vector<std::pair<std::string, std::vector<QRgb>>> steps = {
        {"Trace Slide 1 1", {kRed, kGreen}}, {"Trace Slide 2 0", {kBlue, kGreen}}};
    for (const auto& [slide, colours] : steps) {
        ASSERT_TRUE(saver->WaitForLog(slide, 15s)) << saver->Stderr();
        const std::size_t slides = SlideCount(*saver);
        const auto shots = ShotsWhen(2, *saver, slides, [&](const std::vector<QImage>& shots) {
            for (int s = 0; s < 2; ++s)
                for (const QPoint p : {QPoint(80, 60), QPoint(0, 0), QPoint(159, 119)})
                    if (At(shots[s], p.x(), p.y()) != (colours[s] & 0xFFFFFF)) return false;
            return true;
        });
        ASSERT_EQ(shots.size(), 2u);
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(shots[s].size(), QSize(160, 120));
            // The window covers the whole screen: no corner shows the root.
            for (const QPoint p : {QPoint(80, 60), QPoint(0, 0), QPoint(159, 119)})
                EXPECT_EQ(Hex(At(shots[s], p.x(), p.y())), Hex(colours[s]))
                    << "after " << slide << ", screen " << s << " at " << p.x() << "," << p.y();
        }
        EXPECT_EQ(SlideCount(*saver), slides) << "the slide changed during the screenshots";
    }
    ASSERT_TRUE(FocusWindow(x_->Display(), "Monitors Test")) << saver->Stderr();
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x_->Display()), 0);
    EXPECT_EQ(saver->WaitForExit(5s), 0);
}

TEST_F(MonitorsApp, EachMonitorsBackgroundIsTheDesktopOfItsOwnScreen) {
    if (const auto m = MissingPrograms(); !m.empty()) GTEST_SKIP() << m;
    ASSERT_EQ(StartServer(2), "");
    PackageDescription d = SolidColours(2);
    d.Settings.BackgroundFromDesktop = 1;
    for (auto& item : d.Items) item.Record.SizeMode = 2;  // unscaled and centred: 64x48
    auto saver = Run(d);
    ASSERT_TRUE(saver->WaitForLog("Trace Slide 1 1", 15s)) << saver->Stderr();
    const auto shots =
        ShotsWhen(2, *saver, SlideCount(*saver), [](const std::vector<QImage>& shots) {
            return At(shots[0], 80, 60) == (kRed & 0xFFFFFF) &&
                   At(shots[1], 80, 60) == (kGreen & 0xFFFFFF);
        });
    ASSERT_EQ(shots.size(), 2u);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(Hex(At(shots[s], 80, 60)), Hex(s == 0 ? kRed : kGreen)) << "screen " << s;
        EXPECT_EQ(Hex(At(shots[s], 5, 5)), Hex(kRoots[s])) << "screen " << s;
        EXPECT_EQ(Hex(At(shots[s], 154, 114)), Hex(kRoots[s])) << "screen " << s;
    }
    EXPECT_TRUE(saver->Logged("CaptureDesktop 0"));
    EXPECT_TRUE(saver->Logged("CaptureDesktop 1"));
}

TEST_F(MonitorsApp, OneMonitorOnlyWhenDisabledAndNeverMoreThanFive) {
    if (const auto m = MissingPrograms(); !m.empty()) GTEST_SKIP() << m;
    ASSERT_EQ(StartServer(6), "");
    struct Case {
        bool disable;
        int used;
    };
    for (const Case c : {Case{true, 1}, Case{false, 5}}) {
        PackageDescription d = SolidColours(c.used + 1);
        d.Settings.DisableTwoMonitors = c.disable ? 1 : 0;
        d.Settings.Seconds = 1;
        auto saver = Run(d);
        ASSERT_TRUE(saver->WaitForLog("Trace SaverStarted " + std::to_string(c.used)))
            << saver->Stderr();
        // Every used monitor has had its slide, and the main one its second.
        ASSERT_TRUE(saver->WaitForLog("Trace Slide " + std::to_string(c.used) + " 0", 20s))
            << saver->Stderr();
        // Every used screen covered first; only then the others are looked at.
        std::vector<QImage> shots;
        const bool covered = WaitUntil(
            [&] {
                shots = Shots(6);
                if (shots.size() != 6u) return false;
                for (int s = 0; s < c.used; ++s)
                    if (shots[s].isNull() || At(shots[s], 80, 60) == (kRoots[s] & 0xFFFFFF))
                        return false;
                return true;
            },
            15s, 100ms);
        EXPECT_TRUE(covered) << "used " << c.used;
        ASSERT_EQ(shots.size(), 6u);
        for (int s = 0; s < 6; ++s) {
            const QRgb centre = At(shots[s], 80, 60);
            if (s < c.used)
                EXPECT_NE(Hex(centre), Hex(kRoots[s])) << "screen " << s << " is not covered";
            else
                EXPECT_EQ(Hex(centre), Hex(kRoots[s])) << "screen " << s << " is covered";
        }
        ASSERT_TRUE(FocusWindow(x_->Display(), "Monitors Test")) << saver->Stderr();
        ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x_->Display()), 0);
        EXPECT_EQ(saver->WaitForExit(5s), 0);
    }
}

}  // namespace
}  // namespace lumivale::test
