#include "transitions/TransitionEngine.h"

#include <iostream>

#include "platform/Clock.h"

namespace lumivale {
namespace {

// The distance between two readings of the wrapping clock, whichever comes first.
std::uint32_t ClockDistance(std::uint32_t a, std::uint32_t b) {
    const auto forward = static_cast<std::uint32_t>(b - a);
    const auto backward = static_cast<std::uint32_t>(a - b);
    return forward < backward ? forward : backward;
}

}  // namespace

TTransitionEngine::TTransitionEngine(std::atomic<bool>& stopRequested, TRandom& random)
    : stopRequested_(stopRequested), random_(random) {}

TTransitionEngine::~TTransitionEngine() = default;

const TBitmap32* TTransitionEngine::Frame() const {
    return transition_ ? &transition_->FrameImage : nullptr;
}

const TBitmap32* TTransitionEngine::CurrentFrame() {
    if (!transition_) return nullptr;
    transition_->Materialize();
    return &transition_->FrameImage;
}

void TTransitionEngine::ComposeFrame(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                                     bool holdsFrameBefore) {
    if (transition_) transition_->ComposeInto(dest, rect, bands, holdsFrameBefore);
}

TRect TTransitionEngine::FrameDamage() const {
    return transition_ ? transition_->Damage() : TRect{};
}

TPoint TTransitionEngine::FrameSize() const {
    if (!transition_) return {};
    return {transition_->FrameImage.Width(), transition_->FrameImage.Height()};
}

bool TTransitionEngine::StartTransition(TFramePresenter present, TBitmap32 newImage, int effect,
                                        std::int32_t duration, TBitmap32 oldImage,
                                        TCompletion onDone, TColor32 background) {
    const std::uint32_t now = NowMs();
    // The generator is the show's, shared with the slideshow. Seeded from the clock here, each
    // transition's draws (the effect for a number out of range, the order of pieces, random
    // shapes) depend on when it starts and not on how many numbers the slideshow drew before
    // it; on a renderer's virtual clock they stay the same for one seed.
    random_.Seed(now);
    frameNow_ = now;
    stopRequested_ = false;
    abortTransition_ = false;
    transitionRunning_ = true;
    transitionDuration_ = duration;
    try {
        if (oldImage.Empty()) {
            // Nothing was shown yet: the change starts from the background.
            oldImage.SetSize(newImage.Width(), newImage.Height());
            oldImage.Clear(background);
        }
        transition_ =
            std::make_unique<TTransThread>(*this, effect, std::move(oldImage), std::move(newImage));
        present_ = std::move(present);
        completion_ = std::move(onDone);
        effectOver_ = false;
        transition_->Prepare();
        lastEffect_ = transition_->EffectIndex;
        DrawFrame(false, now);
        // With no effect the one frame is all: the change counts as over at once, and the
        // final frame follows at the next call without waiting.
        if (transition_->EffectIndex == 0) {
            transitionRunning_ = false;
            effectOver_ = true;
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << "The transition " << effect << " could not start: " << e.what() << std::endl;
        transition_.reset();
        transitionRunning_ = false;
        return false;
    }
}

void TTransitionEngine::DrawFrame(bool final, std::uint32_t now) {
    frameNow_ = now;
    if (final) {
        transition_->DrawFinalFrame();
    } else {
        try {
            effectOver_ = !transition_->DrawNextFrame();
        } catch (const std::exception& e) {
            // A failing family ends its effect; the final frame still shows the incoming picture.
            std::cerr << "The transition " << transition_->EffectIndex << " failed: " << e.what()
                      << std::endl;
            effectOver_ = true;
        }
        if (effectOver_) return;  // nothing new was drawn
    }
    lastFrameAt_ = now;
    ++framesShown_;
    if (!composedByCaller_) transition_->Materialize();
    if (present_) present_(transition_->FrameImage);
}

bool TTransitionEngine::Advance(std::uint32_t now) {
    if (!transition_) return false;
    if (!effectOver_) {
        if (stopRequested_ || abortTransition_) {
            effectOver_ = true;
        } else {
            if (ClockDistance(lastFrameAt_, now) < kFramePaceMs) return true;
            DrawFrame(false, now);
            if (!effectOver_) return true;
        }
    }
    Finish();
    return false;
}

void TTransitionEngine::Finish() {
    try {
        if (!skipFinalFrame_) DrawFrame(true, NowMs());
    } catch (const std::exception& e) {
        std::cerr << "The final frame of transition " << transition_->EffectIndex
                  << " failed: " << e.what() << std::endl;
    }
    // The pictures are freed before the completion runs.
    transition_.reset();
    present_ = {};
    transitionRunning_ = false;
    TCompletion done = std::move(completion_);
    completion_ = {};
    if (done) done();
}

}  // namespace lumivale
