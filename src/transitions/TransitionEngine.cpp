#include "transitions/TransitionEngine.h"

#include <condition_variable>

#include "platform/Clock.h"

namespace lumivale {

TTransitionEngine::TTransitionEngine(std::atomic<bool>& stopRequested, TRandom& random,
                                     TTransitionSetup setup)
    : stopRequested_(stopRequested), random_(random), setup_(std::move(setup)) {}

TTransitionEngine::~TTransitionEngine() {
    closing_ = true;
    abortTransition_ = true;
    skipFinalFrame_ = true;
    for (auto& w : workers_)
        if (w.Thread.joinable()) w.Thread.join();
}

void TTransitionEngine::SetCompletion(TCompletion onDone) {
    std::lock_guard guard(lock_);
    completion_ = std::move(onDone);
}

void TTransitionEngine::ReapFinished() {
    std::erase_if(workers_, [](Worker& w) {
        if (!*w.Finished) return false;
        w.Thread.join();
        return true;
    });
}

bool TTransitionEngine::StartTransition(std::shared_ptr<TFrameTarget> target, TBitmap32 newImage,
                                        int effect, std::int32_t duration, TFrameHook frameHook,
                                        TBitmap32 oldImage, TCompletion onDone,
                                        TColor32 background) {
    random_.Seed(NowMs());
    stopRequested_ = false;
    abortTransition_ = false;
    transitionRunning_ = true;
    transitionDuration_ = duration;
    try {
        ReapFinished();
        if (oldImage.Empty()) {
            // Nothing was shown yet: the change starts from the background.
            oldImage.SetSize(newImage.Width(), newImage.Height());
            oldImage.Clear(background);
        }
        auto thread =
            std::make_unique<TTransThread>(*this, effect, std::move(oldImage), std::move(frameHook),
                                           std::move(newImage), std::move(target));
        SetCompletion(std::move(onDone));
        auto finished = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, t = std::move(thread), finished]() mutable {
                                Run(std::move(t));
                                *finished = true;
                            }),
                            finished});
        return true;
    } catch (const std::exception&) {
        transitionRunning_ = false;
        return false;
    }
}

void TTransitionEngine::Run(std::unique_ptr<TTransThread> thread) {
    thread->Execute();
    thread.reset();  // the pictures are freed before the completion runs
    transitionRunning_ = false;
    TCompletion done;
    {
        std::lock_guard guard(lock_);
        done = std::move(completion_);
        completion_ = {};
    }
    if (done && !closing_) RunOnGuiAndWait(done);
}

void TTransitionEngine::RunOnGuiAndWait(const std::function<void()>& task) {
    if (!setup_.PostToGui) {
        task();
        return;
    }
    struct Handoff {
        std::mutex lock;
        std::condition_variable changed;
        bool running = false;
        bool done = false;
        bool cancelled = false;
    };
    auto state = std::make_shared<Handoff>();
    setup_.PostToGui([state, &task] {
        {
            std::lock_guard guard(state->lock);
            if (state->cancelled) return;  // the waiter left: `task` is gone
            state->running = true;
        }
        try {
            task();
        } catch (...) {
        }
        std::lock_guard guard(state->lock);
        state->done = true;
        state->changed.notify_all();
    });
    std::unique_lock guard(state->lock);
    while (!state->done) {
        if (closing_ && !state->running) {
            state->cancelled = true;
            return;
        }
        state->changed.wait_for(guard, std::chrono::milliseconds(10));
    }
}

}  // namespace lumivale
