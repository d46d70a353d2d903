#pragma once
// The animated overlays on the frame clock. While some moving overlay exists (snow, bubbles ...)
// the clock keeps ticking and every monitor with overlays is shown at each tick. The clock and
// the calendar alone never keep it ticking: a timer set just after each change of the local
// second shows the main monitor only when one of them would draw something new.
#include <QObject>
#include <QTimer>
#include <functional>

#include "overlays/OverlayTable.h"
#include "render/FrameClock.h"

namespace lumivale {

class TOverlayAnimator final : public QObject, public TAnimation {
    Q_OBJECT
  public:
    // The table and the clock outlive the animator.
    TOverlayAnimator(TOverlayTable& table, TFrameClock& clock, TLocalClock now);
    ~TOverlayAnimator() override;

    bool Tick(TFrameClock& clock, std::uint32_t now) override;
    // Marks every used monitor but skipMonitor for showing (−1 for all).
    void DrawOtherMonitors(TFrameClock& clock, int skipMonitor);
    // Shows the monitors whose standing overlays changed, then waits for the next second.
    void Refresh();

  private:
    TOverlayTable& table_;
    TFrameClock& clock_;
    TLocalClock now_;
    QTimer refresh_;
};

}  // namespace lumivale
