// The running saver under a real X server: which input ends it. xdotool moves the pointer and
// types; the saver's platform log tells what it did. An input that must not end the saver is
// checked once the saver's trace shows it had that input, so the check cannot pass on an input
// that never arrived.
#include <gtest/gtest.h>

#include <thread>

#include "host/SaverProcess.h"

namespace lumivale::test {
namespace {

struct Exits {
    bool MouseMove = false, MouseButton = false, Keyboard = false, Escape = false;
};

PackageDescription SaverDescription(Exits exits) {
    PackageDescription d = EmptyDescription("Input Test");
    d.Settings.ExitMouseMove = exits.MouseMove;
    d.Settings.ExitMouseButton = exits.MouseButton;
    d.Settings.ExitKeyboard = exits.Keyboard;
    d.Settings.ExitESC = exits.Escape;
    d.Settings.AllowPresentationMode = 1;
    d.Strings.S[10] = "https://example.org/help";  // F1Url
    return d;
}

// How long an input is given to reach the saver or to end it, and how long a saver that must
// keep running is watched after it had an input.
constexpr auto kEnds = 10s;
constexpr auto kKeepsRunning = 400ms;

class SaverInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"1024x768x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }

    void SetUp() override {
        if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
        Tool({"xdotool", "mousemove", "200", "200"});
    }

    void Tool(const std::vector<std::string>& argv) {
        ASSERT_EQ(RunTool(argv, x_->Display()), 0) << argv[1];
    }

    // Starts the saver and waits until its window is painted, mapped and has the keyboard.
    std::unique_ptr<SaverProcess> Start(const std::string& name, Exits exits,
                                        std::vector<std::string> args = {"/s"}) {
        const auto exe = MakeSaver(dir_, name, SaverDescription(exits));
        auto saver = std::make_unique<SaverProcess>(
            dir_, exe, args,
            std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                               {"DISPLAY", x_->Display()},
                                               {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                               {"XDG_RUNTIME_DIR", dir_.Path().string()}});
        EXPECT_TRUE(saver->WaitForLog("Trace FirstPaint")) << saver->Stderr();
        EXPECT_TRUE(FocusWindow(x_->Display(), "Input Test")) << saver->Stderr();
        return saver;
    }

    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* SaverInput::x_ = nullptr;

TEST_F(SaverInput, MouseMoveOfFivePixelsKeepsItSixEndIt) {
    auto saver = Start("saver", {.MouseMove = true});
    EXPECT_TRUE(saver->Logged("SetCursorShown 0"));
    Tool({"xdotool", "mousemove", "205", "195"});
    ASSERT_TRUE(saver->WaitForLog("Trace Input MouseMove 205 195", kEnds));
    std::this_thread::sleep_for(kKeepsRunning);
    EXPECT_TRUE(saver->Running());
    Tool({"xdotool", "mousemove", "200", "206"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
    EXPECT_TRUE(saver->Logged("SetScreenSaverRunning 0"));
}

TEST_F(SaverInput, WithMouseMoveExitOffAMoveOnlyShowsTheCursor) {
    auto saver = Start("saver", {.Keyboard = true});
    Tool({"xdotool", "mousemove", "300", "300"});
    ASSERT_TRUE(saver->WaitForLog("SetCursorShown 1", kEnds));
    std::this_thread::sleep_for(kKeepsRunning);
    EXPECT_TRUE(saver->Running());
    Tool({"xdotool", "key", "a"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
}

TEST_F(SaverInput, WithOnlyEscapeOtherKeysDoNotEndIt) {
    auto saver = Start("saver", {.Escape = true});
    Tool({"xdotool", "key", "a", "Return", "F1"});
    ASSERT_TRUE(saver->WaitForLog("Trace Input KeyUp F1", kEnds));
    EXPECT_EQ(saver->CountLogged("Trace Input KeyDown "), 3u);
    std::this_thread::sleep_for(kKeepsRunning);
    EXPECT_TRUE(saver->Running());
    Tool({"xdotool", "key", "Escape"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
    EXPECT_FALSE(saver->Logged("OpenAddress https://example.org/help"));
}

TEST_F(SaverInput, F1WithKeyboardExitEndsItAndOpensTheHelpAddress) {
    auto saver = Start("saver", {.Keyboard = true});
    Tool({"xdotool", "key", "F1"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
    EXPECT_TRUE(saver->Logged("OpenAddress https://example.org/help"));
}

TEST_F(SaverInput, MouseButtonExitEndsItOnAClick) {
    auto saver = Start("saver", {.MouseButton = true});
    Tool({"xdotool", "mousemove", "203", "203"});
    ASSERT_TRUE(saver->WaitForLog("Trace Input MouseMove 203 203", kEnds));
    std::this_thread::sleep_for(kKeepsRunning);
    EXPECT_TRUE(saver->Running());
    Tool({"xdotool", "click", "3"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
}

TEST_F(SaverInput, PresentationEndsOnlyByEscapeAndHidesTheCursorUntilAMove) {
    // The package says any key or move ends it; a presentation ignores that.
    auto saver = Start("Show.EXE", {.MouseMove = true, .MouseButton = true, .Keyboard = true}, {});
    EXPECT_TRUE(saver->Logged("SetCursorShown 0"));
    EXPECT_FALSE(saver->Logged("SetCursorShown 1"));
    Tool({"xdotool", "key", "a", "space"});
    Tool({"xdotool", "click", "3"});
    Tool({"xdotool", "mousemove", "400", "400"});
    ASSERT_TRUE(saver->WaitForLog("SetCursorShown 1", kEnds));
    // The keys and the click came before the move, and the saver had them all.
    EXPECT_EQ(saver->CountLogged("Trace Input KeyDown "), 2u);
    EXPECT_TRUE(saver->Logged("Trace Input ButtonDown Right"));
    std::this_thread::sleep_for(kKeepsRunning);
    EXPECT_TRUE(saver->Running());
    Tool({"xdotool", "key", "Escape"});
    EXPECT_EQ(saver->WaitForExit(kEnds), 0);
}

}  // namespace
}  // namespace lumivale::test
