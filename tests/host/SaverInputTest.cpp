// The running saver under a real X server: which input ends it. xdotool moves the pointer and
// types; the saver's platform log tells what it did. An input that must not end the saver is
// checked once the saver's trace shows it had that input, so the check cannot pass on an input
// that never arrived.
#include <gtest/gtest.h>

#include <map>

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

// How long an input is given to reach the saver or to end it.
constexpr auto kEnds = 10s;

using Command = std::vector<std::string>;  // one xdotool command line

// One scripted case: the saver is started with `Args`, then the `Kept` inputs must not end it;
// once `Arrived` is in its log it had them all, and a probe move (within five pixels of where
// the pointer was, so never an exit) shows that it went on handling input after them. Then
// `Ends` ends it.
struct InputCase {
    const char* Name;
    std::string Program;
    Exits ExitsOn;
    std::vector<std::string> Args;
    std::vector<Command> Kept;
    std::string Arrived;
    std::pair<int, int> Probe;
    Command Ends;
    std::vector<std::string> Logged, NotLogged;  // after the end
    std::map<std::string, std::size_t> Counted;  // lines beginning with these, before the end
};

const InputCase kCases[] = {
    {"MouseMoveOfFivePixelsKeepsItSixEndIt",
     "saver",
     {.MouseMove = true},
     {"/s"},
     {{"mousemove", "205", "195"}},
     "Trace Input MouseMove 205 195",
     {201, 199},
     {"mousemove", "200", "206"},
     {"SetCursorShown 0", "SetScreenSaverRunning 0"},
     {},
     {}},
    {"WithMouseMoveExitOffAMoveOnlyShowsTheCursor",
     "saver",
     {.Keyboard = true},
     {"/s"},
     {{"mousemove", "300", "300"}},
     "SetCursorShown 1",
     {302, 302},
     {"key", "a"},
     {},
     {},
     {}},
    {"WithOnlyEscapeOtherKeysDoNotEndIt",
     "saver",
     {.Escape = true},
     {"/s"},
     {{"key", "a", "Return", "F1"}},
     "Trace Input KeyUp F1",
     {202, 202},
     {"key", "Escape"},
     {},
     {"OpenAddress https://example.org/help"},
     {{"Trace Input KeyDown ", 3}}},
    {"F1WithKeyboardExitEndsItAndOpensTheHelpAddress",
     "saver",
     {.Keyboard = true},
     {"/s"},
     {},
     "",
     {},
     {"key", "F1"},
     {"OpenAddress https://example.org/help"},
     {},
     {}},
    {"MouseButtonExitEndsItOnAClick",
     "saver",
     {.MouseButton = true},
     {"/s"},
     {{"mousemove", "203", "203"}},
     "Trace Input MouseMove 203 203",
     {201, 201},
     {"click", "3"},
     {},
     {},
     {}},
    // The package says any key or move ends it; a presentation ignores that, and hides the
    // cursor until a move.
    {"PresentationEndsOnlyByEscapeAndHidesTheCursorUntilAMove",
     "Show.EXE",
     {.MouseMove = true, .MouseButton = true, .Keyboard = true},
     {},
     {{"key", "a", "space"}, {"click", "3"}, {"mousemove", "400", "400"}},
     "SetCursorShown 1",
     {402, 402},
     {"key", "Escape"},
     {"SetCursorShown 0"},
     {},
     {{"Trace Input KeyDown ", 2}, {"Trace Input ButtonDown Right", 1}}},
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.Name;
}

class SaverInput : public ::testing::TestWithParam<InputCase> {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"1024x768x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }

    void SetUp() override {
        if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
        Tool({"mousemove", "200", "200"});
    }

    void Tool(Command argv) {
        argv.insert(argv.begin(), "xdotool");
        ASSERT_EQ(RunTool(argv, x_->Display()), 0) << argv[1];
    }

    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* SaverInput::x_ = nullptr;

TEST_P(SaverInput, OnlyTheConfiguredInputEndsTheSaver) {
    const InputCase& c = GetParam();
    const auto exe = MakeSaver(dir_, c.Program, SaverDescription(c.ExitsOn));
    SaverProcess saver(dir_, exe, c.Args,
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x_->Display()},
                        {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                        {"XDG_RUNTIME_DIR", dir_.Path().string()}});
    // Painted, mapped and holding the keyboard.
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x_->Display(), "Input Test")) << saver.Stderr();
    EXPECT_FALSE(saver.Logged("SetCursorShown 1")) << "the cursor shows before any input";
    if (!c.Kept.empty()) {
        for (const auto& command : c.Kept) Tool(command);
        ASSERT_TRUE(saver.WaitForLog(c.Arrived, kEnds)) << c.Arrived;
        // The saver traces no input once it is closing: a traced probe after the kept inputs
        // shows it had decided about them all, and did not end.
        const auto [x, y] = c.Probe;
        Tool({"mousemove", std::to_string(x), std::to_string(y)});
        ASSERT_TRUE(saver.WaitForLog(
            "Trace Input MouseMove " + std::to_string(x) + " " + std::to_string(y), kEnds));
        EXPECT_FALSE(saver.Logged("VerifyScreenSaverPassword")) << "an exit was asked for";
        EXPECT_FALSE(saver.Logged("Trace FormClose"));
        EXPECT_TRUE(saver.Running());
        for (const auto& [prefix, count] : c.Counted)
            EXPECT_EQ(saver.CountLogged(prefix), count) << prefix;
    }
    Tool(c.Ends);
    EXPECT_EQ(saver.WaitForExit(kEnds), 0) << saver.Stderr();
    for (const auto& line : c.Logged) EXPECT_TRUE(saver.Logged(line)) << line;
    for (const auto& line : c.NotLogged) EXPECT_FALSE(saver.Logged(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivale::test
