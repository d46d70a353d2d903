#include "slideshow/Preloader.h"

#include <chrono>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace lumivale {

TImageLoaderThread::TImageLoaderThread(TPreparationContext context,
                                       std::mutex& waitingAnimationLock,
                                       std::function<bool()> transitionRunning)
    // Closing ends a job at its next step: it reads the thread's terminated flag.
    : preparer_([&] {
          context.Cancel = &terminated_;
          return std::move(context);
      }()),
      waitingAnimationLock_(waitingAnimationLock),
      transitionRunning_(std::move(transitionRunning)),
      thread_([this] { Body(); }) {}

TImageLoaderThread::~TImageLoaderThread() {
    {
        std::lock_guard guard(eventLock_);
        terminated_ = true;
        signalled_ = true;
    }
    startLoadingImage_.notify_all();
    thread_.join();
}

void TImageLoaderThread::RequestPreload(std::int32_t item, std::int32_t lastSlot) {
    {
        std::lock_guard guard(eventLock_);
        preloadItem_ = item;
        preloadLastSlot_ = lastSlot;
        jobStarted_ = false;
        signalled_ = true;
    }
    startLoadingImage_.notify_one();
}

void TImageLoaderThread::Body() {
#ifdef __linux__
    // The lowest priority: preparing the next slide never competes with the one on screen.
    // (Lowering a thread's priority needs no privilege; failing to is harmless.)
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
    for (;;) {
        std::int32_t item, lastSlot;
        {
            std::unique_lock guard(eventLock_);
            startLoadingImage_.wait(guard, [this] { return signalled_; });
            signalled_ = false;
            if (terminated_) return;
            item = preloadItem_;
            lastSlot = preloadLastSlot_;
        }
        // The waiting animation does not run while a slide is prepared.
        const std::lock_guard waiting(waitingAnimationLock_);
        const std::lock_guard job(imageLoadingLock_);
        jobStarted_ = true;
        // A transition is drawing: the job waits, so that the two do not compete.
        while (!firstJob_ && transitionRunning_ && transitionRunning_() && !terminated_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (terminated_) return;
        try {
            preparer_.Prepare(item, lastSlot);
            preparedItem_ = item;
        } catch (const std::exception&) {
            preparedItem_ = -1;
        }
        firstJob_ = false;
    }
}

}  // namespace lumivale
