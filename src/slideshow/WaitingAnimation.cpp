#include "slideshow/WaitingAnimation.h"

#include <chrono>

namespace lumivale {
namespace {

constexpr auto kFramePause = std::chrono::milliseconds(3);

}  // namespace

TWaitingAnimationThread::TWaitingAnimationThread(TGraphicsUnit& unit,
                                                 std::mutex& waitingAnimationLock,
                                                 std::int32_t slot, TPoint frameSize,
                                                 TFrameHook frameHook)
    : unit_(unit),
      waitingAnimationLock_(waitingAnimationLock),
      slot_(slot),
      frameSize_(frameSize),
      frameHook_(std::move(frameHook)),
      thread_([this] { Body(); }) {}

TWaitingAnimationThread::~TWaitingAnimationThread() {
    terminated_ = true;
    thread_.join();
}

void TWaitingAnimationThread::Body() {
    {
        // Held until the loop ends: a preloader job in progress keeps the animation waiting here.
        const std::lock_guard waiting(waitingAnimationLock_);
        while (!terminated_) {
            std::this_thread::sleep_for(kFramePause);
            if (terminated_) break;
            ++rounds_;
            const TGraphicsLockGuard graphics(unit_);
            if (!unit_.CurrentContext().Ready || terminated_) continue;
            const std::int32_t previous = unit_.CurrentContextIndex();
            try {
                unit_.SelectContext(slot_);
                TDXRecord& context = unit_.CurrentContext();
                if (frame_.Empty()) frame_.SetSize(frameSize_.X, frameSize_.Y);
                // The frozen slide is in the context's work target; the hook draws the overlays.
                unit_.RenderToTarget(context.WorkTarget, false, [this] {
                    if (frameHook_) frameHook_(frame_);
                });
                ++frames_;
            } catch (const std::exception&) {
            }
            unit_.SelectContext(previous);
        }
    }
    finished_ = true;
}

TWaitingAnimation::~TWaitingAnimation() {
    std::unique_lock guard(lock_);
    if (current_) current_->Terminate();
    for (auto& t : stopped_) t->Terminate();
    auto current = std::move(current_);
    auto stopped = std::move(stopped_);
    guard.unlock();
    current.reset();  // joins
    stopped.clear();
}

bool TWaitingAnimation::Start(const TBitmap32& cleanFrame, std::int32_t slot,
                              TFrameHook frameHook) {
    if (cleanFrame.Empty() || Running()) return false;
    {
        // Freeze the current slide into the work target of a Ready context. The graphics lock
        // is never taken while lock_ is held: Stop takes them the other way round.
        const TGraphicsLockGuard graphics(unit_);
        if (unit_.CurrentContext().Ready)
            unit_.RenderToTarget(unit_.CurrentContext().WorkTarget, false, [] {});
    }
    const std::lock_guard guard(lock_);
    ReapFinished();
    if (current_) return false;
    current_ = std::make_unique<TWaitingAnimationThread>(
        unit_, waitingAnimationLock_, slot, TPoint{cleanFrame.Width(), cleanFrame.Height()},
        std::move(frameHook));
    return true;
}

void TWaitingAnimation::Stop() {
    const std::lock_guard guard(lock_);
    if (!current_) return;
    current_->Terminate();
    stopped_.push_back(std::move(current_));
}

bool TWaitingAnimation::Running() const {
    const std::lock_guard guard(lock_);
    return current_ != nullptr;
}

void TWaitingAnimation::ReapFinished() {
    // Only threads whose loop has ended are joined here, so this never waits.
    std::erase_if(stopped_, [](const auto& t) { return t->Finished(); });
}

}  // namespace lumivale
