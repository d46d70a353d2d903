/*
 * Picks a transition in stages that share no state: the item or the global settings supply a
 * selection and speed, one byte of the selection is drawn as the effect number, and the speed
 * indexes a table of durations.
 */
#include "transitions/EffectChoice.h"

#include <algorithm>
#include <array>

namespace lumivale {

std::int32_t DurationBySpeed(std::int32_t speed) {
    static constexpr std::array<std::int32_t, 10> kDurations = {15000, 10000, 6000, 4000, 3000,
                                                                3500,  2000,  1500, 1000, 500};
    return kDurations[static_cast<std::size_t>(std::clamp(speed, 1, 10) - 1)];
}

int RandomEffect(const std::string& selection, TRandom& random) {
    if (selection.empty()) return 0;
    const auto index = random.Random(static_cast<std::int32_t>(selection.size()));
    // Going through unsigned char keeps numbers above 127 positive: where char is signed, byte 138
    // would otherwise become -118.
    return static_cast<unsigned char>(selection[static_cast<std::size_t>(index)]);
}

EffectChoice ChooseEffectFor(const TImgData& item, const std::string& globalSelection,
                             std::int32_t globalSpeed) {
    if (item.ItemEffectSpeed != -1) return {item.ItemEffect, item.ItemEffectSpeed};
    return {globalSelection, globalSpeed};
}

}  // namespace lumivale
