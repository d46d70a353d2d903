#pragma once
// Video and Flash items: which extensions they have, and where the panel that shows them goes
// on the main monitor for each size mode. Pure arithmetic; the random numbers are passed in.
#include <cstdint>
#include <string>

#include "render/Geometry.h"
#include "slideshow/RandomSource.h"

namespace lumivale {

// Upper-cased, dot included: ".SWF" and ".FLA".
bool IsFlashExtension(const std::string& ext);
// ".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".MOV", ".MP4", ".MKV", ".WEBM", ".M4V", ".OGV".
bool IsVideoExtension(const std::string& ext);

// The panel for a movie of `movie`'s size in size mode `mode` on a monitor of `monitor`'s size:
// mode 1 fills the monitor, 2 and 4 centre a movie that fits (else as 0), 0 fits it inside, 6
// covers the monitor, and the others put it at a random place (fitted inside when too big).
// An empty rectangle when the movie has no size.
TRect PlaceMediaPanel(std::int32_t mode, const TRect& movie, TPoint monitor,
                      const TRandomInt& random);

}  // namespace lumivale
