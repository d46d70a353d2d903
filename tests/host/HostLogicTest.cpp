// The host's rules without a window: mode letters, monitors, which input ends the saver, the
// order of the finish, and workers outliving nothing they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/CommandLine.h"
#include "host/ExitRules.h"
#include "host/Monitors.h"
#include "host/SaverFinisher.h"
#include "host/WallpaperNotice.h"
#include "host/Workers.h"

namespace lumivale {
namespace {

using namespace std::chrono_literals;

// Only the first argument counts, and of it only the first letter after "/" or "-", raised to
// upper case: "/save" gives "S" and "/c:4567" gives "C". With no argument, or a bare "/", the
// letter is empty. An empty letter and an unassigned one such as "X" both fall back to
// configuration.
TEST(CommandLine, ModeLetterAndMode) {
    const struct {
        std::vector<std::string> args;
        std::string letter;
        TSaverMode mode;
    } cases[] = {
        {{"/s"}, "S", TSaverMode::MainSaver},      {{"-S"}, "S", TSaverMode::MainSaver},
        {{"/p", "123"}, "P", TSaverMode::Preview}, {{"/c:4567"}, "C", TSaverMode::Configuration},
        {{"/a"}, "A", TSaverMode::ChangePassword}, {{}, "", TSaverMode::Configuration},
        {{"/"}, "", TSaverMode::Configuration},    {{"/save"}, "S", TSaverMode::MainSaver},
        {{"/x"}, "X", TSaverMode::Configuration},
    };
    for (const auto& c : cases) {
        // The label tests for an empty list first, because args[0] on an empty vector is undefined
        // behaviour.
        EXPECT_EQ(ModeLetter(c.args), c.letter) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(ModeForLetter(ModeLetter(c.args)), c.mode);
    }
}

// Ids are decimal, or hexadecimal after "0x" in either case, and must fit 32 bits: 4294967296 is
// 2^32, one past the largest. The whole string has to be digits, so a sign, a leading space or a
// trailing letter gives nullopt rather than a partial number.
TEST(CommandLine, WindowIds) {
    EXPECT_EQ(ParseWindowId("123"), 123u);
    EXPECT_EQ(ParseWindowId("0x1a00003"), 0x1a00003u);
    EXPECT_EQ(ParseWindowId("0X1A"), 0x1Au);
    for (const char* bad : {"", "0x", "12a", "-5", " 7", "4294967296", "0x100000000"})
        EXPECT_EQ(ParseWindowId(bad), std::nullopt) << bad;
    // The id may be the argument after the letter or may follow a colon in the same argument; a
    // letter with neither gives nullopt.
    EXPECT_EQ(HostWindowId({"/p", "77"}), 77u);
    EXPECT_EQ(HostWindowId({"/c:4567"}), 4567u);
    EXPECT_EQ(HostWindowId({"/p"}), std::nullopt);
}

TEST(CommandLine, DisplayHackFormsComeBeforeTheModeLetters) {
    using K = THackKind;
    // An unset variable is kept apart from one set to an empty string. The table has a row for
    // each, and both must give None.
    const std::optional<std::string_view> none;
    // An explicit window id on the command line wins over the environment: "123" beats "7".
    // "-root" gives way to it instead, so with "0x2a" it becomes Window 42. A form that is
    // recognised but malformed is Bad and does not fall through to the mode letters.
    const struct {
        std::vector<std::string> args;
        std::optional<std::string_view> env;
        K kind;
        std::uint64_t window;
    } cases[] = {
        {{"-root"}, none, K::Root, 0},
        {{"--root"}, none, K::Root, 0},
        {{"-root"}, "0x2a", K::Window, 42},  // the daemon's window stands for the root
        {{"-window-id", "123"}, "7", K::Window, 123},
        {{"--window-id", "0x1A00003"}, none, K::Window, 0x1A00003},
        {{"--window-id=99"}, none, K::Window, 99},
        {{}, "4711", K::Window, 4711},
        {{}, "", K::None, 0},
        {{}, none, K::None, 0},
        {{"/s"}, "4711", K::None, 0},  // a mode letter is not overridden by the environment
        {{"-r"}, none, K::None, 0},
        {{"-window-id"}, none, K::Bad, 0},
        {{"-window-id", "abc"}, none, K::Bad, 0},
        {{"-window-id", "4294967296"}, none, K::Bad, 0},
        {{"-root", "-x"}, none, K::Bad, 0},
        {{}, "window", K::Bad, 0},
    };
    for (const auto& c : cases) {
        const THackRequest r = ReadHackRequest(c.args, c.env);
        const std::string what = (c.args.empty() ? std::string("()") : c.args[0]) + " " +
                                 std::string(c.env.value_or("-"));
        EXPECT_EQ(r.Kind, c.kind) << what;
        EXPECT_EQ(r.Window, c.window) << what;
        // Problem has text exactly when the kind is Bad, so either one can be tested for failure.
        EXPECT_EQ(r.Problem.empty(), c.kind != K::Bad) << what;
    }
    // "-root" read as a mode letter would be "R", configuration: never reached.
    EXPECT_EQ(ModeLetter({"-root"}), "R");
}

// Only the end of the last path component decides, whatever its case. "/opt/x.exe/saver" has the
// suffix on a directory and "Show.exe.bak" has it in the middle, so neither counts, while ".exe"
// with nothing before it does.
TEST(CommandLine, PresentationByTheNameAsStarted) {
    for (const char* yes : {"Show.exe", "/opt/x/Show.EXE", "./a.ExE", ".exe"})
        EXPECT_TRUE(IsPresentationName(yes)) << yes;
    for (const char* no : {"Show", "/opt/x.exe/saver", "Show.exe.bak", "exe", "Showexe"})
        EXPECT_FALSE(IsPresentationName(no)) << no;
}

TEST(Monitors, MainMonitorContainsOrIsNearestToTheOrigin) {
    // The first rectangle covers x from -1280 to -1, so it stops just short of the origin and the
    // second one is chosen.
    EXPECT_EQ(MainMonitor({QRect(-1280, 0, 1280, 1024), QRect(0, 0, 1920, 1080)}), 1);
    // Neither rectangle holds the origin here. The first starts 1920 px to the right, while the
    // second ends about 100 px above, so the second is nearer.
    EXPECT_EQ(MainMonitor({QRect(1920, 0, 800, 600), QRect(-1280, -200, 1280, 100)}), 1);
    EXPECT_EQ(MainMonitor({QRect(100, 100, 10, 10), QRect(50, 50, 10, 10)}), 1);
    // With no monitors the result is still 0, which is not a valid index into that empty list.
    EXPECT_EQ(MainMonitor({}), 0);
}

TEST(Monitors, AWindowSpanningMonitorsGetsOneAreaPerMonitor) {
    const std::vector<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // The root window of both: one area each, in the window's coordinates.
    EXPECT_EQ(WindowAreas(QRect(0, 0, 3200, 1080), two), two);
    // The daemon's window at an offset, covering both.
    EXPECT_EQ(WindowAreas(QRect(-10, 0, 3300, 1100), two),
              (std::vector<QRect>{QRect(10, 0, 1920, 1080), QRect(1930, 0, 1280, 1024)}));
    // A preview inside one monitor, or a window over only one: the whole window.
    EXPECT_EQ(WindowAreas(QRect(100, 100, 320, 200), two),
              (std::vector<QRect>{QRect(0, 0, 320, 200)}));
    // The window ends where the second monitor begins, and merely sharing an edge is not an
    // overlap, so only one area comes back.
    EXPECT_EQ(WindowAreas(QRect(0, 0, 1920, 1080), two),
              (std::vector<QRect>{QRect(0, 0, 1920, 1080)}));
    std::vector<QRect> seven;
    for (int i = 0; i < 7; ++i) seven.emplace_back(i * 100, 0, 100, 100);
    // Seven monitors are overlapped but five areas are returned, the same cap that MonitorsUsed
    // applies.
    EXPECT_EQ(WindowAreas(QRect(0, 0, 700, 100), seven).size(), 5u);
    // The screen listed beside the two monitors it is split into, and a mirror of the first.
    const std::vector<QRect> listed = {QRect(0, 0, 400, 600), QRect(400, 0, 400, 600),
                                       QRect(0, 0, 800, 600), QRect(0, 0, 400, 600)};
    // The 800x600 entry is dropped because the two halves already cover it, and the repeated first
    // half is dropped as a duplicate. Keeping either would put two areas over the same pixels.
    EXPECT_EQ(WindowAreas(QRect(0, 0, 800, 600), listed),
              (std::vector<QRect>{QRect(0, 0, 400, 600), QRect(400, 0, 400, 600)}));
}

TEST(Monitors, UsedMonitorsAndTheirSlots) {
    // The count is held between 1 and 5: seven monitors give 5 and none still gives 1. The flag
    // forces a single monitor however many there are.
    EXPECT_EQ(MonitorsUsed(7, false), 5);
    EXPECT_EQ(MonitorsUsed(3, false), 3);
    EXPECT_EQ(MonitorsUsed(3, true), 1);
    EXPECT_EQ(MonitorsUsed(0, false), 1);
    // Main monitor 2 of 3: slot 0 shows it, slot 2 shows monitor 0.
    EXPECT_EQ(MonitorForSlot(0, 2), 2);
    // Slot 0 and the main monitor's own slot trade places and other slots keep their number, so
    // each monitor is still shown exactly once.
    EXPECT_EQ(MonitorForSlot(1, 2), 1);
    EXPECT_EQ(MonitorForSlot(2, 2), 0);
}

TEST(ExitConditions, PresentationEndsByEscapeOnlyAndNoSaverIsLeftWithoutAnExit) {
    TSaverConfig t;
    t.ExitMouseMove = t.ExitMouseButton = t.ExitKeyboard = true;
    ApplyExitConditionRules(t, true);
    // Comparing the four flags as one vector makes a failure print all of them together.
    EXPECT_EQ(std::vector<bool>({t.ExitMouseMove, t.ExitMouseButton, t.ExitKeyboard, t.ExitESC}),
              std::vector<bool>({false, false, false, true}));
    // Escape is turned on as a fallback when no other way out is set. The next case has mouse
    // movement as its exit, so Escape must stay off there.
    TSaverConfig none;
    ApplyExitConditionRules(none, false);
    EXPECT_TRUE(none.ExitESC);
    TSaverConfig mouse;
    mouse.ExitMouseMove = true;
    ApplyExitConditionRules(mouse, false);
    EXPECT_FALSE(mouse.ExitESC);
}

TInput Move(int x, int y) {
    TInput i;
    i.Kind = TInputKind::MouseMove;
    i.Position = QPoint(x, y);
    return i;
}
// Also builds ActivationLost inputs, for which the key is left at Other.
TInput Key(TInputKind kind, TKey key = TKey::Other) {
    TInput i;
    i.Kind = kind;
    i.Key = key;
    return i;
}
TInput Button(TMouseButton b, bool onToolbar = false) {
    TInput i;
    i.Kind = TInputKind::ButtonDown;
    i.Button = b;
    i.OnToolbar = onToolbar;
    return i;
}

// Each row sets the four exit flags and one input, with the pointer starting at (100, 100).
// Movement is judged per axis: (105, 95) is 5 px off on both axes and does not exit, though the
// straight distance is about 7, while 6 px on one axis does. Lost activation follows the mouse
// button flag, not the keyboard one.
TEST(ExitDecision, WhichInputEndsTheSaver) {
    const struct {
        const char* what;
        int move, button, keyboard, esc;
        TInput input;
        bool exit;
    } cases[] = {
        {"5 px", 1, 0, 0, 0, Move(105, 95), false},
        {"6 px across", 1, 0, 0, 0, Move(106, 100), true},
        {"6 px down", 1, 0, 0, 0, Move(100, 94), true},
        {"move, exit off", 0, 1, 1, 1, Move(300, 300), false},
        {"key down", 0, 0, 1, 0, Key(TInputKind::KeyDown), true},
        {"key up", 0, 0, 1, 0, Key(TInputKind::KeyUp), true},
        {"key, keyboard off", 1, 1, 0, 0, Key(TInputKind::KeyDown), false},
        {"escape only: a", 0, 0, 0, 1, Key(TInputKind::KeyDown), false},
        {"escape only: escape", 0, 0, 0, 1, Key(TInputKind::KeyDown, TKey::Escape), true},
        {"escape only: escape up", 0, 0, 0, 1, Key(TInputKind::KeyUp, TKey::Escape), false},
        {"right click", 0, 1, 0, 0, Button(TMouseButton::Right), true},
        {"other button", 0, 1, 0, 0, Button(TMouseButton::Other), false},
        {"click, button off", 1, 0, 1, 1, Button(TMouseButton::Left), false},
        {"lost activation", 0, 1, 0, 0, Key(TInputKind::ActivationLost), true},
        {"lost activation, button off", 1, 0, 1, 1, Key(TInputKind::ActivationLost), false},
        {"F1, keyboard off", 0, 1, 0, 1, Key(TInputKind::KeyDown, TKey::F1), false},
    };
    for (const auto& c : cases) {
        // Config and state are new for each row, and ApplyExitConditionRules is deliberately not
        // run: it could change the flags and the row would no longer test what it lists.
        TSaverConfig t;
        t.ExitMouseMove = c.move;
        t.ExitMouseButton = c.button;
        t.ExitKeyboard = c.keyboard;
        t.ExitESC = c.esc;
        TExitState state;
        state.StartPoint = QPoint(100, 100);
        EXPECT_EQ(DecideExit(c.input, t, state).Exit, c.exit) << c.what;
    }
}

TEST(ExitDecision, CursorF1WallpaperAndSuspension) {
    TSaverConfig t;
    t.ExitKeyboard = 1;
    t.WallpaperKey = 1;
    TExitState state;
    state.StartPoint = QPoint(100, 100);
    state.HasF1Url = true;
    // The cursor is asked for although exit by mouse movement is not set here. A shift of 10 px is
    // enough, one of 5 px is not.
    EXPECT_TRUE(DecideExit(Move(90, 100), t, state).ShowCursor);
    EXPECT_FALSE(DecideExit(Move(95, 100), t, state).ShowCursor);
    EXPECT_TRUE(DecideExit(Key(TInputKind::KeyDown, TKey::F1), t, state).UseF1Url);
    // F1 asks for the address only while there is one to open.
    state.HasF1Url = false;
    EXPECT_FALSE(DecideExit(Key(TInputKind::KeyDown, TKey::F1), t, state).UseF1Url);
    // F2 sets the wallpaper instead of ending on its key down, but its key up still ends.
    const auto f2 = DecideExit(Key(TInputKind::KeyDown, TKey::F2), t, state);
    EXPECT_TRUE(f2.SetWallpaper);
    EXPECT_FALSE(f2.Exit);
    EXPECT_TRUE(DecideExit(Key(TInputKind::KeyUp, TKey::F2), t, state).Exit);
    // Suspension comes before the exit flags: ExitKeyboard is still on, yet the key is reported as
    // ignored.
    state.Suspended = true;
    const auto suspended = DecideExit(Key(TInputKind::KeyDown), t, state);
    EXPECT_TRUE(suspended.Ignored);
    EXPECT_FALSE(suspended.Exit);
}

TEST(ExitDecision, PresentationMovesTheStartPointAndClicksAdvance) {
    TSaverConfig t;
    ApplyExitConditionRules(t, true);
    TExitState state;
    state.PresentationMode = true;
    state.StartPoint = QPoint(100, 100);
    const auto moved = DecideExit(Move(120, 100), t, state);
    EXPECT_FALSE(moved.Exit);
    EXPECT_TRUE(moved.ShowCursor && moved.ShowToolbar);
    // The decision carries the pointer's position as the new start point, so later movement can be
    // measured from there instead of from (100, 100).
    EXPECT_EQ(moved.NewStartPoint, QPoint(120, 100));
    EXPECT_TRUE(DecideExit(Button(TMouseButton::Left), t, state).NextItem);
    // A click on the toolbar belongs to the toolbar, so it must not advance the show as well.
    EXPECT_FALSE(DecideExit(Button(TMouseButton::Left, true), t, state).NextItem);
    EXPECT_FALSE(DecideExit(Button(TMouseButton::Left), t, state).Exit);
}

// A finisher whose hooks write what happens into a log.
class Finish : public ::testing::Test {
  protected:
    Finish() {
        TFinishHooks h;
        h.VerifyPassword = [this] {
            log_.push_back("password");
            return passwordOk_;
        };
        h.Suspend = [this] { log_.push_back("suspend"); };
        h.Resume = [this] { log_.push_back("resume"); };
        h.StopMedia = [this] { log_.push_back("stop media"); };
        // Not logged, because the finisher polls it while waiting and the log would depend on the
        // number of polls.
        h.TransitionRunning = [this] { return transitionFrames_ > 0; };
        h.SkipFinalFrame = [this] { log_.push_back("skip final frame"); };
        h.ConnectTransitionEnd = [this](bool on) { log_.push_back(on ? "attach" : "detach"); };
        // Takes no real time: each call uses up one transition frame, so the tests measure the
        // finisher's wait in calls.
        h.Sleep = [this](int) {
            if (transitionFrames_ > 0) --transitionFrames_;
        };
        h.CloseWindow = [this] { log_.push_back("close"); };
        h.DisplayExitBanner = [this] { log_.push_back("banner"); };
        finisher_.emplace(std::move(h), stop_);
    }
    std::vector<std::string> log_;
    bool passwordOk_ = true;
    int transitionFrames_ = 0;  // sleeps until the transition ends
    std::atomic<bool> stop_{false};
    // Optional because the hooks must be filled in before it can be built. Declared last so that
    // it is destroyed first, while the log and the stop flag its hooks and reference use still
    // exist.
    std::optional<TSaverFinisher> finisher_;
};

TEST_F(Finish, NoExitDoesNothingARefusedPasswordKeepsTheSaver) {
    finisher_->FinishScreenSaver(false);
    EXPECT_TRUE(log_.empty());
    passwordOk_ = false;
    finisher_->FinishScreenSaver(true);
    // Resume follows the password check even when it is refused; otherwise the saver would stay
    // suspended. The stop flag is untouched, so the work it governs goes on.
    EXPECT_EQ(log_, std::vector<std::string>({"suspend", "password", "resume"}));
    EXPECT_FALSE(stop_);
}

TEST_F(Finish, WithoutATransitionTheWindowClosesAtOnce) {
    finisher_->FinishScreenSaver(true);
    EXPECT_EQ(log_,
              std::vector<std::string>({"suspend", "password", "resume", "stop media", "close"}));
    EXPECT_TRUE(stop_);
}

TEST_F(Finish, ATransitionEndingWithinTheWaitClosesTheWindow) {
    // Twenty frames are the most the wait can absorb: the twentieth sleep brings the count to 0
    // and the window closes directly. "attach" would mean that closing had been left to the
    // transition's end.
    transitionFrames_ = 20;
    finisher_->FinishScreenSaver(true);
    EXPECT_EQ(log_.back(), "close");
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "attach"), 0);
}

