#pragma once
// Integer helpers with the rounding rules the drawing code relies on.
#include <cmath>
#include <cstdint>

namespace lumivale {

// a * b / c with a 64-bit intermediate, rounded to nearest with halves away from zero.
// A zero divisor gives -1, as the platform function it replaces does.
constexpr std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t p = std::int64_t{a} * b;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t n = p < 0 ? -p : p;
    const std::int64_t d = c < 0 ? -std::int64_t{c} : std::int64_t{c};
    const std::int64_t q = (2 * n + d) / (2 * d);
    return static_cast<std::int32_t>(negative ? -q : q);
}

// Rounding of a floating value to nearest with ties to even (the default rounding mode).
inline std::int32_t RoundEven(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Truncation toward zero of a coordinate computed in floating point.
inline std::int32_t Trunc(double v) {
    return static_cast<std::int32_t>(v);
}

}  // namespace lumivale
