/*
 * Keeps a GIF's frame clock on the due times instead of the ticks, and restarts it from the
 * present once it has fallen too far behind.
 */
#include "slideshow/GifPlayback.h"

namespace lumivale {

void TGifPlayback::Start(std::uint32_t now, std::int32_t firstDelayMs) {
    FrameClock = now;
    DelayMs = Usable(firstDelayMs);
    Shown = PassedOver = 0;
}

std::uint32_t TGifPlayback::Show(std::uint32_t now, std::int32_t delayMs) {
    const std::uint32_t due = FrameClock + DelayMs;
    // Expects that `now` has reached the due time; an earlier one wraps to a huge lateness. With
    // the clock at 1000 and a delay of 100, showing at 1130 is 30 late and moves the clock to
    // 1100; showing at 2600 is 1500 late, counts 15 changes as passed over and moves it to 2600.
    const std::uint32_t late = now - due;
    if (late > kResyncMs) {
        PassedOver += late / DelayMs;
        FrameClock = now;
    } else {
        FrameClock = due;
    }
    // Set last, because the lines above still need the old frame's delay.
    DelayMs = Usable(delayMs);
    ++Shown;
    return late;
}

std::int64_t TGifPlayback::ChangesDue(std::uint32_t now, bool ended) const {
    return Shown + PassedOver + (!ended && Due(now) ? 1 : 0);
}

}  // namespace lumivale
