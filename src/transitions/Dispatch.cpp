#include "transitions/Families.h"

namespace lumivale {

TFamilyRunner RunnerFor(EffectFamily family) {
    switch (family) {
        case EffectFamily::Slides:
            return DoSlides;
        case EffectFamily::Unfolds:
            return DoUnfolds;
        case EffectFamily::LineDrops:
            return DoLineDrops;
        case EffectFamily::BoxOut:
            return DoBoxOut;
        case EffectFamily::BoxIn:
            return DoBoxIn;
        default:
            return nullptr;  // shaped wipes, zooms, fades, flips, cubes, puzzles, rotations
    }
}

}  // namespace lumivale
