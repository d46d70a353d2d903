#pragma once
// The waiting animation: from the moment the slide timer fires until the transition to the next
// slide starts, a thread keeps the overlays moving over the frozen current slide on a monitor
// whose render context is Ready. It holds the waiting-animation lock for its whole life, so it
// never runs while the preloader prepares a slide. Without a Ready context it only waits.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/RenderContexts.h"
#include "transitions/TransThread.h"

namespace lumivale {

class TWaitingAnimationThread {
  public:
    // The hook gets a bitmap of the clean frame's size at each frame; it is made on the
    // thread when the first frame is drawn, so that starting costs the GUI thread nothing.
    TWaitingAnimationThread(TGraphicsUnit& unit, std::mutex& waitingAnimationLock,
                            std::int32_t slot, TPoint frameSize, TFrameHook frameHook);
    // Asks the loop to end and waits for it.
    ~TWaitingAnimationThread();
    TWaitingAnimationThread(const TWaitingAnimationThread&) = delete;
    TWaitingAnimationThread& operator=(const TWaitingAnimationThread&) = delete;

    void Terminate() { terminated_ = true; }
    bool Finished() const { return finished_; }
    // Rounds of the loop taken with the lock held, and frames drawn (tests and traces).
    std::int64_t Rounds() const { return rounds_; }
    std::int64_t FramesDrawn() const { return frames_; }

  private:
    void Body();

    TGraphicsUnit& unit_;
    std::mutex& waitingAnimationLock_;
    std::int32_t slot_;
    TPoint frameSize_;
    TBitmap32 frame_;
    TFrameHook frameHook_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<std::int64_t> rounds_{0};
    std::atomic<std::int64_t> frames_{0};
    std::thread thread_;  // last: started when everything above exists
};

// The current waiting animation (at most one) and those told to stop but not yet ended. Start
// and Stop may be called from any thread; neither waits for a thread that may be blocked.
class TWaitingAnimation {
  public:
    TWaitingAnimation(TGraphicsUnit& unit, std::mutex& waitingAnimationLock)
        : unit_(unit), waitingAnimationLock_(waitingAnimationLock) {}
    // Stops every thread and waits for them: call once nothing else holds the lock for long.
    ~TWaitingAnimation();
    TWaitingAnimation(const TWaitingAnimation&) = delete;
    TWaitingAnimation& operator=(const TWaitingAnimation&) = delete;

    // Starts one over the clean frame of `slot` unless one is current; false when none started.
    bool Start(const TBitmap32& cleanFrame, std::int32_t slot, TFrameHook frameHook);
    // StopWaitingAnimation: the current one is told to end and forgotten.
    void Stop();
    bool Running() const;

  private:
    void ReapFinished();  // under lock_

    TGraphicsUnit& unit_;
    std::mutex& waitingAnimationLock_;
    mutable std::mutex lock_;
    std::unique_ptr<TWaitingAnimationThread> current_;
    std::vector<std::unique_ptr<TWaitingAnimationThread>> stopped_;
};

}  // namespace lumivale
