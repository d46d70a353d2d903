/*
 * Turns a monitor's size into a particle count by dividing its area by a fixed number of pixels
 * per particle. The three tuned classes also multiply by the package's amount. Whatever the
 * formula gives, the result is cut to the limit per monitor at the end.
 */
#include "overlays/ParticleCounts.h"

#include <algorithm>
#include <cmath>

namespace lumivale {

std::int32_t ParticleCount(TParticleClass kind, std::int32_t W, std::int32_t H,
                           std::int32_t amount) {
    // Negative sizes count as 0, and 64 bits hold the product of two 32-bit sizes.
    const std::int64_t w = std::max(0, W);
    const std::int64_t h = std::max(0, H);
    const std::int64_t area = w * h;
    const bool variant = kind == TParticleClass::CustomSnow ||
                         kind == TParticleClass::CustomBubble ||
                         kind == TParticleClass::CustomStars;
    if (variant && amount < 0) return 0;
    const std::int64_t a = std::min(amount, kMaxParticleAmount);
    std::int64_t count = 0;
    switch (kind) {
        case TParticleClass::Snow:
        case TParticleClass::Sparkle:
            // 1920 x 1080 is 2073600 pixels, which gives 92.
            count = area / 22500;
            break;
        case TParticleClass::Bubble:
            count = area / 202500;
            break;
        case TParticleClass::Hearts:
        case TParticleClass::Leaves:
            count = area / 225000;
            break;
        case TParticleClass::FallingFlowers:
            count = area / 155000;
            break;
        case TParticleClass::Stars:
            count = area / 322500;
            break;
        case TParticleClass::Petals: {
            // The petals drift sideways while they fall, so the band they start in is wider.
            const double band = std::nearbyint(static_cast<double>(h) / 0.25 * 0.3 + w);
            // For 1920 x 1080 the band is 1296 + 1920 = 3216 pixels wide, which gives 43 petals.
            count = static_cast<std::int64_t>(band) * h / 80000;
            break;
        }
        case TParticleClass::Bounce:
            count = 1;
            break;
        case TParticleClass::CustomSnow:
            // Division comes first and drops the remainder: 1920 x 1080 gives 4, times an amount
            // of 50 is 200.
            count = area / 425000 * a;
            break;
        case TParticleClass::CustomBubble:
            count = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(std::nearbyint(static_cast<double>(area) / 1025000.0 *
                                                            (static_cast<double>(a) * 1.2))));
            break;
        case TParticleClass::CustomStars:
            // Small monitors and an amount of 0 still get one star.
            count = std::max<std::int64_t>(1, area / 522500 * a);
            break;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, kMaxParticlesPerMonitor));
}

}  // namespace lumivale
