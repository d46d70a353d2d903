/*
 * Couples the overlay table to the frame clock by two routes. Tick marks the monitors at each
 * frame and asks for more frames while moving overlays exist. For the rest a single-shot timer
 * runs Refresh, which restarts it for the next second, so the constructor's first start begins the
 * chain.
 */
#include "overlays/OverlayAnimator.h"

#include <algorithm>

namespace lumivale {

TOverlayAnimator::TOverlayAnimator(TOverlayTable& table, TFrameClock& clock, TLocalClock now)
    : table_(table), clock_(clock), now_(std::move(now)) {
    refresh_.setSingleShot(true);
    refresh_.setTimerType(Qt::PreciseTimer);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    clock_.Add(*this);
    if (table_.MovingOverlaysActive()) clock_.Wake();
    bool standing = false;
    for (int m = 0; m < kOverlaySlots; ++m)
        if (table_.AnyOverlay(m)) standing = true;
    if (standing) refresh_.start(0);
}

TOverlayAnimator::~TOverlayAnimator() {
    clock_.Remove(*this);
}

bool TOverlayAnimator::Tick(TFrameClock& clock, std::uint32_t) {
    if (!table_.MovingOverlaysActive()) return false;
    DrawOtherMonitors(clock, -1);
    return true;
}

void TOverlayAnimator::DrawOtherMonitors(TFrameClock& clock, int skipMonitor) {
    for (int m = 0; m < kOverlaySlots; ++m)
        if (m != skipMonitor && table_.AnyOverlay(m)) clock.InvalidateOverlays(m);
}

void TOverlayAnimator::Refresh() {
    // While the clock ticks for moving overlays every monitor is shown anyway.
    if (!table_.MovingOverlaysActive())
        for (int m = 0; m < kOverlaySlots; ++m)
            if (table_.Changed(m)) clock_.InvalidateOverlays(m);
    // Just after the next change of the local second.
    const int ms = now_ ? now_().time().msec() : 0;
    // At 300 ms into the second this waits 705 ms; at 990 the computed 15 ms is raised to 20.
    refresh_.start(std::clamp(1000 - ms + 5, 20, 1005));
}

}  // namespace lumivale
