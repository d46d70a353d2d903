#pragma once
// Which input ends the running saver: the decision of the application-wide input hook, kept
// free of window types so that every rule can be checked alone.
#include <QPoint>
#include <optional>
#include <string>

#include "host/PresenterKeys.h"
#include "settings/SaverConfig.h"

namespace lumivale {

// The distance the mouse may move from where it was when the saver was shown, on either axis,
// without counting as moved.
inline constexpr int kMouseJitter = 5;

enum class TInputKind {
    MouseMove,
    ButtonDown,
    KeyDown,
    KeyUp,
    ActivationLost,  // the application lost activation to another program
    Other,
};
enum class TMouseButton { Left, Right, Middle, Other };
enum class TKey { Escape, F1, F2, Other };

struct TInput {
    TInputKind Kind = TInputKind::Other;
    QPoint Position;  // desktop coordinates of mouse input
    TMouseButton Button = TMouseButton::Other;
    TKey Key = TKey::Other;
    bool OnToolbar = false;                      // a button press over the presentation toolbar
    TPresenterStep Step = TPresenterStep::None;  // what the key means to a presenter
};

struct TExitState {
    bool PresentationMode = false;
    bool Suspended = false;
    QPoint StartPoint;
    bool HasF1Url = false;
};

struct TExitDecision {
    bool Exit = false;
    bool ShowCursor = false;
    bool UseF1Url = false;  // the exit address becomes the F1 address
    bool SetWallpaper = false;
    bool ShowToolbar = false;   // presentation: show the toolbar and arm its hide timer
    bool NextItem = false;      // presentation: a click outside the toolbar, or a key forward
    bool PreviousItem = false;  // presentation: a key back (the toolbar's Back)
    std::optional<QPoint> NewStartPoint;
    bool Ignored = false;  // suspended: nothing at all happens, not even a finish request
};

// The input as one line of the saver's trace: "MouseMove 205 195", "ButtonDown Right",
// "KeyUp F1", "ActivationLost".
std::string DescribeInput(const TInput& input);

// The decision for one input, given the settings in force (after ApplyExitConditionRules).
TExitDecision DecideExit(const TInput& input, const TSaverConfig& settings,
                         const TExitState& state);

}  // namespace lumivale
