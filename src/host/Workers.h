#pragma once
// The worker threads a saver window owns. Closing tells every worker to stop and joins it
// before anything it may still use is freed.
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace lumivale {

class TWorker {
  public:
    virtual ~TWorker() = default;
    virtual void RequestStop() = 0;
    virtual void Join() = 0;
};

// A worker running one function on its own thread; the function watches its stop token.
class TThreadWorker final : public TWorker {
  public:
    explicit TThreadWorker(std::function<void(std::stop_token)> body) : thread_(std::move(body)) {}
    void RequestStop() override { thread_.request_stop(); }
    void Join() override {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::jthread thread_;
};

class TWorkerSet {
  public:
    TWorkerSet() = default;
    ~TWorkerSet() { StopAndJoin(); }
    TWorkerSet(const TWorkerSet&) = delete;
    TWorkerSet& operator=(const TWorkerSet&) = delete;

    TWorker& Add(std::unique_ptr<TWorker> worker) {
        workers_.push_back(std::move(worker));
        return *workers_.back();
    }
    void RequestStop() {
        for (auto& w : workers_) w->RequestStop();
    }
    // Every worker is told to stop first, so that they wind down together, then each is joined.
    void StopAndJoin() {
        RequestStop();
        for (auto& w : workers_) w->Join();
        workers_.clear();
    }
    bool Empty() const { return workers_.empty(); }

  private:
    std::vector<std::unique_ptr<TWorker>> workers_;
};

}  // namespace lumivale
