#pragma once
// The slideshow's random numbers come through this one function type, so tests can seed or
// script them: random(n) is uniform in 0 .. n - 1, and 0 for n <= 0.
#include <cstdint>
#include <functional>

#include "platform/Random.h"

namespace lumivale {

using TRandomInt = std::function<std::int32_t(std::int32_t n)>;

// random(n) drawn from a generator: the program's one, or a seeded one in tests.
inline TRandomInt RandomIntOf(TRandom& generator) {
    return [&generator](std::int32_t n) { return generator.Random(n); };
}

}  // namespace lumivale
