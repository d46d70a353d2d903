/*
 * Answers from the package's lists and the configuration alone, without making a player; muting
 * rules out the sounds, yet one video item still counts.
 */
#include "sound/ShowMedia.h"

#include <algorithm>

#include "package/Records.h"

namespace lumivale {

bool ShowPlaysMedia(const TPackage& package, const TSaverConfig& config) {
    const bool sound =
        !package.Melodies.empty() || !package.EnterSounds.empty() || config.UseCustomPlaylist;
    if (sound && !config.Mute) return true;
    return std::any_of(package.Items.begin(), package.Items.end(), [](const TImgData& item) {
        return KindOfItem(item.Ext) == ItemKind::Video;
    });
}

}  // namespace lumivale
