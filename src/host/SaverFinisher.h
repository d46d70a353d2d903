#pragma once
// The orderly end of a running saver (FinishScreenSaver): the password check, then the players
// and a running transition are stopped and the window closes. The
// window's parts are reached through hooks, so the order can be checked without a window.
#include <atomic>
#include <functional>

namespace lumivale {

struct TFinishHooks {
    std::function<bool()> VerifyPassword;
    std::function<void()> Suspend;
    std::function<void()> Resume;
    // Animated GIF, video and decoder players, music, enter sound.
    std::function<void()> StopMedia;
    std::function<bool()> TransitionRunning;
    std::function<void()> SkipFinalFrame;
    // false: detach the transition's end notification; true: attach it to RestartTimer.
    std::function<void(bool attached)> ConnectTransitionEnd;
    std::function<void(int ms)> Sleep;
    std::function<void()> CloseWindow;
    std::function<void()> DisplayExitBanner;
};

class TSaverFinisher {
  public:
    // How long the close waits for a running transition: 20 times 10 ms.
    static constexpr int kTransitionWaitSteps = 20;
    static constexpr int kTransitionWaitStepMs = 10;

    TSaverFinisher(TFinishHooks hooks, std::atomic<bool>& stopRequested)
        : hooks_(std::move(hooks)), stopRequested_(stopRequested) {}

    // FinishScreenSaver: does nothing unless exit is true and the password allows it. Once the
    // user has passed the check, later requests of the same finish do not ask again.
    void FinishScreenSaver(bool exit);

    // What RestartTimer does when a transition that outlasted the close wait ends while the
    // saver is finishing: finish again (without a second password check), then the banner.
    void TransitionEndedWhileFinishing();

    // The exit banner is shown at most once, whoever asks (the close or RestartTimer).
    void DisplayExitBannerOnce();

    bool ExitConfirmed() const { return exitConfirmed_; }

  private:
    TFinishHooks hooks_;
    std::atomic<bool>& stopRequested_;
    bool exitConfirmed_ = false;
    bool bannerShown_ = false;
    bool waiting_ = false;  // inside the wait for a running transition
};

}  // namespace lumivale
