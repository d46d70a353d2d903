#pragma once
// Where overlays sit on a monitor. Pure geometry; div truncates toward zero.
#include <cstdint>
#include <optional>
#include <string_view>

#include "package/DataProvider.h"
#include "platform/Random.h"
#include "render/Geometry.h"

namespace lumivale {

// Position codes of the clock and the calendar: 0 centre, 1 top left, 2 top right, 3 top centre,
// 4 bottom left, 5 bottom right, 6 bottom centre, spacing s from the edges; 7 is a random code
// chosen anew at every slide. The top left of a w x h picture on a W x H target; nothing for
// codes outside 0..6 (the picture stays where it was).
std::optional<TPoint> PositionOnTarget(std::int32_t code, std::int32_t W, std::int32_t H,
                                       std::int32_t w, std::int32_t h, std::int32_t s);

inline constexpr std::int32_t kRandomPosition = 7;

// A code 0..6 other than the one another overlay published under `otherKey` ("ClockPos",
// "CalendPos"); −1 (no code) when that value is empty or not a number.
std::int32_t ChooseRandomPosition(TRandom& random, const TOverlayDataProvider& provider,
                                  std::string_view otherKey);

// Anchor codes of the logo and the labels: 0 top left, 1 top right, 2 top centre, 3 bottom
// left, 4 bottom right, 5 bottom centre, anything else centre. The rectangle of a w x h picture
// on a W x H target, offsetX and offsetY from the anchor's edges.
TRect PlaceRect(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h, std::int32_t anchor,
                std::int32_t offsetY, std::int32_t offsetX);

}  // namespace lumivale
