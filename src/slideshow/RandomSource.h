#pragma once
// The slideshow's random numbers come through this one function type, so tests can seed or
// script them: random(n) is uniform in 0 .. n - 1, and 0 for n <= 0.
#include <cstdint>
#include <functional>
#include <random>

namespace lumivale {

using TRandomInt = std::function<std::int32_t(std::int32_t n)>;

// A uniform generator seeded once.
class TSeededRandom {
  public:
    explicit TSeededRandom(std::uint32_t seed) : engine_(seed) {}
    std::int32_t operator()(std::int32_t n) {
        if (n <= 0) return 0;
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(engine_);
    }

  private:
    std::mt19937 engine_;
};

}  // namespace lumivale
