#include "slideshow/GifPlayback.h"

#include <algorithm>

namespace lumivale {

namespace {
std::uint32_t Delay(const std::vector<std::int32_t>& delaysMs, std::int32_t i) {
    return static_cast<std::uint32_t>(
        std::max(delaysMs[std::size_t(i)], TGifPlayback::kShortestDelayMs));
}
}  // namespace

std::int64_t TGifPlayback::ChangesDue(std::uint32_t elapsedMs,
                                      const std::vector<std::int32_t>& delaysMs, bool loops) {
    const auto count = static_cast<std::int32_t>(delaysMs.size());
    if (count < 2) return 0;
    std::uint64_t round = 0;
    for (std::int32_t i = 0; i < count; ++i) round += Delay(delaysMs, i);
    if (!loops && elapsedMs >= round - Delay(delaysMs, count - 1)) return count - 1;
    std::int64_t changes = static_cast<std::int64_t>(elapsedMs / round) * count;
    std::uint64_t left = elapsedMs % round;
    for (std::int32_t i = 0; left >= Delay(delaysMs, i); ++i) left -= Delay(delaysMs, i), ++changes;
    return changes;
}

bool TGifPlayback::Advance(std::uint32_t now, const std::vector<std::int32_t>& delaysMs,
                           bool loops) {
    const auto count = static_cast<std::int32_t>(delaysMs.size());
    if (count < 2) return false;
    const auto delay = [&](std::int32_t i) { return Delay(delaysMs, i); };
    // Whole rounds behind (a suspended saver) are skipped at once: each ends on the same frame.
    if (loops) {
        std::uint32_t round = 0;
        for (std::int32_t i = 0; i < count; ++i) round += delay(i);
        const std::uint32_t behind = static_cast<std::uint32_t>(now - FrameClock);
        if (behind >= round) FrameClock += behind / round * round;
    }
    const std::int32_t before = FrameIndex;
    while (static_cast<std::uint32_t>(now - FrameClock) >= delay(FrameIndex)) {
        if (FrameIndex == count - 1 && !loops) break;
        FrameClock += delay(FrameIndex);
        FrameIndex = FrameIndex + 1 == count ? 0 : FrameIndex + 1;
    }
    return FrameIndex != before;
}

}  // namespace lumivale
