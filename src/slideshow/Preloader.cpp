#include "slideshow/Preloader.h"

#include <chrono>
#include <iostream>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "render/PixelPool.h"

namespace lumivale {
namespace {

// A slide change makes about five frames of the monitor's size: the transition's scratch
// pictures, the clean frame and the next slide's canvas.
constexpr int kPrefaultFrames = 5;

// The preloader's niceness (0 normal, 19 lowest).
constexpr int kPreloaderNice = 5;

}  // namespace

TImageLoaderThread::TImageLoaderThread(TPreparationContext context,
                                       std::function<bool()> transitionRunning)
    // Closing ends a job at its next step: it reads the thread's terminated flag.
    : preparer_([&] {
          context.Cancel = &terminated_;
          return std::move(context);
      }()),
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
    // Below the other threads: preparing the next slide never competes with the one on screen.
    // A moderate step, like the platform's "lowest" thread priority, not an idle class: other
    // programs at normal priority must not starve the preloader of the time it needs.
    // (Lowering a thread's priority needs no privilege; failing to is harmless.)
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPreloaderNice);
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
        const std::lock_guard job(imageLoadingLock_);
        jobStarted_ = true;
        // A transition is drawing: the job waits, so that the two do not compete.
        while (!firstJob_ && transitionRunning_ && transitionRunning_() && !terminated_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (terminated_) return;
        try {
            preparer_.Prepare(item, lastSlot);
            preparedItem_ = item;
        } catch (const std::exception& e) {
            // The preload job's error boundary: the item is passed over.
            std::cerr << "Item " << item << " could not be prepared: " << e.what() << std::endl;
            preparedItem_ = -1;
        }
        if (firstJob_) {
            // The frames of the slide changes to come, made now rather than in the first one.
            const TPoint size = preparer_.Context().SlotSizes[0];
            try {
                TPixelPool::Prefault(size.X, size.Y, kPrefaultFrames);
            } catch (const std::exception& e) {
                std::cerr << "The frames to come could not be made ready: " << e.what()
                          << std::endl;
            }
        }
        firstJob_ = false;
    }
}

}  // namespace lumivale
