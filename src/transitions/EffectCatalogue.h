#pragma once
// The 138 transition effects: number, name, family and member number within the family, in one
// table that feeds the engine's dispatch, the effect list and the names.
#include <array>
#include <cstdint>
#include <string_view>

namespace lumivale {

inline constexpr int kEffectCount = 138;

enum class EffectFamily {
    None,
    Slides,
    Unfolds,
    LineDrops,
    BoxOut,
    BoxIn,
    Ellipses,
    Shapes,
    RandomShapes,
    Sweeps,
    Zooms,
    Fades,
    FadeUnfolds,
    Flips,
    Cubes,
    ZoomInOut,
    Puzzles,
    RotateZooms,
};

struct EffectInfo {
    int Number;             // 1..138; the effect list's row
    std::string_view Name;  // the list's text
    EffectFamily Family;
    int Member;  // 1-based number within the family
};

extern const std::array<EffectInfo, kEffectCount> kEffects;

// The effect of a number 1..138; nullptr for 0 (no effect) and anything else.
const EffectInfo* FindEffect(int number);

// The family's operation name, as traces and tests know it ("DoSlides").
std::string_view FamilyName(EffectFamily family);

}  // namespace lumivale
