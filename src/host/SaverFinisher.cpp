#include "host/SaverFinisher.h"

#include <exception>

namespace lumivale {

void TSaverFinisher::FinishScreenSaver(bool exit) {
    if (exit && !exitConfirmed_) {
        hooks_.Suspend();
        if (!hooks_.VerifyPassword()) exit = false;
        hooks_.Resume();
        exitConfirmed_ = exit;
    }
    if (!exit) return;
    try {
        stopRequested_ = true;
        hooks_.StopMedia();
        if (!hooks_.TransitionRunning()) {
            hooks_.CloseWindow();
            return;
        }
        // The wait serves events; a second request arriving meanwhile joins this one.
        if (waiting_) return;
        hooks_.SkipFinalFrame();
        hooks_.ConnectTransitionEnd(false);
        waiting_ = true;
        for (int i = 0; i < kTransitionWaitSteps && hooks_.TransitionRunning(); ++i)
            hooks_.Sleep(kTransitionWaitStepMs);
        waiting_ = false;
        if (!hooks_.TransitionRunning())
            hooks_.CloseWindow();
        else
            hooks_.ConnectTransitionEnd(true);
    } catch (const std::exception&) {
        waiting_ = false;
        // A player or a transition that fails to stop must not keep the saver from closing
        // later; the request is simply over.
    }
}

void TSaverFinisher::TransitionEndedWhileFinishing() {
    FinishScreenSaver(true);
    DisplayExitBannerOnce();
}

void TSaverFinisher::DisplayExitBannerOnce() {
    if (bannerShown_) return;
    bannerShown_ = true;
    if (hooks_.DisplayExitBanner) hooks_.DisplayExitBanner();
}

}  // namespace lumivale
