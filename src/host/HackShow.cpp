// The saver window as a display hack: its slides and overlays are drawn into the daemon's window
// (or the root window), and that window's end ends the saver.
#include "host/SaverMain.h"

namespace lumivale {

void TSSWindow::ShowInHackTarget(THackTarget& target) {
    target.SetContent(
        bands_, [this](int slot) { return GuardedContent(slot); }, background_);
    target.OnGone = [this] { CloseBySignal(); };
    for (int slot = 0; slot < monitorsUsed_; ++slot) target.Present(slot);
}

}  // namespace lumivale
