/*
 * Decides what one input does to a running saver, and words that input for the trace. DecideExit
 * changes nothing itself: it returns flags, and perhaps a new start point, for the caller to act
 * on. Suspension is settled first, then mouse movement apart from the other inputs, and last F1
 * and F2, which build on or overrule the exit found before them.
 */
#include "host/ExitRules.h"

#include <cstdlib>

namespace lumivale {

std::string DescribeInput(const TInput& input) {
    // The three tables are indexed by enum value, so their order must match the enums in the
    // header, and a new enumerator needs its entry here.
    static const char* const kinds[] = {"MouseMove", "ButtonDown",     "KeyDown",
                                        "KeyUp",     "ActivationLost", "Other"};
    static const char* const buttons[] = {"Left", "Right", "Middle", "Other"};
    static const char* const keys[] = {"Escape", "F1", "F2", "Other"};
    std::string text = kinds[static_cast<int>(input.Kind)];
    switch (input.Kind) {
        case TInputKind::MouseMove:
            text +=
                " " + std::to_string(input.Position.x()) + " " + std::to_string(input.Position.y());
            break;
        case TInputKind::ButtonDown:
            text += std::string(" ") + buttons[static_cast<int>(input.Button)];
            break;
        case TInputKind::KeyDown:
        case TInputKind::KeyUp:
            text += std::string(" ") + keys[static_cast<int>(input.Key)];
            break;
        default:
            break;
    }
    return text;
}

TExitDecision DecideExit(const TInput& input, const TSaverConfig& s, const TExitState& state) {
    TExitDecision d;
    if (state.Suspended) {
        d.Ignored = true;
        return d;
    }
    if (input.Kind == TInputKind::MouseMove) {
        // From a start at 200,200 the point 205,195 has not moved, as 5 is still within the
        // jitter, but 206,200 has; one axis is enough.
        const bool moved = std::abs(input.Position.x() - state.StartPoint.x()) > kMouseJitter ||
                           std::abs(input.Position.y() - state.StartPoint.y()) > kMouseJitter;
        if (moved && state.PresentationMode) {
            d.NewStartPoint = input.Position;
            d.ShowToolbar = true;
            d.ShowCursor = true;
        }
        if (moved && !s.ExitMouseMove) d.ShowCursor = true;
        d.Exit = moved && s.ExitMouseMove;
    } else {
        const bool key = input.Kind == TInputKind::KeyDown || input.Kind == TInputKind::KeyUp;
        const bool button =
            input.Kind == TInputKind::ButtonDown && input.Button != TMouseButton::Other;
        if (state.PresentationMode && button && input.Button == TMouseButton::Left &&
            !input.OnToolbar)
            d.NextItem = true;
        // A presenter's keys step through the slides, as the toolbar's Next and Back do.
        if (state.PresentationMode && input.Kind == TInputKind::KeyDown) {
            d.NextItem = d.NextItem || input.Step == TPresenterStep::Next;
            d.PreviousItem = input.Step == TPresenterStep::Back;
        }
        // Losing activation shares the switch of the mouse buttons. With ExitESC alone, pressing
        // Escape exits and releasing it does not.
        d.Exit = (s.ExitKeyboard && key) ||
                 (s.ExitMouseButton && (button || input.Kind == TInputKind::ActivationLost)) ||
                 (s.ExitESC && input.Kind == TInputKind::KeyDown && input.Key == TKey::Escape);
    }
    // F1 does not exit by itself: it only changes the address of an exit granted above, and only
    // on the press.
    if (d.Exit && input.Kind == TInputKind::KeyDown && input.Key == TKey::F1 && state.HasF1Url)
        d.UseF1Url = true;
    // Stands last because it withdraws the exit that ExitKeyboard may just have granted to this
    // press.
    if (input.Kind == TInputKind::KeyDown && input.Key == TKey::F2 && s.WallpaperKey) {
        d.Exit = false;
        d.SetWallpaper = true;
    }
    return d;
}

}  // namespace lumivale
