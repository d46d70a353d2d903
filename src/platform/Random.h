#pragma once
// The program's one random generator, replaceable in tests by seeding it. Random(n) is uniform
// over 0..n-1.
#include <cstdint>
#include <mutex>
#include <random>

namespace lumivale {

class TRandom {
  public:
    void Seed(std::uint64_t seed) {
        std::lock_guard guard(lock_);
        engine_.seed(seed);
    }
    // 0 when n <= 0.
    std::int32_t Random(std::int32_t n) {
        if (n <= 0) return 0;
        std::lock_guard guard(lock_);
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(engine_);
    }
    // Uniform in [0, 1).
    double Fraction() {
        std::lock_guard guard(lock_);
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }

  private:
    std::mutex lock_;
    std::mt19937_64 engine_{0x5eed};
};

inline TRandom& GlobalRandom() {
    static TRandom random;
    return random;
}

}  // namespace lumivale
