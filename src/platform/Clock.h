#pragma once
// The program's one clock: milliseconds as an unsigned 32-bit value that wraps, read by the slide
// timer, the transitions and the overlays. Tests replace it to step time exactly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace lumivale {

using ClockFunction = std::function<std::uint32_t()>;

namespace detail {
inline std::uint32_t SteadyMs() {
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
struct ClockSlot {
    std::mutex lock;
    ClockFunction now;
    ClockFunction sleep1;  // called instead of sleeping 1 ms when time is simulated
};
inline ClockSlot& TheClock() {
    static ClockSlot slot;
    return slot;
}
}  // namespace detail

inline std::uint32_t NowMs() {
    auto& c = detail::TheClock();
    std::lock_guard guard(c.lock);
    return c.now ? c.now() : detail::SteadyMs();
}

// Replaces the clock until the returned guard is destroyed. `onSleep` runs where the program
// would sleep a millisecond (a simulated clock advances itself there).
class ScopedClock {
  public:
    explicit ScopedClock(ClockFunction now, ClockFunction onSleep = {}) {
        auto& c = detail::TheClock();
        std::lock_guard guard(c.lock);
        c.now = std::move(now);
        c.sleep1 = std::move(onSleep);
    }
    ~ScopedClock() {
        auto& c = detail::TheClock();
        std::lock_guard guard(c.lock);
        c.now = {};
        c.sleep1 = {};
    }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

inline void SleepOneMs() {
    ClockFunction onSleep;
    {
        auto& c = detail::TheClock();
        std::lock_guard guard(c.lock);
        onSleep = c.sleep1;
    }
    if (onSleep)
        onSleep();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Sleeps a millisecond at a time until strictly more than `ms` have passed. The difference is
// taken as an absolute value, so a clock that wraps around cannot make the wait endless.
inline void WaitAtLeast(std::uint32_t ms) {
    const std::uint32_t start = NowMs();
    for (;;) {
        const std::uint32_t now = NowMs();
        const auto forward = static_cast<std::uint32_t>(now - start);
        const auto backward = static_cast<std::uint32_t>(start - now);
        if ((forward < backward ? forward : backward) > ms) return;
        SleepOneMs();
    }
}

}  // namespace lumivale
