// The real saver program, started the way a host starts it: modes, exit conditions, the error
// box. Under Qt's offscreen platform where no input is needed, under Xvfb with xdotool where it
// is.
#include <gtest/gtest.h>

#include "host/DesktopParts.h"
#include "host/SaverProcess.h"
#include "package/PackageReader.h"

namespace lumivale::test {
namespace {

// Runs the saver as a separate process on Qt's offscreen platform and judges it from outside, by
// its exit status, its error output and the lines it logs. A test places a program in the
// fixture's scratch directory, starts it with the environment from Env, and waits for its exit or
// its first paint before it looks at the log. The checks that a line is absent come after the
// exit, when nothing more can be logged.
struct Exits {
    bool MouseMove = false, MouseButton = false, Keyboard = false, Escape = false;
};

// An exit left out of the braces stays off: {.Escape = true} gives ExitESC 1 and the three others
// 0.
PackageDescription SaverDescription(Exits exits) {
    PackageDescription d = EmptyDescription("App Test");
    d.Settings.ExitMouseMove = exits.MouseMove;
    d.Settings.ExitMouseButton = exits.MouseButton;
    d.Settings.ExitKeyboard = exits.Keyboard;
    d.Settings.ExitESC = exits.Escape;
    d.Settings.AllowPresentationMode = 1;
    d.Settings.BackgroundColor = 0x00336699;
    d.Strings.S[10] = "https://example.org/f1";  // F1Url
    return d;
}

class OffscreenSaver : public ::testing::Test {
  protected:
    // The empty DISPLAY keeps the child off the X server of whoever runs the tests, and the
    // scratch paths keep it off their configuration.
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()},
                {"DISPLAY", ""}};
    }
    ScratchDir dir_;
};

TEST_F(OffscreenSaver, WithoutAPackageShowsTheErrorBoxAndFails) {
    const auto runtime = CopyRuntime(dir_, "bare-runtime");
    SaverProcess saver(dir_, runtime, {"/s"}, Env());
    const auto status = saver.WaitForExit();
    // Stops here if there is no status, since the next lines dereference it.
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(*status, -1) << "ended by a signal";
    std::string boxText(kReadDataErrorText);
    // The log is expected to hold the box text on one line, each line break spelled out as four
    // visible characters. The replacement contains no real break, so the loop ends.
    for (auto pos = boxText.find("\r\n"); pos != std::string::npos; pos = boxText.find("\r\n"))
        boxText.replace(pos, 2, "\\r\\n");
    EXPECT_TRUE(saver.Logged("ShowErrorBox Screen Saver | " + boxText));
    EXPECT_NE(saver.Stderr().find(
                  "The screen saver can not run because of one of the following reasons:\n"),
              std::string::npos)
        << saver.Stderr();
    EXPECT_FALSE(saver.Logged("Trace FormShow"));
}

TEST_F(OffscreenSaver, PasswordChangeExitsAtOnceWithoutAWindow) {
    const auto exe = MakeSaver(dir_, "saver", SaverDescription({.Escape = true}));
    SaverProcess saver(dir_, exe, {"/a"}, Env());
    EXPECT_EQ(saver.WaitForExit(), 0);
    EXPECT_TRUE(saver.Logged("ChangePassword none"));
    EXPECT_FALSE(saver.Logged("Trace FormShow"));
    EXPECT_FALSE(saver.Logged("SetScreenSaverRunning 1"));
}

// "The system's screen-saver flag" holds the desktop's blanker off: the session's screen-saver
// service hears an Inhibit.
TEST_F(OffscreenSaver, FullScreenHidesTheCursorAndFlagsTheSystem) {
    if (const auto m = Missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << m;
    // Bus and service are declared before the saver, so they are up when it starts and outlive it.
    const SessionBus bus(dir_);
    ASSERT_TRUE(bus.Ok()) << bus.Stderr();
    const FakeScreenSaverService service(dir_, bus, "freedesktop");
    ASSERT_TRUE(service.Ok());
    const auto exe = MakeSaver(dir_, "saver", SaverDescription({.Escape = true}));
    auto env = Env();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
    // The switch in upper case must start the show as /s does.
    SaverProcess saver(dir_, exe, {"/S"}, env);
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    EXPECT_TRUE(saver.Logged("SetScreenSaverRunning 1"));
    // The call reaches another process, so it is waited for; an empty string means it was not
    // seen.
    EXPECT_NE(service.WaitForCall("org.freedesktop.ScreenSaver Inhibit saver | "), "")
        << ::testing::PrintToString(service.Calls());
    EXPECT_TRUE(saver.Logged("SetCursorShown 0"));
    EXPECT_TRUE(saver.Logged("Trace SaverStarted 1"));
    EXPECT_TRUE(saver.Running());
}

}  // namespace
}  // namespace lumivale::test
