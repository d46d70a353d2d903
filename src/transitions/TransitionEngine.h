#pragma once
// Starts transitions and owns their time: one runs at a time, on the GUI thread, one frame per
// tick of the frame clock. The engine decides when a frame is due, ends an effect on a stop or
// an abort, draws the final frame, shows every frame and runs the completion.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "transitions/TransThread.h"

namespace lumivale {

// Shows a frame the engine drew (the frame stays valid until the engine's next call).
using TFramePresenter = std::function<void(const TBitmap32& frame)>;
using TCompletion = std::function<void()>;

class TTransitionEngine {
  public:
    // A frame is drawn when at least this has passed since the last one: at most one frame a
    // tick of the frame clock, which ticks once a refresh (16.7 ms at 60 Hz). Half a refresh:
    // a tick that came late (a busy machine) does not cost the next tick its frame.
    static constexpr std::uint32_t kFramePaceMs = 8;

    TTransitionEngine(std::atomic<bool>& stopRequested, TRandom& random);
    // A running transition is dropped (no final frame, no completion).
    ~TTransitionEngine();
    TTransitionEngine(const TTransitionEngine&) = delete;
    TTransitionEngine& operator=(const TTransitionEngine&) = delete;

    // Starts the change from oldImage to newImage with the given effect (0 = none; anything
    // outside 0..138 becomes a random effect) lasting `duration` ms, and draws its first frame.
    // An empty oldImage (nothing shown yet) is replaced by a picture of newImage's size in
    // `background`. `onDone` runs after the final frame, from Advance. False when nothing could
    // be started (the caller then continues as if the transition had ended).
    bool StartTransition(TFramePresenter present, TBitmap32 newImage, int effect,
                         std::int32_t duration, TBitmap32 oldImage, TCompletion onDone = {},
                         TColor32 background = clBlack32);

    // Draws and shows the next frame when one is due at `now`; after the effect's last frame
    // (or on a stop or an abort) the final frame, then the completion. True while a transition
    // still wants frames.
    bool Advance(std::uint32_t now);
    bool Active() const { return transition_ != nullptr; }
    // The running transition's frame buffer; nullptr when none runs. When the caller composes
    // the frames (SetComposedByCaller) its pixels may lag behind the frame last drawn: it is
    // the frame's identity, and CurrentFrame or ComposeFrame give its pixels.
    const TBitmap32* Frame() const;
    // The frame as last drawn, its pixels up to date; nullptr when none runs.
    const TBitmap32* CurrentFrame();
    // The caller shows frames by composing them (ComposeFrame) straight where they are shown:
    // the last pass of a frame is then written there only. Otherwise every frame is complete
    // in Frame() when it is presented.
    void SetComposedByCaller(bool composed) { composedByCaller_ = composed; }
    // Composes the frame last drawn within `rect` into dest, a bitmap of the frame's size; in
    // bands when `bands` is given. `holdsFrameBefore`: dest holds the frame shown before this
    // one, every pixel as composed (nothing drawn over it), so only what changed need be written.
    void ComposeFrame(TBitmap32& dest, const TRect& rect, TBandWorkers* bands = nullptr,
                      bool holdsFrameBefore = false);
    // The part of the frame last drawn that differs from the frame drawn before it.
    TRect FrameDamage() const;
    // The size of the running transition's frames ({0, 0} when none runs).
    TPoint FrameSize() const;

    bool TransitionRunning() const { return transitionRunning_; }
    std::int32_t TransitionDuration() const { return transitionDuration_; }
    void RequestAbort() { abortTransition_ = true; }
    bool AbortRequested() const { return abortTransition_; }
    void SetSkipFinalFrame() { skipFinalFrame_ = true; }
    bool SkipFinalFrame() const { return skipFinalFrame_; }
    bool StopRequested() const { return stopRequested_; }
    // Replaces (or with an empty function detaches) the running transition's completion.
    void SetCompletion(TCompletion onDone) { completion_ = std::move(onDone); }

    TRandom& Random() { return random_; }
    // The effect the latest transition drew (after replacing a number outside 0..138).
    int LastEffect() const { return lastEffect_; }
    // Frames shown since the engine was made (the final frames included).
    std::uint64_t FramesShown() const { return framesShown_; }
    // The transition's time, which its effect reads: the clock reading of the frame being
    // drawn (the one given to Advance, or read when the transition started).
    std::uint32_t Now() const { return frameNow_; }

  private:
    // Draws a frame of the effect (or the final frame) for the clock reading `now`.
    void DrawFrame(bool final, std::uint32_t now);
    void Finish();

    std::atomic<bool>& stopRequested_;
    TRandom& random_;
    std::atomic<bool> transitionRunning_{false};
    std::atomic<bool> abortTransition_{false};
    std::atomic<bool> skipFinalFrame_{false};
    std::atomic<std::int32_t> transitionDuration_{4000};
    std::atomic<int> lastEffect_{0};

    std::unique_ptr<TTransThread> transition_;
    TFramePresenter present_;
    TCompletion completion_;
    bool effectOver_ = false;
    bool composedByCaller_ = false;
    std::uint32_t lastFrameAt_ = 0;
    std::uint32_t frameNow_ = 0;
    std::uint64_t framesShown_ = 0;
};

}  // namespace lumivale
