#pragma once
// The keys of a presentation: what a presenter's remote sends (Page Down and Page Up), the
// arrows and the keys slide programs use, each a step forward or back like the toolbar's Next
// and Back buttons.
namespace lumivale {

enum class TPresenterStep { None, Next, Back };

// The step for a key (a Qt::Key value): Right, Down, Page Down and Space go forward; Left, Up,
// Page Up and Backspace go back; every other key is no step.
TPresenterStep PresenterStepForKey(int key);

}  // namespace lumivale
