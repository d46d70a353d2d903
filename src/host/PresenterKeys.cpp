/*
 * Sorts key codes into a step forward, a step back or none by a plain lookup; it keeps no state
 * and sees neither modifiers nor auto-repeat.
 */
#include "host/PresenterKeys.h"

#include <Qt>

namespace lumivale {

TPresenterStep PresenterStepForKey(int key) {
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            return TPresenterStep::Next;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_Backspace:
            return TPresenterStep::Back;
        default:
            return TPresenterStep::None;
    }
}

}  // namespace lumivale
