#include "slideshow/Preloader.h"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "base/Report.h"
#include "base/TempFolder.h"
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
                                       std::function<void(TPreparedSlide)> prepared, TJob job)
    // Closing ends a job at its next step: it reads the thread's terminated flag.
    : context_([&] {
          context.Cancel = &terminated_;
          return std::move(context);
      }()),
      job_(job ? std::move(job) : TJob(PrepareSlide)),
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

void TImageLoaderThread::RequestPreload(TSlideRequest request) {
    {
        std::lock_guard guard(queueLock_);
        queued_ = std::move(request);
        queuedNumber_ = ++requested_;
    }
    wake_.notify_one();
}

TPreparedSlide TImageLoaderThread::PrepareNow(const TSlideRequest& request) {
    if (Busy()) return {};
    return RunJob(request);
}

TPreparedSlide TImageLoaderThread::RunJob(const TSlideRequest& request) {
    // The previous job's files go: the slide that used them has been shown or passed over.
    RemoveTemporaryFile(lastTempFile_);
    RemoveTemporaryFile(lastTempFile2_);
    TPreparedSlide slide;
    try {
        slide = job_(context_, request);
    } catch (const std::exception& e) {
        // The preload job's error boundary: the item is passed over (nothing is Done).
        ReportFailure("Item " + std::to_string(request.Item) + " could not be prepared", e);
        slide = {};
        slide.Item = request.Item;
    }
    lastTempFile_ = slide.TempFile;
    lastTempFile2_ = slide.TempFile2;
    return slide;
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
        TSlideRequest request;
        std::uint64_t number;
        {
            std::unique_lock guard(queueLock_);
            wake_.wait(guard, [this] { return queued_.has_value() || terminated_; });
            if (terminated_) return;
            request = std::move(*queued_);
            queued_.reset();
            number = queuedNumber_;
        }
        auto slide = std::make_shared<TPreparedSlide>(RunJob(request));
        request = {};  // the backgrounds are let go here, not kept until the next request
        if (terminated_) return;
        // Frames the last slide change made and no one took again go back to the system.
        TPixelPool::Shared().ReleaseUnneeded();
        if (firstJob_) {
            // The frames of the slide changes to come, made now rather than in the first one.
            const TPoint size = context_.SlotSizes[0];
            try {
                TPixelPool::Prefault(size.X, size.Y, kPrefaultFrames);
            } catch (const std::exception& e) {
                ReportFailure("The frames to come could not be made ready", e);
            }
            firstJob_ = false;
        }
        // The slide goes to the GUI thread; a newer request keeps the preloader busy there.
        gui_.Post(
            [this, slide, number] {
                if (number != requested_) return;
                handedOver_ = number;
                if (prepared_) prepared_(std::move(*slide));
            },
            stop_.get_token());
    }
}

}  // namespace lumivale
