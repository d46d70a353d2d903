// The saver on a wlroots compositor, started by the test: sway headless with its bar, run as an
// ordinary user (it refuses root), with swayidle as the desktop's idle daemon. sway honours no
// session-bus inhibit, only Wayland's idle-inhibit protocol on a visible surface.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>
#include <thread>

#include "host/DesktopParts.h"
#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0) & 0xFFFFFF;

// One red item stretched over the output, shown until the end.
PackageDescription RedShow() {
    PackageDescription d = EmptyDescription("Sway Test");
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects
    ItemSpec red = Picture(qRgb(255, 0, 0));
    red.Record.SizeMode = 1;  // stretched
    d.Items.push_back(std::move(red));
    return d;
}

bool AllRed(const QImage& image, const std::vector<QPoint>& points) {
    if (image.isNull()) return false;
    for (const QPoint p : points)
        if ((image.pixel(p) & 0xFFFFFF) != kRed) return false;
    return true;
}

// The show covers the whole output, the bar at its top included, and holds the idle daemon off
// while it runs: swayidle's two-second timeout runs its command only after the show has ended.
TEST(DesktopWlroots, TheShowCoversTheBarAndHoldsTheIdleDaemonOff) {
    if (const auto m = Missing({"sway", "swayidle", "grim"}); !m.empty()) GTEST_SKIP() << m;
    const OrdinaryUser user;
    if (!user.Missing().empty()) GTEST_SKIP() << user.Missing();
    // Everything the user's programs read or write lies in a folder of that user.
    ScratchDir dir;
    ASSERT_TRUE(user.Own(dir.Path()));
    Sway sway(dir, user, 640, 480);
    ASSERT_TRUE(sway.Ok()) << sway.Stderr();
    const auto exe = MakeSaver(dir, "saver", RedShow());
    ASSERT_TRUE(user.Own(exe));

    auto env = sway.ClientEnv();
    env["QT_QPA_PLATFORM"] = "wayland";
    env["DISPLAY"] = "";
    env["HOME"] = dir.Path().string();
    env["XDG_CONFIG_HOME"] = (dir / "config").string();
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    const auto run = [&](const std::vector<std::string>& argv) {
        const auto command = user.Command(argv);
        return std::make_unique<SaverProcess>(
            dir, command[0], std::vector<std::string>(command.begin() + 1, command.end()), env);
    };
    auto saver = run({exe.string(), "/s"});
    ASSERT_TRUE(saver->WaitForLog("Trace Slide 0 0")) << saver->Stderr() << sway.Stderr();
    QImage shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = sway.Screenshot();
            return AllRed(shot, {{2, 2}, {320, 8}, {637, 12}, {320, 240}, {637, 477}});
        },
        20s))
        << "the bar or the desktop shows: " << (shot.isNull() ? "no screenshot" : "");

    const auto idle = dir / "idle";
    auto daemon = run({"swayidle", "-w", "timeout", "2", "touch " + idle.string()});
    // Twice the daemon's timeout with no input: without the hold it would have run by now.
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(daemon->Running()) << daemon->Stderr();
    EXPECT_FALSE(std::filesystem::exists(idle)) << "the idle daemon ran during the show";

    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->WaitForExit(), 0) << saver->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(idle); }, 10s))
        << "the idle daemon never ran after the show" << daemon->Stderr();
    // Held by the compositor, the missing session bus is no loss worth a line.
    EXPECT_EQ(saver->Stderr().find("not held off"), std::string::npos) << saver->Stderr();
}

}  // namespace
}  // namespace lumivale::test
