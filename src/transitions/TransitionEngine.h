#pragma once
// Starts transitions and owns their state: one runs at a time, on a thread of its own. The
// software back end shows every frame through the GUI thread and waits until it was shown.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "transitions/FrameTarget.h"
#include "transitions/TransThread.h"

namespace lumivale {

// Hands a task to the GUI thread without waiting (a queued call).
using TPostToGui = std::function<void(std::function<void()> task)>;
using TCompletion = std::function<void()>;

struct TTransitionSetup {
    TPostToGui PostToGui;                        // empty: tasks run on the calling thread
    std::function<void()> StopWaitingAnimation;  // asked at the start of every transition
};

class TTransitionEngine {
  public:
    TTransitionEngine(std::atomic<bool>& stopRequested, TRandom& random,
                      TTransitionSetup setup = {});
    // Ends a running transition at once (no final frame) and waits for its thread.
    ~TTransitionEngine();
    TTransitionEngine(const TTransitionEngine&) = delete;
    TTransitionEngine& operator=(const TTransitionEngine&) = delete;

    // Starts the change from oldImage to newImage with the given effect (0 = none; anything
    // outside 0..138 becomes a random effect) lasting `duration` ms. An empty oldImage (nothing
    // shown yet) is replaced by a picture of newImage's size in `background`. `onDone` runs on
    // the GUI thread after the last frame. False when nothing could be started (the caller then
    // continues as if the transition had ended).
    // The pictures are taken by value: a caller that no longer needs them moves them in, so
    // that starting costs the GUI thread no copies.
    bool StartTransition(std::shared_ptr<TFrameTarget> target, TBitmap32 newImage, int effect,
                         std::int32_t duration, TFrameHook frameHook, TBitmap32 oldImage,
                         TCompletion onDone = {}, TColor32 background = clBlack32);

    bool TransitionRunning() const { return transitionRunning_; }
    std::int32_t TransitionDuration() const { return transitionDuration_; }
    void RequestAbort() { abortTransition_ = true; }
    bool AbortRequested() const { return abortTransition_; }
    void SetSkipFinalFrame() { skipFinalFrame_ = true; }
    bool SkipFinalFrame() const { return skipFinalFrame_; }
    bool StopRequested() const { return stopRequested_; }
    // Replaces (or with an empty function detaches) the running transition's completion.
    void SetCompletion(TCompletion onDone);

    TRandom& Random() { return random_; }
    // The effect the latest transition drew (after replacing a number outside 0..138).
    int LastEffect() const { return lastEffect_; }

    // Runs the task on the GUI thread and waits for it; gives up when the engine closes.
    void RunOnGuiAndWait(const std::function<void()>& task);

  private:
    friend class TTransThread;
    void Run(std::unique_ptr<TTransThread> thread);
    void ReapFinished();

    std::atomic<bool>& stopRequested_;
    TRandom& random_;
    TTransitionSetup setup_;
    std::atomic<bool> transitionRunning_{false};
    std::atomic<bool> abortTransition_{false};
    std::atomic<bool> skipFinalFrame_{false};
    std::atomic<std::int32_t> transitionDuration_{4000};
    std::atomic<bool> closing_{false};
    std::atomic<int> lastEffect_{0};

    std::mutex lock_;
    TCompletion completion_;
    struct Worker {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Finished;
    };
    std::vector<Worker> workers_;
};

}  // namespace lumivale