TEST_F(Finish, ALateTransitionClosesLaterWithoutASecondPasswordOrBanner) {
    // One frame more than the wait covers: after 20 sleeps one is still left, so the finisher
    // attaches to the transition's end and returns without closing.
    transitionFrames_ = 21;
    finisher_->FinishScreenSaver(true);
    EXPECT_EQ(log_, std::vector<std::string>({"suspend", "password", "resume", "stop media",
                                              "skip final frame", "detach", "attach"}));
    log_.clear();
    transitionFrames_ = 0;
    finisher_->TransitionEndedWhileFinishing();  // RestartTimer
    EXPECT_EQ(log_, std::vector<std::string>({"stop media", "close", "banner"}));
    log_.clear();
    finisher_->DisplayExitBannerOnce();  // the close asks too
    finisher_->FinishScreenSaver(true);  // a key up after the close
    // Only these two entries are counted, since the calls above may log other steps.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "banner"), 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "password"), 0);
}

TEST_F(Finish, ARequestArrivingWhileTheWaitServesEventsJoinsIt) {
    // The wait serves events (the transition's frames need the GUI thread); a key pressed
    // meanwhile must not start a second, nested wait.
    transitionFrames_ = 5;
    int nested = 0;
    TFinishHooks h;
    h.VerifyPassword = [] { return true; };
    h.Suspend = h.Resume = h.StopMedia = h.SkipFinalFrame = [] {};
    h.TransitionRunning = [this] { return transitionFrames_ > 0; };
    h.ConnectTransitionEnd = [this](bool on) { log_.push_back(on ? "attach" : "detach"); };
    h.CloseWindow = [this] { log_.push_back("close"); };
    // Declared before the Sleep hook, which captures it by reference, and built only after all
    // hooks are set, since they are moved into it.
    std::optional<TSaverFinisher> finisher;
    h.Sleep = [&](int) {
        // Only the first sleep sends the second request, standing in for a key event served during
        // the wait.
        if (nested++ == 0) finisher->FinishScreenSaver(true);
        if (transitionFrames_ > 0) --transitionFrames_;
    };
    finisher.emplace(std::move(h), stop_);
    finisher->FinishScreenSaver(true);
    // One "detach" and one "close" show that the inner request returned without running its own
    // finish; a nested one would have logged a second pair.
    EXPECT_EQ(log_, std::vector<std::string>({"detach", "close"}));
}

