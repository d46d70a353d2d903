#pragma once
// The preloader: prepares the next slide on a thread of its own while the current one is shown.
// The main thread takes the result under the image-loading lock; closing stops a job and joins
// the thread before anything it uses is freed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "slideshow/SlidePreparation.h"

namespace lumivale {

class TImageLoaderThread {
  public:
    // `transitionRunning` tells whether a transition is drawing: a job waits for it to end.
    // A job holds the image-loading lock from start to end.
    TImageLoaderThread(TPreparationContext context, std::function<bool()> transitionRunning);
    ~TImageLoaderThread();
    TImageLoaderThread(const TImageLoaderThread&) = delete;
    TImageLoaderThread& operator=(const TImageLoaderThread&) = delete;

    // The item to prepare for the slot after `lastSlot`; wakes the thread.
    void RequestPreload(std::int32_t item, std::int32_t lastSlot);
    // True once the latest request's job has begun.
    bool JobStarted() const { return jobStarted_; }

    // Held by a job from start to end; the main thread holds it while it takes the result.
    std::mutex& ImageLoadingLock() { return imageLoadingLock_; }
    // Read and exchanged only under the image-loading lock.
    TSlidePreparer& Preparer() { return preparer_; }
    std::int32_t PreparedItem() const { return preparedItem_; }

  private:
    void Body();

    TSlidePreparer preparer_;
    std::function<bool()> transitionRunning_;
    std::mutex imageLoadingLock_;
    std::mutex eventLock_;
    std::condition_variable startLoadingImage_;  // the auto-reset start event
    bool signalled_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> jobStarted_{false};
    bool firstJob_ = true;
    std::int32_t preloadItem_ = -1;
    std::int32_t preloadLastSlot_ = -1;
    std::int32_t preparedItem_ = -1;
    std::thread thread_;  // last: started when everything above exists
};

}  // namespace lumivale
