#pragma once
// Which effect and speed bring an item in, and how long a speed lasts.
#include <cstdint>
#include <string>

#include "package/Records.h"
#include "platform/Random.h"

namespace lumivale {

// Milliseconds of a transition at speed 1 (smooth) to 10 (fast); speed 6 lasts longer than 5.
// A speed outside 1..10 (a registry value or an item's) is taken as the nearest of them.
std::int32_t DurationBySpeed(std::int32_t speed);

// A uniformly drawn character of the selection string, as an effect number; 0 (no effect) for
// an empty selection. An effect listed twice is twice as likely.
int RandomEffect(const std::string& selection, TRandom& random);

struct EffectChoice {
    std::string Selection;  // effect numbers as bytes
    std::int32_t Speed = 0;
};

// The item's own selection and speed unless its ItemEffectSpeed is -1, else the global ones.
EffectChoice ChooseEffectFor(const TImgData& item, const std::string& globalSelection,
                             std::int32_t globalSpeed);

}  // namespace lumivale
