#pragma once
// Shared pieces of the family frame loops.
#include <cmath>
#include <cstdint>

#include "render/Geometry.h"
#include "transitions/MovingParts.h"
#include "transitions/TransThread.h"

namespace lumivale {

inline TRect RoundRect(const TFloatRect& r) {
    return {RoundEven(r.Left), RoundEven(r.Top), RoundEven(r.Right), RoundEven(r.Bottom)};
}

// The transition's length, never zero (it divides).
inline std::int32_t EffectDuration(const TTransThread& t) {
    return t.Duration() > 0 ? t.Duration() : 1;
}

// x raised to the next multiple of n.
inline std::int32_t RoundUpTo(std::int32_t x, std::int32_t n) {
    return x % n == 0 ? x : (x / n + 1) * n;
}

inline std::int32_t Ceil(double v) {
    return static_cast<std::int32_t>(std::ceil(v));
}
inline std::int32_t Floor(double v) {
    return static_cast<std::int32_t>(std::floor(v));
}

// Draws an in-place rectangle of the incoming picture, clipped to it.
inline void UncoverIncoming(TTransThread& t, bool ok, const TRect& r) {
    const TRect clipped = r.Intersect(TRect::FromSize(t.Width, t.Height));
    if (clipped.IsEmpty()) return;
    t.SourceRect = t.DestRect = clipped;
    t.DrawIncoming(ok, 255);
}

}  // namespace lumivale
