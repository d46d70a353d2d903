/*
 * Gives the engine's current frame, or a shared empty bitmap when none runs.
 */
#include "transitions/TransitionFrame.h"

namespace lumivale {

const TBitmap32& TTransitionFrame::Pixels() {
    static const TBitmap32 none;
    const TBitmap32* frame = engine_.CurrentFrame();
    return frame ? *frame : none;
}

}  // namespace lumivale
