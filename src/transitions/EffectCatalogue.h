#pragma once
// The 138 transition effects: number, name, family and member number within the family, in one
// table that feeds the engine's dispatch, the effect list and the names. A family is registered
// here and nowhere else.
#include <array>
#include <cstdint>
#include <string_view>

#include "transitions/FrameSequence.h"

namespace lumivale {

inline constexpr int kEffectCount = 138;

class TTransThread;

// A family draws the frames of its members into the transition's canvas (see FrameSequence.h).
using TFamilyEntry = TFrameSequence (*)(TTransThread& t, int member);

struct TEffectFamily {
    std::string_view Name;  // as traces and tests know it ("DoSlides")
    TFamilyEntry Entry;
};

struct EffectInfo {
    int Number;             // 1..138; the effect list's row
    std::string_view Name;  // the list's text
    const TEffectFamily* Family;
    int Member;  // 1-based number within the family
};

extern const std::array<EffectInfo, kEffectCount> kEffects;

// The effect of a number 1..138; nullptr for 0 (no effect) and anything else.
const EffectInfo* FindEffect(int number);

}  // namespace lumivale
