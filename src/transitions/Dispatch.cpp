/*
 * Chooses the function that plays a family of effects. The family comes from the effect's
 * catalogue entry, and the chosen runner tells the effects within it apart by its int argument.
 */
#include "transitions/Families.h"

namespace lumivale {

// Only the function's address is returned; no transition starts here.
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
        case EffectFamily::Ellipses:
            return DoEllipses;
        case EffectFamily::Shapes:
            return DoShapes;
        case EffectFamily::RandomShapes:
            return DoRandomShapes;
        case EffectFamily::Sweeps:
            return DoSweeps;
        case EffectFamily::Zooms:
            return DoZooms;
        case EffectFamily::Fades:
            return DoFades;
        case EffectFamily::FadeUnfolds:
            return DoFadeUnfolds;
        case EffectFamily::Flips:
            return DoFlips;
        case EffectFamily::Cubes:
            return DoCubes;
        case EffectFamily::ZoomInOut:
            return DoZoomInOut;
        case EffectFamily::Puzzles:
            return DoPuzzles;
        case EffectFamily::RotateZooms:
            return DoRotateZooms;
        default:
            // EffectFamily::None ends here, as does a family added without a case, so the caller
            // has to test for nullptr before calling the result.
            return nullptr;
    }
}

}  // namespace lumivale
