// The X server's own screen saver is held off while a show runs and let go when it ends. The
// test is a small client of the server: it sets a two-second screen-saver time and reads the
// saver's state and the idle time (the time since the last input) with XScreenSaverQueryInfo.
// The server would have started its saver once the idle time passed the two seconds, so a check
// made after that can only pass if it was held off.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"

// Last: Xlib's macros (None, Bool, Status) would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace lumivale::test {
namespace {

constexpr int kTimeoutSeconds = 2;

// A saver titled `title` whose one red slide stands for a minute.
std::filesystem::path RedShow(const ScratchDir& dir, const std::string& title) {
    PackageDescription d = EmptyDescription(title);
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects
    d.Items.push_back(Picture(qRgb(255, 0, 0)));
    return MakeSaver(dir, "saver", d);
}

// The saver on the X server, with no session bus to hold the blanker off through.
std::map<std::string, std::string> ShowEnvironment(const ScratchDir& dir,
                                                   const std::string& display) {
    return {{"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", display},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_RUNTIME_DIR", dir.Path().string()},
            {"DBUS_SESSION_BUS_ADDRESS", ""}};
}

class ServerSaverClient {
  public:
    explicit ServerSaverClient(const std::string& display)
        : display_(XOpenDisplay(display.c_str()), XCloseDisplay) {}
    bool Ok() const {
        int event = 0, error = 0;
        return display_ && XScreenSaverQueryExtension(display_.get(), &event, &error);
    }
    void SetTimeout(int seconds) {
        XSetScreenSaver(display_.get(), seconds, 0, DontPreferBlanking, AllowExposures);
        XSync(display_.get(), False);
    }
    // As if the user had touched a key: the saver off, the idle time from zero.
    void Reset() {
        XForceScreenSaver(display_.get(), ScreenSaverReset);
        XSync(display_.get(), False);
    }
    // The saver's state (ScreenSaverOff, ScreenSaverOn, ScreenSaverDisabled) and the idle time
    // in milliseconds.
    std::pair<int, unsigned long> Query() {
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), &info);
        return {info.state, info.idle};
    }
    bool WaitForState(int state, std::chrono::milliseconds timeout) {
        return WaitUntil([&] { return Query().first == state; }, timeout);
    }

  private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
};

TEST(ServerScreenSaver, IsHeldOffWhileAShowRunsAndLetGoAfter) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"320x240x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ServerSaverClient server(x.Display());
    ASSERT_TRUE(server.Ok()) << "the X server has no screen-saver extension";
    server.SetTimeout(kTimeoutSeconds);
    // The server's saver starts by itself when nothing holds it off.
    ASSERT_TRUE(server.WaitForState(ScreenSaverOn, 10s)) << "the server's saver never started";

    ScratchDir dir;
    SaverProcess saver(dir, RedShow(dir, "Server Saver Test"), {"/s"},
                       ShowEnvironment(dir, x.Display()));
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    server.Reset();
    // Idle for a second longer than the time the server waits before its saver starts.
    ASSERT_TRUE(
        WaitUntil([&] { return server.Query().second > (kTimeoutSeconds + 1) * 1000ul; }, 15s));
    EXPECT_NE(server.Query().first, ScreenSaverOn) << "the server's saver started over the show";
    EXPECT_TRUE(saver.Running()) << saver.Stderr();

    saver.Signal(SIGTERM);
    ASSERT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
    server.Reset();
    EXPECT_TRUE(server.WaitForState(ScreenSaverOn, 10s)) << "the show did not let the saver go";
}

// The server's screen-saver settings and display power saving, as xset lists them.
std::string BlankerSettings(const std::string& display) {
    std::string out;
    RunTool({"xset", "q"}, display, &out);
    const auto from = out.find("Screen Saver:");
    const auto to = out.find("Colors:");
    std::string settings = from == std::string::npos
                               ? out
                               : out.substr(from, to == std::string::npos ? to : to - from);
    if (const auto dpms = out.find("DPMS"); dpms != std::string::npos) settings += out.substr(dpms);
    return settings;
}

// A saver killed outright, with no clean end, leaves the server's saver as it found it: its
// settings (and display power saving, where the server has it) unchanged, and the saver free to
// start again once the killed saver's connection is gone.
TEST(ServerScreenSaver, ASaverKilledDuringTheShowLeavesItAsFound) {
    if (const auto m = Missing({"Xvfb", "xset"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"320x240x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ServerSaverClient server(x.Display());
    ASSERT_TRUE(server.Ok()) << "the X server has no screen-saver extension";
    server.SetTimeout(kTimeoutSeconds);
    RunTool({"xset", "+dpms", "dpms", "600", "600", "600"}, x.Display());
    const std::string found = BlankerSettings(x.Display());

    ScratchDir dir;
    SaverProcess saver(dir, RedShow(dir, "Server Saver Kill Test"), {"/s"},
                       ShowEnvironment(dir, x.Display()));
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    server.Reset();
    ASSERT_TRUE(
        WaitUntil([&] { return server.Query().second > (kTimeoutSeconds + 1) * 1000ul; }, 15s));
    EXPECT_NE(server.Query().first, ScreenSaverOn) << "the server's saver started over the show";

    saver.Signal(SIGKILL);
    EXPECT_EQ(saver.WaitForExit(), -1);
    EXPECT_EQ(BlankerSettings(x.Display()), found);
    server.Reset();
    EXPECT_TRUE(server.WaitForState(ScreenSaverOn, 10s))
        << "the server's saver stays held off after the saver was killed";
}

}  // namespace
}  // namespace lumivale::test
