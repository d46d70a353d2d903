#pragma once
// How many particles each moving-things class puts on a monitor: the count follows the monitor's
// area so that every monitor shows the same density. The package's tuning values are kept in
// bounds here, so no value read from a package can overflow a count or allocate without limit.
#include <cstdint>

namespace lumivale {

// The moving-things classes in the order of the overlay table.
enum class TParticleClass : std::int32_t {
    Snow,
    Bubble,
    Sparkle,
    Hearts,
    Leaves,
    FallingFlowers,
    Petals,
    Bounce,
    CustomSnow,
    Stars,
    CustomBubble,
    CustomStars,
};
inline constexpr std::int32_t kParticleClassCount = 12;

// At most this many particles of one class on one monitor.
inline constexpr std::int32_t kMaxParticlesPerMonitor = 5000;
// The variants' amount is a multiplier of 0 .. 100.
inline constexpr std::int32_t kMaxParticleAmount = 100;
// The largest fade level that still lets a tuned star fade in (its fade speed stays positive).
inline constexpr std::int32_t kMaxStarFade = 8;

// The tuning keys of the three package variants and the bounce speed; absent keys read as 0.
struct TParticleTuning {
    std::int32_t Amount = 0;
    std::int32_t SizeFrom = 0;
    std::int32_t SizeTo = 0;
    std::int32_t Upward = 0;
    std::int32_t FallSpeed = 0;
    std::int32_t FloatSpeed = 0;
    std::int32_t Rotation = 0;
    std::int32_t WaveSpeed = 0;
    std::int32_t WaveAmplitude = 0;
    std::int32_t Pause = 0;
    std::int32_t Fade = 0;
    std::int32_t Time = 0;
    std::int32_t Grow = 0;
    std::int32_t Rotate = 0;
    std::int32_t BounceSpeed = 0;
};

// The particle count of a class on a W x H monitor, 0 .. kMaxParticlesPerMonitor. A negative
// amount gives no particles; an amount above kMaxParticleAmount counts as kMaxParticleAmount.
std::int32_t ParticleCount(TParticleClass kind, std::int32_t W, std::int32_t H,
                           std::int32_t amount);

}  // namespace lumivale
