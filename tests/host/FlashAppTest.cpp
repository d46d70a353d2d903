// Flash items of the real saver under Xvfb, played by our Flash player (Ruffle in a web view, in
// a process of its own): the movie's background on screen until it stops, then the next item;
// what each Duration holds and what ends it; "quit" ending the saver; the mouse over the movie
// the movie's or the saver's by "ExitMouseMove", the keys always the saver's; a movie that
// cannot load passed over, and every Flash item in a display hack; the web engine only in the
// player's process, which starts while the slide before the item shows, ends with the item and
// with the saver, and whose crash passes the item over.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "flash/SwfHeader.h"
#include "flash/SwfMovies.h"
#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// The web engine and Ruffle take a few seconds to start on a busy machine.
constexpr auto kPlayerStart = 90s;
constexpr QRgb kOrange = qRgb(255, 128, 0);
constexpr QRgb kGreen = qRgb(0, 160, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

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

// The libraries of the running process, from its memory map.
std::string Maps(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A process's parent and state from /proc (nothing once it is gone).
struct ProcState {
    pid_t Parent = 0;
    char State = 0;
    std::string Name;
};
std::optional<ProcState> ReadProc(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    ProcState state;
    state.Name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    rest >> state.State >> state.Parent;
    return state;
}
bool Gone(pid_t pid) {
    const std::optional<ProcState> state = ReadProc(pid);
    return !state || state->State == 'Z';
}

// The live processes started by `pid`, and by those, and so on.
std::vector<pid_t> Descendants(pid_t pid) {
    std::map<pid_t, ProcState> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t child = static_cast<pid_t>(std::stol(name));
        if (const auto state = ReadProc(child); state && state->State != 'Z') all[child] = *state;
    }
    std::vector<pid_t> found, pending{pid};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        for (const auto& [child, state] : all)
            if (state.Parent == parent) {
                found.push_back(child);
                pending.push_back(child);
            }
    }
    return found;
}

