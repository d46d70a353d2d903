// The saver among real desktop parts, each started by the test: the XScreenSaver daemon running
// it as a display hack for an ordinary user, the bare root window, a headless Wayland
// compositor with its panel, a session bus with a stand-in for the desktop's blanker, and a
// stand-in browser for the exit address.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "host/DesktopParts.h"
#include "host/SaverProcess.h"
#include "host/Screenshots.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0) & 0xFFFFFF;

// One red item shown until the end; Escape ends the show.
PackageDescription RedShow(const std::string& title) {
    PackageDescription d = EmptyDescription(title);
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Settings.AllowPresentationMode = 1;
    d.Strings.S[17].clear();  // no effects
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    item.SizeMode = 1;  // stretched over the whole monitor
    d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    return d;
}

// The root window's pixels at the points, read straight from the X server.
bool RootAllRed(const std::string& display, const std::vector<QPoint>& points) {
    for (const QPoint p : points)
        if (RootPixel(display, p) != kRed) return false;
    return true;
}

bool AllRed(const QImage& image, const std::vector<QPoint>& points) {
    if (image.isNull()) return false;
    for (const QPoint p : points)
        if ((image.pixel(p) & 0xFFFFFF) != kRed) return false;
    return true;
}

std::string Text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The processes whose command line mentions `needle`.
std::vector<pid_t> ProcessesWith(const std::string& needle) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = Text(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(needle) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// The ids of the root window's children, as xwininfo lists them.
std::set<std::string> RootChildren(const std::string& display) {
    std::string out;
    RunTool({"xwininfo", "-root", "-children"}, display, &out);
    std::set<std::string> ids;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("0x");
        if (at != std::string::npos && line.find("children") == std::string::npos)
            ids.insert(line.substr(at, line.find(' ', at) - at));
    }
    return ids;
}

class DesktopX : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"800x600x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", x_->Display()},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()},
                {"DBUS_SESSION_BUS_ADDRESS", ""},
                {"WAYLAND_DISPLAY", ""}};
    }
    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* DesktopX::x_ = nullptr;

// On the bare root window the slide covers the screen, and the root gains no child window.
TEST_F(DesktopX, RootWindowShowsTheSlideWithoutAWindowOfOurs) {
    if (!HaveProgram("xwininfo")) GTEST_SKIP() << "needs xwininfo (x11-utils)";
    const auto exe = MakeSaver(dir_, "hack", RedShow("Root Test"));
    const auto before = RootChildren(x_->Display());
    SaverProcess saver(dir_, exe, {"--root"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return AllRed(ScreenOf(dir_, x_->Display()), {{1, 1}, {400, 300}, {798, 598}});
        },
        10s));
    const auto during = RootChildren(x_->Display());
    for (const auto& id : during)
        EXPECT_TRUE(before.count(id)) << "a new child of the root window: " << id;
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
}

// A root window over two monitors (RandR) gets one slide per monitor, still without a window.
TEST(DesktopMonitors, ARootWindowOverTwoMonitorsGetsASlideOnEach) {
    if (const auto m = Missing({"Xvfb", "xrandr"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"800x600x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ASSERT_EQ(
        RunTool({"xrandr", "--setmonitor", "left", "400/100x600/100+0+0", "none"}, x.Display()), 0);
    ASSERT_EQ(
        RunTool({"xrandr", "--setmonitor", "right", "400/100x600/100+400+0", "none"}, x.Display()),
        0);
    ScratchDir dir;
    PackageDescription d = RedShow("Two Monitors");
    d.Settings.Seconds = 1;
    const auto exe = MakeSaver(dir, "hack", d);
    SaverProcess saver(dir, exe, {"--root"},
                       {{"DISPLAY", x.Display()},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()}});
    ASSERT_TRUE(saver.WaitForLog("Trace SaverStarted 2")) << saver.Stderr();
    EXPECT_TRUE(saver.WaitForLog("Trace Slide 0 1", 20s)) << ::testing::PrintToString(saver.Log());
    // Each half shows the stretched slide, corner to corner.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RootAllRed(x.Display(), {{1, 1}, {398, 598}, {401, 1}, {798, 598}});
        },
        10s));
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
}

