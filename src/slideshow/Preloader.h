#pragma once
// The preloader: prepares the next slide on a thread of its own while the current one is shown.
// It holds a queue of one job: a new request replaces one not started yet. When a job ends its
// result is handed to the GUI thread, which alone reads the prepared slide, and only while no
// job runs; nothing is locked. Closing stops a job at its next step and joins the thread
// before anything it uses is freed.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "handover/GuiHandOver.h"
#include "slideshow/SlidePreparation.h"

namespace lumivale {

class TImageLoaderThread {
  public:
    // What a job runs; a test may give one of its own.
    using TJob = std::function<void(TSlidePreparer&, std::int32_t item, std::int32_t lastSlot)>;

    // `prepared` runs on the GUI thread (the thread of `gui`) when the latest request's job has
    // ended, with its item; a preparation that failed leaves the preparer not Done.
    TImageLoaderThread(TPreparationContext context, QObject& gui,
                       std::function<void(std::int32_t item)> prepared, TJob job = {});
    ~TImageLoaderThread();
    TImageLoaderThread(const TImageLoaderThread&) = delete;
    TImageLoaderThread& operator=(const TImageLoaderThread&) = delete;

    // GUI thread. The item to prepare for the slot after `lastSlot`.
    void RequestPreload(std::int32_t item, std::int32_t lastSlot);
    // Prepares at once on the calling thread (the first slide at start-up); only while idle.
    void PrepareNow(std::int32_t item, std::int32_t lastSlot);
    // GUI thread. A job is queued or running, or its result has not been handed over yet.
    bool Busy() const { return handedOver_ != requested_; }
    // GUI thread, only while not busy: the slide prepared last, and the item it was asked for.
    TSlidePreparer& Preparer() { return preparer_; }
    std::int32_t PreparedItem() const { return preparedItem_; }

  private:
    void Body();
    std::int32_t RunJob(std::int32_t item, std::int32_t lastSlot);

    TSlidePreparer preparer_;
    TJob job_;
    TGuiHandOver gui_;
    std::function<void(std::int32_t)> prepared_;
    std::stop_source stop_;
    std::atomic<bool> terminated_{false};
    // The queue of one, shared with the thread.
    std::mutex queueLock_;
    std::condition_variable wake_;
    bool queued_ = false;
    std::int32_t queuedItem_ = -1, queuedLastSlot_ = -1;
    std::uint64_t queuedNumber_ = 0;
    // GUI thread only.
    std::uint64_t requested_ = 0, handedOver_ = 0;
    std::int32_t preparedItem_ = -1;
    bool firstJob_ = true;  // the thread's own
    std::thread thread_;    // last: started when everything above exists
};

}  // namespace lumivale
