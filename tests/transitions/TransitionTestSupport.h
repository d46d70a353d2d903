#pragma once
// Runs transitions on a simulated clock that the rig advances a tick of the frame clock at a
// time, so each frame happens at a known time.
#include <atomic>
#include <functional>
#include <vector>

#include "platform/Clock.h"
#include "transitions/TransitionEngine.h"

namespace lumivale::test {

// A picture whose every pixel differs from its neighbours, opaque.
inline TBitmap32 Pattern(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    TBitmap32 b(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       TColor32(0xFF000000u | ((x * 2654435761u + y * 40503u + seed) & 0xFFFFFFu)));
    return b;
}

inline bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (std::int32_t y = 0; y < a.Height(); ++y)
        for (std::int32_t x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

class SimulatedClock {
  public:
    explicit SimulatedClock(std::uint32_t start = 100000)
        : now_(start),
          clock_([this] { return now_.load(); },
                 [this] {
                     ++now_;
                     return 0u;
                 }) {}
    std::uint32_t Now() const { return now_; }
    void Set(std::uint32_t t) { now_ = t; }
    void Advance(std::uint32_t ms) { now_ += ms; }

  private:
    std::atomic<std::uint32_t> now_;
    ScopedClock clock_;
};

// One transition run to its end, with every frame it showed counted.
struct RunResult {
    int frames = 0;
    TBitmap32 lastFrame;
    std::uint32_t started = 0, ended = 0;
    bool completed = false;
};

class TransitionRig {
  public:
    static constexpr std::uint32_t kTickMs = 16;  // the frame clock's

    TransitionRig() : engine(stop, random) { random.Seed(1); }

    // Runs the transition as the frame clock would, one tick every 16 ms; `onFrame` sees each
    // frame as it is shown (frame number from 1).
    RunResult Run(const TBitmap32& oldImage, const TBitmap32& newImage, int effect,
                  std::int32_t duration,
                  std::function<void(int frame, TTransitionEngine&)> onFrame = {}) {
        return Drive(oldImage, newImage, effect, duration,
                     [&](int frame, const TBitmap32& shown, RunResult& r) {
                         r.lastFrame = shown;
                         if (onFrame) onFrame(frame, engine);
                     });
    }

    // Runs the transition; `watch` sees each frame as it is shown (frame number from 1).
    RunResult Watch(const TBitmap32& oldImage, const TBitmap32& newImage, int effect,
                    std::int32_t duration,
                    const std::function<void(int frame, const TBitmap32& shown)>& watch) {
        return Drive(oldImage, newImage, effect, duration,
                     [&](int frame, const TBitmap32& shown, RunResult&) { watch(frame, shown); });
    }

    // Band workers shared by the rigs of a test program.
    static TBandWorkers* Bands() {
        static TBandWorkers bands;
        return &bands;
    }

    SimulatedClock clock;
    std::atomic<bool> stop{false};
    TRandom random;
    TTransitionEngine engine;

  private:
    RunResult Drive(const TBitmap32& oldImage, const TBitmap32& newImage, int effect,
                    std::int32_t duration,
                    const std::function<void(int, const TBitmap32&, RunResult&)>& shown) {
        RunResult r;
        r.started = clock.Now();
        engine.SetComposedByCaller(true);
        TBitmap32 screen;
        const bool started = engine.StartTransition(
            [&](const TBitmap32& frame) {
                ++r.frames;
                // The screen holds the frame before: only what changed is composed anew.
                const bool whole = screen.Width() != frame.Width() ||
                                   screen.Height() != frame.Height() || r.frames == 1;
                if (whole) screen.SetSize(frame.Width(), frame.Height());
                engine.ComposeFrame(screen, whole ? screen.BoundsRect() : engine.FrameDamage(),
                                    Bands(), !whole);
                shown(r.frames, screen, r);
            },
            newImage, effect, duration, oldImage,
            [&] {
                r.completed = true;
                r.ended = clock.Now();
            });
        if (!started) return r;
        // Ticks as the frame clock's; at most a minute of simulated time: a transition that
        // never ends fails the test.
        for (int ms = 0; ms < 60000 && engine.Advance(clock.Now()); ms += kTickMs)
            clock.Advance(kTickMs);
        return r;
    }
};

}  // namespace lumivale::test