// The desktop's blanker is held off in full screen and presentation mode, on the session bus
// and in the X server, and let go at the end; never by a display hack or a preview.
TEST_F(DesktopX, TheDesktopsBlankerIsHeldOffWhileAShowRuns) {
    if (const auto m = Missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << m;
    SessionBus bus(dir_);
    ASSERT_TRUE(bus.Ok()) << bus.Stderr();
    const FakeScreenSaverService service(dir_, bus);
    ASSERT_TRUE(service.Ok());
    const auto exe = MakeSaver(dir_, "blanker", RedShow("Blanker Test"));
    std::filesystem::copy_file(exe, dir_ / "show.exe");
    const auto dpmsOn = [&] {
        std::string out;
        RunTool({"xset", "q"}, x_->Display(), &out);
        return out.find("DPMS is Enabled") != std::string::npos;
    };
    // Display power saving is checked where the X server has it.
    const bool dpms =
        HaveProgram("xset") && RunTool({"xset", "+dpms"}, x_->Display()) == 0 && dpmsOn();
    auto env = Env();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
    std::size_t seen = 1;  // "ready"
    for (const auto& program : {exe, dir_ / "show.exe"}) {
        SaverProcess saver(dir_, program, {"/s"}, env);
        const std::string what = program.filename().string();
        ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << what << saver.Stderr();
        // This run's calls follow the earlier ones.
        const std::string freedesktop =
            service.WaitForCall("org.freedesktop.ScreenSaver Inhibit", seen);
        const std::string gnome = service.WaitForCall("org.gnome.SessionManager Inhibit", seen);
        EXPECT_NE(freedesktop.find("| A slideshow is running = "), std::string::npos) << what;
        EXPECT_NE(gnome.find("flags 8 = "), std::string::npos) << what;
        // The server-wide setting stays as it was: the saver suspends the blanker instead.
        if (dpms) {
            EXPECT_TRUE(dpmsOn()) << what;
        }
        saver.Signal(SIGTERM);
        ASSERT_EQ(saver.WaitForExit(), 0) << what << saver.Stderr();
        const auto cookie = [](const std::string& line) {
            return line.substr(line.rfind(' ') + 1);
        };
        const auto calls = service.Calls();
        ASSERT_EQ(calls.size(), seen + 4) << what << ::testing::PrintToString(calls);
        const std::set<std::string> released(calls.begin() + long(seen) + 2, calls.end());
        EXPECT_TRUE(released.count("org.freedesktop.ScreenSaver UnInhibit " + cookie(freedesktop)))
            << what << ::testing::PrintToString(calls);
        EXPECT_TRUE(released.count("org.gnome.SessionManager Uninhibit " + cookie(gnome)))
            << what << ::testing::PrintToString(calls);
        if (dpms) {
            EXPECT_TRUE(dpmsOn()) << what;
        }
        seen = calls.size();
    }

    // A display hack and a preview leave the desktop's blanker alone.
    SaverProcess hack(dir_, exe, {"--root"}, env);
    ASSERT_TRUE(hack.WaitForLog("Trace Slide 0 0")) << hack.Stderr();
    hack.Signal(SIGTERM);
    EXPECT_EQ(hack.WaitForExit(), 0);
    EXPECT_EQ(service.Calls().size(), seen) << ::testing::PrintToString(service.Calls());
}

// Without the service, or without a bus, the show runs and one line says what is not held off.
TEST_F(DesktopX, AMissingBusOrServiceIsOneLine) {
    if (const auto m = Missing({"dbus-daemon"}); !m.empty()) GTEST_SKIP() << m;
    SessionBus bus(dir_);
    ASSERT_TRUE(bus.Ok()) << bus.Stderr();
    const auto exe = MakeSaver(dir_, "blanker", RedShow("Blanker Test"));
    for (const std::string& address : {bus.Address(), std::string()}) {
        auto env = Env();
        env["DBUS_SESSION_BUS_ADDRESS"] = address;
        SaverProcess saver(dir_, exe, {"/s"}, env);
        ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
        EXPECT_TRUE(WaitUntil(
            [&] { return saver.Stderr().find("not held off") != std::string::npos; }, 10s))
            << saver.Stderr();
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitForExit(), 0);
        const std::string err = saver.Stderr();
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find(address.empty() ? "no session bus" : "answers on the session bus"),
                  std::string::npos)
            << err;
    }
}