TEST(Workers, StopAndJoinWaitsForEveryWorkerToLetGoOfItsData) {
    // Held by pointer so the test can free it at a chosen moment, as an owner shutting down would.
    auto data = std::make_unique<std::vector<std::atomic<int>>>(3);
    std::atomic<int> running{0};
    {
        // The workers capture the data and the counter by reference, so the set lives in an inner
        // scope that ends before either of them. The index i is captured by value, because the
        // loop variable changes and is gone while they run.
        TWorkerSet workers;
        for (int i = 0; i < 3; ++i)
            workers.Add(std::make_unique<TThreadWorker>([&, i](std::stop_token stop) {
                ++running;
                while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
                // Still using the data well after the stop request.
                std::this_thread::sleep_for(std::chrono::milliseconds(30 * (i + 1)));
                (*data)[i] = 1;
                // The last thing a worker does, after its write, so a count of 0 means that none
                // will touch the data again.
                --running;
            }));
        while (running < 3) std::this_thread::sleep_for(1ms);
        // Called only once all three are running, or a count of 0 could merely mean they had not
        // started. The workers linger 30, 60 and 90 ms after the request, so returning early from
        // any join would leave the count above 0.
        workers.StopAndJoin();
        EXPECT_EQ(running, 0);
        EXPECT_TRUE(workers.Empty());
    }
    // A worker still running here would write to freed memory.
    data.reset();
}

// The wallpaper notice shows on the monitor whose picture F2 took, until that monitor's slide
// changes, and never again for that picture.
TEST(WallpaperNotice, OnceOnItsMonitorUntilItsSlideChanges) {
    TWallpaperNotice notice;
    // A new notice shows on no monitor, and 0 is a real monitor index, so "nowhere" has to be
    // distinct from 0.
    EXPECT_FALSE(notice.ShownOn(0));
    notice.Show(1);
    EXPECT_TRUE(notice.ShownOn(1));
    EXPECT_FALSE(notice.ShownOn(0));
    notice.SlideLoaded(0);  // another monitor's change leaves it
    EXPECT_TRUE(notice.ShownOn(1));
    notice.SlideLoaded(1);
    EXPECT_FALSE(notice.ShownOn(1));
    notice.SlideLoaded(1);  // the same picture coming back shows no notice
    EXPECT_FALSE(notice.ShownOn(1));
}

}  // namespace
}  // namespace lumivale
