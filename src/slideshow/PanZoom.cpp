/*
 * Computes where a slide's picture lies and how far it is turned at a given moment. Start fixes
 * the end rectangle and the total angle once per slide, using the random generator; Update then
 * interpolates from the start towards them by eased time. Start must therefore run first, on the
 * same millisecond clock that Update is given. Results are left in CurrentRect and CurrentAngle
 * for the drawing code to read.
 */
#include "slideshow/PanZoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/MulDiv.h"

namespace lumivale {

std::int32_t UsableZoomStrength(std::int32_t strength) {
    return std::clamp(strength, 1, 10);
}

std::int32_t ZoomGrowth(std::int32_t width, std::int32_t strength, bool random, TRandom& rng) {
    const std::int32_t g = UsableZoomStrength(strength);
    // The divisors truncate before the width is divided: strength 3 gives 100 / 30 = 3 and 100 /
    // 12 = 8, so a width of 1000 grows by 333 + 125 = 458.
    const std::int32_t first = width / (100 / (g * 10));
    const std::int32_t second = width / (100 / (g * 4));
    return (random ? rng.Random(first) : first) + second;
}

std::int32_t EasedTime(std::int64_t elapsed, std::int32_t interval) {
    // A timer that fires late must not send the picture back towards its start.
    const std::int64_t I = std::max(interval, 0);
    const std::int64_t e = std::clamp<std::int64_t>(elapsed, 0, I);
    std::int64_t eased = e;
    // The three pieces join at 500 and I - 1500. With 10000 ms, 500 gives 125, 5000 gives 4500,
    // 9500 gives 8875 and 10000 gives 9000. Below 2000 ms the two ramps would overlap, so time
    // runs linearly up to the final clamp.
    if (I >= 2000) {
        if (e < 1000) {
            const double s = double(e) / 1000;
            eased = RoundEven(500 * s * s);
        } else if (I - e < 1000) {
            const double u = double(e - (I - 1000)) / 1000;
            eased = RoundEven(500 * (1 - (1 - u) * (1 - u))) + I - 1500;
        } else {
            eased = e - 500;
        }
    }
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(eased, 0, std::max<std::int64_t>(0, I - 1000)));
}

void TPanZoomMotion::Start(const TRect& imageRect, std::int32_t slideHeight,
                           const TPanZoomSettings& settings, TRandom& random, std::uint32_t now) {
    MotionStart = now;
    StartRect = EndRect = imageRect;
    const std::int32_t L = imageRect.Left, T = imageRect.Top, R = imageRect.Right,
                       B = imageRect.Bottom;
    if (settings.SlideZoom || settings.RotateZoom) {
        const std::int32_t w = R - L;
        const std::int32_t h = ZoomGrowth(w, settings.ZoomStrength, settings.ZoomRandom, random);
        const std::int32_t l = settings.SlideZoom ? random.Random(h) : h / 2;
        const std::int32_t r = w == 0 ? 0 : RoundEven(double(h) / w * (B - T));
        const std::int32_t t = settings.SlideZoom ? random.Random(r) : r / 2;
        // Whatever part of the growth does not go left or up goes right or down, so the size grows
        // by exactly h and r wherever the picture drifts.
        EndRect = {L - l, T - t, R + h - l, B + r - t};
    }
    CurrentRect = TFloatRect(StartRect);
    TotalRotation = 0;
    if (settings.RotateZoom) {
        if (T == 0 && B == slideHeight) {
            // A picture as high as the slide turns only as far as its grown corners allow.
            const double T2 = EndRect.Top, B2 = EndRect.Bottom, L2 = EndRect.Left,
                         R2 = EndRect.Right;
            const double d = std::hypot((B2 - T2) / 2, (R2 - L2) / 2);
            const double c = T2 + (B2 - T2) / 2;
            const auto degrees = [](double radians) { return radians * 180 / std::numbers::pi; };
            const auto arcsin = [](double x) { return std::asin(std::clamp(x, -1.0, 1.0)); };
            // Takes the edge with less grown picture beyond it and finds the turn that brings a
            // corner level with it. A 1600 x 900 picture grown evenly to 1824 x 1026 has d =
            // 1046.4, a = 25.5 and b = 29.4 degrees, so floor(-3.9) gives 4 degrees either way.
            const double a =
                (T - T2) > (B2 - B) ? degrees(arcsin((B - c) / d)) : degrees(arcsin((c - T) / d));
            const double b = degrees(arcsin(((B2 - T2) / 2) / d));
            TotalRotation = static_cast<std::int32_t>(std::floor(a - b));
            if (random.Random(2) == 0) TotalRotation = -TotalRotation;
        } else {
            TotalRotation = random.Random(11) - 5;
        }
    }
    CurrentAngle = 0;
}

bool TPanZoomMotion::Update(std::uint32_t now, std::int32_t interval) {
    if (!Moves()) return true;
    if (interval <= 0) return false;
    // The unsigned difference stays right when the millisecond counter wraps between Start and
    // now.
    const std::int64_t eased = EasedTime(static_cast<std::uint32_t>(now - MotionStart), interval);
    // Each edge moves (end - start) * e' / I: the product in 64 bits, so a long slide of a wide
    // picture cannot overflow it.
    const auto edge = [&](std::int32_t from, std::int32_t to) {
        return double((std::int64_t{to} - from) * eased) / interval + from;
    };
    CurrentRect = {edge(StartRect.Left, EndRect.Left), edge(StartRect.Top, EndRect.Top),
                   edge(StartRect.Right, EndRect.Right), edge(StartRect.Bottom, EndRect.Bottom)};
    CurrentAngle = double(eased) / interval * TotalRotation;
    return false;
}

}  // namespace lumivale
