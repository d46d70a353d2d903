#pragma once
// Pan-and-zoom and rotate-and-zoom: after a transition the shown picture drifts and grows (and
// turns) over the slide's display time, easing in during the first second and out during the
// last. Pure geometry: the clock and the random generator come from the caller.
#include <cstdint>

#include "platform/Random.h"
#include "render/Geometry.h"

namespace lumivale {

struct TPanZoomSettings {
    bool SlideZoom = false;   // "EffectSlideZoom": drift and grow
    bool RotateZoom = false;  // "EffectRotateZoom": grow and turn
    std::int32_t ZoomStrength = 1;
    bool ZoomRandom = false;
};

// ZoomStrength as the growth formula can use it: 1 to 10 (0 would divide by zero, 11 and more
// make a divisor zero).
std::int32_t UsableZoomStrength(std::int32_t strength);

// How much wider the picture grows over the slide: w div (100 div 10g) + w div (100 div 4g),
// the first term drawn at random below its value with ZoomRandom.
std::int32_t ZoomGrowth(std::int32_t width, std::int32_t strength, bool random, TRandom& rng);

// The eased time at `elapsed` ms into a slide of `interval` ms: accelerating over the first
// second and slowing down over the last, ending at interval - 1000 when the slide timer fires.
// A late timer leaves the picture where it arrived.
std::int32_t EasedTime(std::int64_t elapsed, std::int32_t interval);

class TPanZoomMotion {
  public:
    // AnimateGif's set-up for the slide just shown: `imageRect` where the picture lies in a
    // slide `slideHeight` pixels high.
    void Start(const TRect& imageRect, std::int32_t slideHeight, const TPanZoomSettings& settings,
               TRandom& random, std::uint32_t now);
    // UpdatePanZoom: the rectangle and angle at `now` for a slide of `interval` ms. True when
    // there is no motion at all.
    bool Update(std::uint32_t now, std::int32_t interval);
    bool Moves() const { return !(StartRect == EndRect) || TotalRotation != 0; }

    TRect StartRect, EndRect;
    TFloatRect CurrentRect;
    std::int32_t TotalRotation = 0;
    double CurrentAngle = 0;
    std::uint32_t MotionStart = 0;
};

}  // namespace lumivale
