#pragma once
// A clock that stands still until it is moved: while it exists, the program's clock (NowMs)
// reads it. The renderer of a show moves it by one frame's length per frame, so the show runs
// as fast as the machine draws, and draws the same frames however fast that is.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace lumivale {

class TVirtualClock {
  public:
    // `origin` is the program's clock reading at elapsed time 0.
    explicit TVirtualClock(std::uint32_t origin);
    TVirtualClock(const TVirtualClock&) = delete;
    TVirtualClock& operator=(const TVirtualClock&) = delete;

    // Moves to `elapsedMs` after the origin; never backwards (an earlier time is ignored).
    void Set(std::int64_t elapsedMs);
    std::int64_t Elapsed() const { return elapsed_; }
    std::uint32_t Origin() const { return origin_; }
    std::uint32_t Now() const { return now_; }

    // The origin a seed gives: below 2^30, so that a show of days never wraps the clock.
    static std::uint32_t OriginForSeed(std::uint64_t seed);

  private:
    const std::uint32_t origin_;
    std::atomic<std::uint32_t> now_;
    std::int64_t elapsed_ = 0;
    ScopedClock installed_;  // last: reads now_
};

}  // namespace lumivale
