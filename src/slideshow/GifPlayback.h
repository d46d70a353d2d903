#pragma once
// Which frame of an animated GIF is shown: each frame stands for its own delay, counted from
// when it was due rather than from when a tick happened to notice, so late ticks never add up
// to a slower animation. After the last frame the animation starts again when it loops, else
// it stays on the last frame.
#include <cstdint>
#include <vector>

namespace lumivale {

class TGifPlayback {
  public:
    // Delays below this are taken as this: a zero delay would show no frame at all.
    static constexpr std::int32_t kShortestDelayMs = 10;

    // The item arrives: its first frame, from now.
    void Start(std::uint32_t now) {
        FrameIndex = 0;
        FrameClock = now;
    }
    // Moves on to the frame due at `now`; true when the frame changed.
    bool Advance(std::uint32_t now, const std::vector<std::int32_t>& delaysMs, bool loops);

    // How many frame changes the delays ask for in the first `elapsedMs` of playing.
    static std::int64_t ChangesDue(std::uint32_t elapsedMs,
                                   const std::vector<std::int32_t>& delaysMs, bool loops);

    std::int32_t FrameIndex = 0;
    std::uint32_t FrameClock = 0;  // when the shown frame became due
};

}  // namespace lumivale
