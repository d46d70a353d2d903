#pragma once
// Where a picture of imgW x imgH goes in an area of areaW x areaH: fitted inside (contain) or
// covering it (cover), centred. Pure arithmetic.
#include <cstdint>

#include "render/Geometry.h"

namespace lumivale {

// Keeps the proportions, touches two opposite edges, rounds the other side to nearest (ties to
// even). Any zero among the four gives the whole area.
TRect FitInsideRect(std::int32_t areaW, std::int32_t areaH, std::int32_t imgW, std::int32_t imgH);
// Keeps the proportions and covers the area; the offsets are zero or negative.
TRect CoverRect(std::int32_t areaW, std::int32_t areaH, std::int32_t imgW, std::int32_t imgH);

}  // namespace lumivale
