#pragma once
// Whether a show will play anything through the sound and video libraries: its melodies, its
// enter sounds or the user's own playlist unless the sound is muted, or a video item. A show that
// plays nothing never opens them.
#include "package/PackageReader.h"
#include "settings/SaverConfig.h"

namespace lumivale {

bool ShowPlaysMedia(const TPackage& package, const TSaverConfig& config);

}  // namespace lumivale