// The exit address opens when a user's key ended the show, never when a signal ended it or in a
// display hack.
TEST_F(DesktopX, TheExitAddressOpensOnlyWhenInputEndedTheShow) {
    if (!HaveProgram("xdotool")) GTEST_SKIP() << "needs xdotool";
    PackageDescription d = RedShow("Exit Test");
    d.Strings.S[11] = "https://example.org/goodbye";  // ExitUrl
    const auto exe = MakeSaver(dir_, "exit", d);
    // A browser stand-in, first on the search path.
    const auto bin = dir_ / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = dir_ / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
    chmod((bin / "xdg-open").c_str(), 0755);
    auto env = Env();
    env["PATH"] = bin.string() + ":" + std::getenv("PATH");
    env["XDG_CURRENT_DESKTOP"] = "";
    env["BROWSER"] = "";
    // The runs that must not open it come first: the last run, ended by a key, opens it, and
    // once its opener has written, any opener started by an earlier run would have too.
    const struct {
        std::vector<std::string> Args;
        bool ByKey;
    } cases[] = {
        {{"/s"}, false},
        {{"--root"}, false},
        {{"/s"}, true},
    };
    for (const auto& c : cases) {
        // Without the platform log, so that the address reaches the real opener.
        std::vector<std::string> args{"-u", "LUMIVALE_FAKE_PLATFORM_LOG", exe.string()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SaverProcess saver(dir_, "env", args, env);
        const std::string what = c.Args[0] + (c.ByKey ? " key" : " signal");
        if (c.Args[0] == "/s") {
            ASSERT_EQ(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name",
                               "^Exit Test$", "windowfocus", "--sync"},
                              x_->Display()),
                      0)
                << what << saver.Stderr();
        } else {
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return AllRed(ScreenOf(dir_, x_->Display()), {{400, 300}});
                },
                10s))
                << what << saver.Stderr();
        }
        if (c.ByKey)
            RunTool({"xdotool", "key", "Escape"}, x_->Display());
        else
            saver.Signal(SIGTERM);
        ASSERT_EQ(saver.WaitForExit(), 0) << what << saver.Stderr();
    }
    EXPECT_TRUE(WaitUntil([&] { return !Text(opened).empty(); }, 10s));
    EXPECT_EQ(Text(opened), "https://example.org/goodbye\n") << "opened by more than one run";
}

