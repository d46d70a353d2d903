// How the saver ends: the finisher's hooks into the show, the window's close and the one order
// in which the show is taken down.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "host/SaverMain.h"
#include "package/Cp1252.h"

namespace lumivale {

TFinishHooks TSSWindow::FinishHooks() {
    return {
        .VerifyPassword =
            [this] { return screenSaver_ == nullptr || screenSaver_->VerifyPassword(); },
        .Suspend = [this] { Suspend(); },
        .Resume = [this] { Resume(); },
        .StopMedia =
            [this] {
                if (!stage_) return;
                if (TSaverMusic* music = stage_->Music()) music->StopAll();
                stage_->Slideshow().Media().StopAll();
            },
        .TransitionRunning =
            [this] { return stage_ && stage_->Slideshow().Engine().TransitionRunning(); },
        .SkipFinalFrame =
            [this] {
                if (stage_) stage_->Slideshow().Engine().SetSkipFinalFrame();
            },
        .ConnectTransitionEnd =
            [this](bool attached) {
                if (!stage_) return;
                TSlideshow& show = stage_->Slideshow();
                show.Engine().SetCompletion(
                    attached ? TCompletion([&show] { show.TransitionEnded(); }) : TCompletion());
            },
        // Transitions draw their frames on this thread: the wait keeps serving events, or
        // the transition could never end within it.
        .Sleep =
            [](int ms) {
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < ms) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents,
                                                    int(ms - waited.elapsed()));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
        .CloseWindow = [this] { close(); },
        .DisplayExitBanner =
            [this] {
                platform_.Trace("DisplayExitBanner");
                DisplayExitBanner();
            },
    };
}

void TSSWindow::FinishScreenSaver(bool exit) {
    finisher_.FinishScreenSaver(exit);
}

void TSSWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) FormClose();
    event->accept();
}

void TSSWindow::FormClose() {
    closed_ = true;
    platform_.Trace("FormClose");
    configPanel_->StopPreview();
    // Media update and RSS reader, then the image loader: told to stop first.
    workers_.RequestStop();
    flags_.StopRequested = true;
    hide();
    SetCursorVisible(true);
    screenSaver_.reset();
    // A show in a window is the maker's preview: no exit address, no exit banner.
    if (!flags_.PreviewMode && !options_.Window) {
        // Only where a user's input ended the show: never after a signal or in a display hack,
        // where a browser would open behind the desktop's lock.
        if (flags_.SaverActive && endedByInput_ && !closedBySignal_ && !options_.Hack &&
            !exitUrl_.empty())
            platform_.OpenAddress(Cp1252ToUtf8(exitUrl_));
        if (!flags_.SaverActive) SaveSettings();
    }
    ReleaseShow();
    if (flags_.SaverActive) {
        if (!flags_.PreviewMode && !options_.Window && package_ &&
            package_->Trailer.ExitBannerStoredSize > 0)
            finisher_.DisplayExitBannerOnce();
    }
    QCoreApplication::exit(terminate_.value_or(0));
}

void TSSWindow::FormDestroy() {
    if (hook_) QCoreApplication::instance()->removeEventFilter(hook_.get());
    ReleaseShow();
    screenSaver_.reset();
}

void TSSWindow::ReleaseShow() {
    // Nothing a worker may still use is freed before it has ended; the stage goes before the
    // windows its frames go to.
    workers_.StopAndJoin();
    stage_.reset();
    extraWindows_.clear();
}

}  // namespace lumivale