// The saver's Flash player process (0 when there is none).
pid_t PlayerOf(pid_t saver) {
    for (const pid_t child : Descendants(saver))
        if (const auto state = ReadProc(child);
            state && state->Parent == saver && state->Name.starts_with("lumivale-flash"))
            return child;
    return 0;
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
    // The screen's middle pixel (of the display's first screen, or of the one named).
    QRgb Middle(const std::string& name, std::string screen = {}) {
        const auto file = dir_ / (name + ".png");
        if (screen.empty()) screen = x_->Display();
        if (RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, file.string()}, screen) !=
            0)
            return 0;
        const QImage image(QString::fromStdString(file.string()));
        return image.isNull() ? 0 : image.pixel(160, 120);
    }
    // Looks at the screen until its middle shows `colour` (bounded).
    bool WaitForColour(QRgb colour, const std::string& name, const std::string& screen = {}) {
        for (int i = 0; i < 40; ++i) {
            if (Near(Middle(name, screen), colour)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    ScratchDir dir_;
    std::unique_ptr<Xvfb> x_;
};

TEST_F(FlashApp, TheMovieShowsItsBackgroundUntilItStopsThenTheNextItemFollows) {
    for (const bool packed : {false, true}) {
        const QRgb colour = packed ? kGreen : kOrange;
        PackageDescription d = Description();
        // A second of frames, then the movie stops; only that ends it (Duration -1).
        d.Items.push_back(Flash(WriteSwf({.Background = colour & 0xFFFFFF,
                                          .Frames = 48,
                                          .StopAtFrame = 24,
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

TEST_F(FlashApp, ATransparentMovieLetsTheSlideShowThrough) {
    PackageDescription d = Description();
    d.Settings.BackgroundColor = 0x0000A000;  // the slide under the movie: green
    d.Settings.BackgroundColor2 = 0x0000A000;
    ItemSpec movie = Flash(WriteSwf({.Background = 0xFF8000, .Frames = 48}), -2);
    movie.Record.FlashTransparent = 1;
    d.Items.push_back(movie);
    d.Items.push_back(Picture(kBlue));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
    // The movie's own background is not drawn: the slide shows, not orange, nor black.
    EXPECT_TRUE(WaitForColour(kGreen, "under the movie")) << std::hex << Middle("last");
}

TEST_F(FlashApp, TheMouseReachesTheMovieOnlyWithMouseMoveExitOffAndTheKeysStayTheSavers) {
    if (const auto m = Missing({"xdotool"}); !m.empty()) GTEST_SKIP() << m;
    struct Case {
        bool MouseMoveExit;
        bool ButtonExit;
        std::vector<std::string> Input;  // xdotool's words, over the movie
        const char* SaverSaw;            // the saver's trace of it; nullptr: it saw nothing
    };
    // The movie quits on a mouse button, so that only it ends the saver where the saver's own
    // exit rules would not.
    const Case cases[] = {
        {false, false, {"click", "1"}, nullptr},  // the movie's, not the saver's
        {true, true, {"click", "1"}, "Trace Input ButtonDown Left"},
        {false, false, {"key", "a"}, "Trace Input KeyDown Other"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunTool({"xdotool", "mousemove", "200", "200"}, x_->Display()), 0);
        PackageDescription d = Description();
        d.Settings.ExitMouseMove = c.MouseMoveExit;
        d.Settings.ExitMouseButton = c.ButtonExit;
        d.Settings.ExitKeyboard = 1;
        // Over the whole monitor, held until the saver ends.
        d.Items.push_back(Flash(WriteSwf({.Frames = 48, .QuitOnMouseDown = true}), -2));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        ASSERT_TRUE(WaitForColour(kOrange, "movie"));
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), c.Input.begin(), c.Input.end());
        ASSERT_EQ(RunTool(command, x_->Display()), 0);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << c.Input[0] << " " << saver.Stderr();
        if (c.SaverSaw)
            EXPECT_TRUE(saver.Logged(c.SaverSaw)) << testing::PrintToString(saver.Log());
        else
            EXPECT_EQ(saver.CountLogged("Trace Input ButtonDown"), 0u)
                << testing::PrintToString(saver.Log());
    }
}

// The movie's script command "quit" ends the saver as a user's input does (its exit address
// opens), in full screen and in presentation mode, whatever the item's Duration.
TEST_F(FlashApp, QuitEndsTheSaver) {
    struct Case {
        bool Presentation;
        std::int32_t Duration;
    };
    for (const Case c : {Case{false, 60}, Case{false, -2}, Case{true, -1}}) {
        PackageDescription d = Description();
        d.Settings.AllowPresentationMode = 1;
        d.Strings.S[11] = "https://example.org/goodbye";  // ExitUrl
        d.Items.push_back(Flash(WriteSwf({.Frames = 24, .QuitAtLastFrame = true}), c.Duration));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, c.Presentation ? "Show.exe" : "saver", d);
        SaverProcess saver(
            dir_, exe, c.Presentation ? std::vector<std::string>{} : std::vector<std::string>{"/s"},
            Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        EXPECT_EQ(saver.WaitForExit(30s), 0) << c.Duration << saver.Stderr();
        EXPECT_EQ(TracedSlides(saver).size(), 1u) << c.Duration;
        EXPECT_TRUE(saver.Logged("OpenAddress https://example.org/goodbye")) << c.Presentation;
    }
}

// What ends a Flash item, by its Duration: a positive one (or the movie's stop before it), the
// movie's stop with -1; with -2 only the saver's end. A held item outlasts three times "Seconds".
TEST_F(FlashApp, EachDurationHoldsOrEndsTheMovie) {
    struct Case {
        std::int32_t Duration;
        int StopAtFrame;  // 0: the movie loops
        bool Held;
    };
    const Case cases[] = {
        {2, 0, false},    // its Duration, long before "Seconds"
        {60, 12, false},  // the movie stops first
        {-1, 12, false}, {-1, 0, true}, {-2, 0, true}, {-2, 12, true},
    };
    for (const Case& c : cases) {
        PackageDescription d = Description();
        d.Settings.Seconds = c.Held ? 1 : 30;
        d.Items.push_back(
            Flash(WriteSwf({.Frames = 48, .StopAtFrame = c.StopAtFrame}), c.Duration));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
        const std::string label =
            std::to_string(c.Duration) + " stop at " + std::to_string(c.StopAtFrame);
        if (!c.Held) {
            EXPECT_TRUE(WaitForTracedSlides(saver, 2, 20s)) << label << saver.Stderr();
            EXPECT_EQ(saver.Stderr().find("passed over"), std::string::npos) << saver.Stderr();
            continue;
        }
        // Three times "Seconds", and a stopped movie's second, later it is still on screen.
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(TracedSlides(saver).size(), 1u) << label;
        EXPECT_TRUE(Near(Middle("held"), kOrange)) << label << saver.Stderr();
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

// Without the player, and in a display hack (which has no window of ours to put its panel on),
// Flash items are passed over, said once.
TEST_F(FlashApp, WithoutThePlayerOrInADisplayHackFlashItemsArePassedOverWithOneLine) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Player;
        const char* Why;
    };
    const Case cases[] = {{{"/s"}, false, "no Flash player"},
                          {{"--root"}, true, "no window to show them on"}};
    for (const Case& c : cases) {
        PackageDescription d = Description();
        d.Items.push_back(Flash(WriteSwf({.Frames = 48}), -1));
        d.Items.push_back(Flash(WriteSwf({.Frames = 48}), -2));
        d.Items.push_back(Picture(kBlue));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, c.Arguments,
                           c.Player ? Env() : Env((dir_ / "nothing here").string()));
        ASSERT_TRUE(WaitForTracedSlides(saver, 3, 15s)) << saver.Stderr();
        const std::string err = saver.Stderr();
        const auto first = err.find("Flash items are passed over: ");
        ASSERT_NE(first, std::string::npos) << err;
        EXPECT_NE(err.find(c.Why, first), std::string::npos) << err;
        EXPECT_EQ(err.find("Flash items are passed over", first + 1), std::string::npos) << err;
        EXPECT_EQ(PlayerOf(saver.Pid()), 0);
    }
}

TEST_F(FlashApp, TheOtherMonitorKeepsItsSlideWhileAMovieShowsOnTheMainOne) {
    x_ = std::make_unique<Xvfb>(std::vector<std::string>{"320x240x24", "320x240x24"});
    ASSERT_TRUE(x_->Ok()) << x_->Failure();
    PackageDescription d = Description();
    d.Settings.Seconds = 3;
    d.Settings.StartWithFirstItem = 1;
    d.Items.push_back(Picture(kBlue));   // the main monitor
    d.Items.push_back(Picture(kGreen));  // the second
    d.Items.push_back(Flash(WriteSwf({.Frames = 48}), -2));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 2", kPlayerStart)) << saver.Stderr();
    EXPECT_EQ(TracedSlides(saver), (std::vector<std::string>{"0 0", "1 1", "2 0"}));
    EXPECT_TRUE(WaitForColour(kOrange, "main", x_->Display() + ".0")) << saver.Stderr();
    EXPECT_TRUE(WaitForColour(kGreen, "second", x_->Display() + ".1"))
        << std::hex << Middle("second", x_->Display() + ".1");
}

TEST_F(FlashApp, TheWebEngineRunsOnlyInThePlayerProcess) {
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
            const pid_t player = PlayerOf(saver.Pid());
            ASSERT_NE(player, 0);
            EXPECT_NE(Maps(player).find("WebEngine"), std::string::npos);
        } else {
            ASSERT_TRUE(WaitForColour(kBlue, "picture"));
            EXPECT_TRUE(Descendants(saver.Pid()).empty());
        }
        const std::string maps = Maps(saver.Pid());
        EXPECT_EQ(maps.find("WebEngine"), std::string::npos) << flash;
        EXPECT_EQ(maps.find("lumivale-flash"), std::string::npos) << flash;
    }
}

TEST_F(FlashApp, ThePlayerProcessIsReadyBeforeItsItemAndEndsWithIt) {
    PackageDescription d = Description();
    d.Settings.Seconds = 4;
    d.Items.push_back(Picture(kBlue));
    d.Items.push_back(Flash(WriteSwf({.Frames = 48}), 6));
    // Pictures enough that the Flash item does not come round again while the test looks.
    for (int i = 0; i < 10; ++i) d.Items.push_back(Picture(kBlue));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(WaitForTracedSlides(saver, 1, 15s)) << saver.Stderr();
    // The picture before the Flash item shows: its player starts meanwhile.
    pid_t player = 0;
    EXPECT_TRUE(WaitUntil([&] { return (player = PlayerOf(saver.Pid())) != 0; }, 10s));
    EXPECT_EQ(TracedSlides(saver).size(), 1u) << "the player came only with its item";
    ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 1", kPlayerStart))
        << testing::PrintToString(TracedSlides(saver)) << saver.Stderr();
    EXPECT_EQ(PlayerOf(saver.Pid()), player);
    const std::vector<pid_t> family = Descendants(saver.Pid());
    ASSERT_TRUE(WaitForTracedSlides(saver, 3, 30s)) << saver.Stderr();
    // The player and the web engine's processes go with the item; the saver goes on.
    EXPECT_TRUE(WaitUntil([&] { return Descendants(saver.Pid()).empty(); }, 15s));
    for (const pid_t pid : family)
        EXPECT_TRUE(WaitUntil([pid] { return Gone(pid); }, 15s))
            << pid << " " << (ReadProc(pid) ? ReadProc(pid)->Name : "");
    // Its window went with it, the saver's stays.
    EXPECT_TRUE(WaitForColour(kBlue, "after the player")) << saver.Stderr();
    EXPECT_TRUE(saver.Running());
}

TEST_F(FlashApp, APlayerThatCrashesIsPassedOverAndOneThatLosesTheSaverEnds) {
    PackageDescription d = Description();
    d.Settings.Seconds = 2;
    d.Items.push_back(Flash(WriteSwf({.Frames = 48}), -2));
    d.Items.push_back(Picture(kBlue));
    d.Items.push_back(Flash(WriteSwf({.Frames = 48}), -2));
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 0", kPlayerStart)) << saver.Stderr();
    const pid_t player = PlayerOf(saver.Pid());
    ASSERT_NE(player, 0);
    ::kill(player, SIGKILL);
    // Duration -2 holds the item until the saver ends, or until its player does.
    ASSERT_TRUE(WaitForTracedSlides(saver, 2, 30s)) << saver.Stderr();
    EXPECT_TRUE(saver.Running());
    const std::string err = saver.Stderr();
    const auto line = err.find("Flash item 0 is passed over");
    EXPECT_NE(line, std::string::npos) << err;
    EXPECT_EQ(err.find("Flash item 0 is passed over", line + 1), std::string::npos) << err;

    // The next Flash item's player, and the web engine's processes, end with the saver even
    // when it is killed.
    ASSERT_TRUE(saver.WaitForLog("Trace FlashShown 2", kPlayerStart)) << saver.Stderr();
    const std::vector<pid_t> family = Descendants(saver.Pid());
    ASSERT_FALSE(family.empty());
    saver.Signal(SIGKILL);
    EXPECT_TRUE(saver.WaitForExit(10s).has_value());
    for (const pid_t pid : family) EXPECT_TRUE(WaitUntil([pid] { return Gone(pid); }, 15s)) << pid;
}

}  // namespace
}  // namespace lumivale::test