// The XScreenSaver daemon, run as an ordinary user, runs the saver in its window: the slide is
// seen after -select, the saver is gone within 2 s of -deactivate, and its temporary folder with
// it.
TEST_F(DesktopX, TheDaemonRunsTheSaverAsItsHack) {
    if (!HaveProgram("xscreensaver") || !HaveProgram("xscreensaver-command"))
        GTEST_SKIP() << "needs xscreensaver";
    const bool root = geteuid() == 0;
    if (root && !HaveProgram("setpriv")) GTEST_SKIP() << "needs setpriv to run as a user";
    // The daemon launches no hack as root: as root the test runs it as "nobody".
    const uid_t uid = root ? 65534 : geteuid();
    const gid_t gid = root ? 65534 : getegid();
    chmod(dir_.Path().c_str(), 0711);
    const auto home = dir_ / "home";
    const auto runtime = home / "run";
    std::filesystem::create_directories(runtime);
    const auto exe = MakeSaver(dir_, "built", RedShow("Daemon Test"));
    const auto hack = home / "lumivale-daemon-hack";
    std::filesystem::copy_file(exe, hack);
    chmod(hack.c_str(), 0755);
    chmod(runtime.c_str(), 0700);
    std::ofstream(home / ".xscreensaver")
        << "mode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 0:00:00\nlock: False\n"
           "fade: False\nunfade: False\nsplash: False\ndpmsEnabled: False\n"
           "grabDesktopImages: False\ngrabVideoFrames: False\n"
           "programs: \"Lumivale\" "
        << hack.string() << " -root \\n\\\n\n";
    for (const auto& p : {home, runtime, home / ".xscreensaver", hack})
        ASSERT_EQ(chown(p.c_str(), uid, gid), 0) << "cannot hand " << p << " to the user";

    std::vector<std::string> args;
    std::string program = "xscreensaver";
    if (root) {
        program = "setpriv";
        args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "xscreensaver"};
    }
    args.push_back("-no-splash");
    SaverProcess daemon(dir_, program, args,
                        {{"DISPLAY", x_->Display()},
                         {"HOME", home.string()},
                         {"USER", root ? "nobody" : ""},
                         {"LOGNAME", root ? "nobody" : ""},
                         {"XDG_RUNTIME_DIR", runtime.string()},
                         {"XDG_CONFIG_HOME", (home / "config").string()},
                         {"DBUS_SESSION_BUS_ADDRESS", ""},
                         {"QT_QPA_PLATFORM", ""},
                         {"WAYLAND_DISPLAY", ""}});
    const auto command = [&](const std::string& verb) {
        return RunTool({"xscreensaver-command", verb}, x_->Display());
    };
    ASSERT_TRUE(WaitUntil([&] { return command("-version") == 0 || !daemon.Running(); }, 20s));
    ASSERT_TRUE(daemon.Running()) << daemon.Stderr();
    ASSERT_EQ(RunTool({"xscreensaver-command", "-select", "1"}, x_->Display()), 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return AllRed(ScreenOf(dir_, x_->Display()), {{5, 5}, {400, 300}, {795, 595}});
        },
        20s))
        << daemon.Stderr();
    EXPECT_FALSE(ProcessesWith(hack.string()).empty());
    ASSERT_EQ(command("-deactivate"), 0);
    const bool gone = WaitUntil([&] { return ProcessesWith(hack.string()).empty(); }, 2s);
    EXPECT_TRUE(gone) << daemon.Stderr();
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
        left += entry.path().filename().string().rfind("lumivale-", 0) == 0;
    EXPECT_EQ(left, 0);
    command("-exit");
    daemon.WaitForExit(5s);
    // Whatever the daemon left running of ours ends with the test.
    for (const pid_t pid : ProcessesWith(home.string())) kill(pid, SIGKILL);
}

// A headless Wayland compositor with its panel: the show covers the whole output, the desktop
// (which a Wayland client cannot capture) gives way to the background colours with one line,
// SIGTERM ends it; a display hack and a preview say that they need X11.
TEST(DesktopWayland, TheShowCoversTheOutputAndX11FeaturesSaySo) {
    ScratchDir dir;
    if (const auto m = Missing({"weston", "weston-screenshooter"}); !m.empty()) GTEST_SKIP() << m;
    Weston weston(dir, 640, 480);
    ASSERT_TRUE(weston.Ok()) << weston.Stderr();
    PackageDescription d = RedShow("Wayland Test");
    d.Settings.DesktopStart = 1;
    const auto exe = MakeSaver(dir, "wayland", d);
    auto env = weston.ClientEnv();
    env["QT_QPA_PLATFORM"] = "wayland";
    env["DISPLAY"] = "";
    env["XDG_CONFIG_HOME"] = (dir / "config").string();
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    {
        SaverProcess saver(dir, exe, {"/s"}, env);
        ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr() << weston.Stderr();
        QImage shot;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shot = weston.Screenshot();
                return AllRed(shot, {{320, 5}, {5, 20}, {635, 10}, {320, 240}, {635, 475}});
            },
            20s))
            << "the panel or the desktop shows: " << (shot.isNull() ? "no screenshot" : "");
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
        const std::string err = saver.Stderr();
        EXPECT_NE(err.find("The desktop cannot be captured on Wayland"), std::string::npos) << err;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--root"}, {"/p", "123"}}) {
        SaverProcess saver(dir, exe, args, env);
        EXPECT_EQ(saver.WaitForExit(), 2) << args[0];
        const std::string err = saver.Stderr();
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find("Wayland session"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace lumivale::test
