#pragma once
// Splits a run of rows into bands drawn by several threads at once. Each band is independent:
// the drawing code takes no locks. The calling thread draws the first band itself.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lumivale {

using TBandDraw = std::function<void(std::int32_t first, std::int32_t last)>;

// Calls draw(first, last) for consecutive bands that cover [first, last). Bands are used only
// when `work` (about one unit per output pixel and filter tap) makes threads worth starting.
void ForEachBand(std::int32_t first, std::int32_t last, std::int64_t work, const TBandDraw& draw);

// Helper threads that stay for drawing every frame in bands: a frame is drawn by the calling
// thread and the helpers together, one band each, and Run returns when every band is drawn.
// Handing the bands out takes a lock; drawing a band takes none. One owner calls Run at a time.
class TBandWorkers {
  public:
    // Below this many pixels a frame is drawn by the calling thread alone.
    static constexpr std::int64_t kMinPixels = std::int64_t{1} << 19;

    // helpers < 0: one fewer than the processor's cores (at most 3).
    explicit TBandWorkers(int helpers = -1);
    ~TBandWorkers();
    TBandWorkers(const TBandWorkers&) = delete;
    TBandWorkers& operator=(const TBandWorkers&) = delete;

    // Draws rows [first, last) in bands; `pixels` is how many pixels the rows hold. What a band
    // throws is thrown here once every band has ended.
    void Run(std::int32_t first, std::int32_t last, std::int64_t pixels, const TBandDraw& draw);
    int Bands() const { return static_cast<int>(helpers_.size()) + 1; }

  private:
    void Serve(std::size_t index);

    std::vector<std::thread> helpers_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The job being drawn: a new generation hands each helper its band.
    const TBandDraw* job_ = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> bands_;
    std::vector<std::exception_ptr> errors_;
    std::uint64_t generation_ = 0;
    std::size_t pending_ = 0;
    bool quit_ = false;
};

}  // namespace lumivale
