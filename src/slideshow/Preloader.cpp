#include "slideshow/Preloader.h"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "base/Report.h"
#include "render/PixelPool.h"

namespace lumivale {
namespace {

// A slide change makes about five frames of the monitor's size: the transition's scratch
// pictures, the clean frame and the next slide's canvas.
constexpr int kPrefaultFrames = 5;

// The preloader's niceness (0 normal, 19 lowest).
constexpr int kPreloaderNice = 5;

}  // namespace

TImageLoaderThread::TImageLoaderThread(TPreparationContext context, QObject& gui,
                                       std::function<void(std::int32_t item)> prepared, TJob job)
    // Closing ends a job at its next step: it reads the thread's terminated flag.
    : preparer_([&] {
          context.Cancel = &terminated_;
          return std::move(context);
      }()),
      job_(job ? std::move(job)
               : TJob([](TSlidePreparer& p, std::int32_t item, std::int32_t lastSlot) {
                     p.Prepare(item, lastSlot);
                 })),
      gui_(gui),
      prepared_(std::move(prepared)),
      thread_([this] { Body(); }) {}

TImageLoaderThread::~TImageLoaderThread() {
    stop_.request_stop();  // results on their way to the GUI thread are dropped
    {
        std::lock_guard guard(queueLock_);
        terminated_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TImageLoaderThread::RequestPreload(std::int32_t item, std::int32_t lastSlot) {
    {
        std::lock_guard guard(queueLock_);
        queued_ = true;
        queuedItem_ = item;
        queuedLastSlot_ = lastSlot;
        queuedNumber_ = ++requested_;
    }
    wake_.notify_one();
}

void TImageLoaderThread::PrepareNow(std::int32_t item, std::int32_t lastSlot) {
    if (Busy()) return;
    preparedItem_ = RunJob(item, lastSlot);
}

std::int32_t TImageLoaderThread::RunJob(std::int32_t item, std::int32_t lastSlot) {
    try {
        job_(preparer_, item, lastSlot);
    } catch (const std::exception& e) {
        // The preload job's error boundary: the item is passed over (nothing is Done).
        ReportFailure("Item " + std::to_string(item) + " could not be prepared", e);
        preparer_.Done = false;
    }
    return item;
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
        std::uint64_t number;
        {
            std::unique_lock guard(queueLock_);
            wake_.wait(guard, [this] { return queued_ || terminated_; });
            if (terminated_) return;
            queued_ = false;
            item = queuedItem_;
            lastSlot = queuedLastSlot_;
            number = queuedNumber_;
        }
        const std::int32_t prepared = RunJob(item, lastSlot);
        if (terminated_) return;
        if (firstJob_) {
            // The frames of the slide changes to come, made now rather than in the first one.
            const TPoint size = preparer_.Context().SlotSizes[0];
            try {
                TPixelPool::Prefault(size.X, size.Y, kPrefaultFrames);
            } catch (const std::exception& e) {
                ReportFailure("The frames to come could not be made ready", e);
            }
            firstJob_ = false;
        }
        // The result goes to the GUI thread; a newer request keeps the preloader busy there.
        gui_.Post(
            [this, prepared, number] {
                if (number != requested_) return;
                handedOver_ = number;
                preparedItem_ = prepared;
                if (prepared_) prepared_(prepared);
            },
            stop_.get_token());
    }
}

}  // namespace lumivale
