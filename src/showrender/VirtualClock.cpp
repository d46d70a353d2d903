/*
 * Keeps a settable millisecond count that starts at `origin` and can only move forward.
 */
#include "showrender/VirtualClock.h"

namespace lumivale {

TVirtualClock::TVirtualClock(std::uint32_t origin)
    : origin_(origin), now_(origin), installed_([this] { return now_.load(); }) {}

void TVirtualClock::Set(std::int64_t elapsedMs) {
    if (elapsedMs <= elapsed_) return;
    elapsed_ = elapsedMs;
    // Wraps at 32 bits, so elapsed time must be taken as an unsigned difference from the origin,
    // which stays right across the wrap.
    now_ = static_cast<std::uint32_t>(origin_ + static_cast<std::uint64_t>(elapsedMs));
}

std::uint32_t TVirtualClock::OriginForSeed(std::uint64_t seed) {
    // SplitMix64's finaliser: neighbouring seeds give unrelated origins.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z & 0x3FFFFFFFu) | 1u;
}

}  // namespace lumivale
