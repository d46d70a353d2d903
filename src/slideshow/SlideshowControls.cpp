// Holding and moving the slideshow: the password check's hold, and the presentation toolbar's
// play, pause, next and back.
#include "platform/Clock.h"
#include "slideshow/Slideshow.h"

namespace lumivale {

void TSlideshow::SuspendTimer() {
    if (suspended_) return;
    if (timer_.isActive()) resumeInterval_ = interval_;
    timer_.stop();
    suspended_ = true;
}

void TSlideshow::ResumeTimer() {
    if (!suspended_) return;
    suspended_ = false;
    if (const std::optional<std::int32_t> interval = std::exchange(resumeInterval_, std::nullopt))
        StartSlideTimer(*interval);
}

void TSlideshow::Play() {
    playing_ = true;
    if (!engine_->TransitionRunning()) StartSlideTimer(1);
}

void TSlideshow::Pause() {
    playing_ = false;
    timer_.stop();
    resumeInterval_.reset();
    // A change the timer asked for before the pause is dropped with the timer.
    if (phase_ == TShowPhase::TransitionChangeDue) phase_ = TShowPhase::Transition;
    if (phase_ == TShowPhase::WaitingForSlide) phase_ = TShowPhase::Standing;
    engine_->RequestAbort();
}

void TSlideshow::EndTransitionNow() {
    if (!engine_->Active()) return;
    engine_->RequestAbort();
    engine_->Advance(NowMs());  // the final frame, then the completion
}

void TSlideshow::Next() {
    StopGif();
    EndTransitionNow();
    StartSlideTimer(1);
}

void TSlideshow::Back() {
    EndTransitionNow();
    scheduler_.ItemCounter = scheduler_.PreviousCounter;
    scheduler_.BackRequested = true;
    ChooseNext();
    RequestNextSlide();
    StartSlideTimer(1);
}

}  // namespace lumivale
