#pragma once
// When the frames of an animated GIF are shown: each frame stands for its own delay, counted
// from when it was due rather than from when a tick happened to notice, so late ticks never add
// up to a slower animation. The delays come one at a time, as the frames are decoded.
#include <cstdint>

namespace lumivale {

class TGifPlayback {
  public:
    // Further behind than this (a suspended saver, a frame not decoded in time) the frames
    // count from the one shown, instead of racing to catch up.
    static constexpr std::uint32_t kResyncMs = 1000;

    // The first frame, standing `firstDelayMs`, is shown from `now`.
    void Start(std::uint32_t now, std::int32_t firstDelayMs);
    // The shown frame's time is over.
    bool Due(std::uint32_t now) const {
        return static_cast<std::uint32_t>(now - FrameClock) >= DelayMs;
    }
    // The next frame, standing `delayMs`, is shown at `now`; returns how late after its due
    // time.
    std::uint32_t Show(std::uint32_t now, std::int32_t delayMs);
    // Frame changes the delays asked for by `now`: those shown, those passed over when far
    // behind, and the one due and not shown yet (unless the animation has ended).
    std::int64_t ChangesDue(std::uint32_t now, bool ended) const;

    std::uint32_t FrameClock = 0;  // when the shown frame became due
    std::uint32_t DelayMs = 100;   // how long it stands
    std::int64_t Shown = 0;        // frame changes shown
    std::int64_t PassedOver = 0;   // frame changes missed while far behind

  private:
    static std::uint32_t Usable(std::int32_t delayMs) {
        return static_cast<std::uint32_t>(delayMs > 0 ? delayMs : 1);
    }
};

}  // namespace lumivale
