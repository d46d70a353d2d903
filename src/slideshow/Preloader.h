#pragma once
// The preloader: prepares the next slide on a thread of its own while the current one is shown.
// It holds a queue of one request: a new request replaces one not started yet. When a job ends
// its prepared slide is handed to the GUI thread as a value; nothing is shared with the job but
// what it only reads, and nothing is locked. Closing stops a job at its next step and joins the
// thread before anything it uses is freed.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "handover/GuiHandOver.h"
#include "slideshow/SlidePreparation.h"

namespace lumivale {

class TImageLoaderThread {
  public:
    // What a job runs; a test may give one of its own.
    using TJob = std::function<TPreparedSlide(const TPreparationContext&, const TSlideRequest&)>;

    // `prepared` runs on the GUI thread (the thread of `gui`) when the latest request's job has
    // ended, with its slide; a preparation that threw gives a slide of its item not Done.
    TImageLoaderThread(TPreparationContext context, QObject& gui,
                       std::function<void(TPreparedSlide)> prepared, TJob job = {});
    ~TImageLoaderThread();
    TImageLoaderThread(const TImageLoaderThread&) = delete;
    TImageLoaderThread& operator=(const TImageLoaderThread&) = delete;

    // GUI thread. The slide to prepare.
    void RequestPreload(TSlideRequest request);
    // Prepares at once on the calling thread (the first slide at start-up); only while idle.
    TPreparedSlide PrepareNow(const TSlideRequest& request);
    // GUI thread. A job is queued or running, or its result has not been handed over yet.
    bool Busy() const { return handedOver_ != requested_; }

  private:
    void Body();
    TPreparedSlide RunJob(const TSlideRequest& request);

    TPreparationContext context_;
    TJob job_;
    TGuiHandOver gui_;
    std::function<void(TPreparedSlide)> prepared_;
    std::stop_source stop_;
    std::atomic<bool> terminated_{false};
    // The queue of one, shared with the thread.
    std::mutex queueLock_;
    std::condition_variable wake_;
    std::optional<TSlideRequest> queued_;
    std::uint64_t queuedNumber_ = 0;
    // GUI thread only.
    std::uint64_t requested_ = 0, handedOver_ = 0;
    // The thread's own: the files the last job wrote, removed before the next one writes.
    std::filesystem::path lastTempFile_, lastTempFile2_;
    bool firstJob_ = true;
    std::thread thread_;  // last: started when everything above exists
};

}  // namespace lumivale
