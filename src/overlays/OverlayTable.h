#pragma once
// The animated overlays of every monitor: one array per monitor slot, drawn in index order.
// The main monitor's array has 17 entries (the clock, the calendar, three unused entries, then
// the twelve moving-things classes), the others 12 (the moving-things classes only); an entry
// is an overlay or none. Only overlays that found their artwork stay in the table.
#include <QDateTime>
#include <QLocale>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "overlays/OverlayAnimation.h"
#include "platform/Random.h"

namespace lumivale {

inline constexpr int kOverlaySlots = 5;
inline constexpr int kMainOverlayCount = 17;
inline constexpr int kOtherOverlayCount = 12;
inline constexpr int kFirstMovingIndex = 5;  // of the main monitor's array

using TOverlayAnimations = std::vector<std::unique_ptr<TOverlayAnimation>>;
// The local date and time (the wall clock, replaceable in tests).
using TLocalClock = std::function<QDateTime()>;

struct TOverlayTableSetup {
    TOverlayDataProvider* Provider = nullptr;
    std::int32_t MonitorCount = 1;  // slots used, 1 .. kOverlaySlots
    bool HideClock = false;
    bool HideCalendar = false;
    TRandom* Random = nullptr;
    TLocalClock Now;  // empty: the system's local time
    QLocale Locale;   // weekday and month names, first day of the week
    // The moving-things overlay of class index 0 .. 11 for a monitor slot; empty gives none.
    std::function<std::unique_ptr<TOverlayAnimation>(int classIndex, int slot)> MakeMovingThing;
};

class TOverlayTable {
  public:
    // Makes every array and sweeps out the overlays that found no artwork. An overlay whose
    // making fails (a package read error) is left out and reported on stderr.
    void Build(const TOverlayTableSetup& setup);
    void Clear();

    // After Build: some overlay other than the clock and the calendar remains.
    bool MovingOverlaysActive() const { return movingOverlaysActive_; }
    // The monitor's array has entries (the slot is used), even if all are none.
    bool HasArray(int monitor) const;
    // Some overlay of the monitor would draw something else now.
    bool Changed(int monitor) const;
    bool AnyOverlay(int monitor) const;
    const TOverlayAnimations& Array(int monitor) const { return table_.at(monitor); }

    // The overlay pass of one monitor at `now` (the program's clock): each overlay advances by
    // the time since the monitor's last pass (0 the first time, never negative) and draws.
    void DrawMonitorOverlays(TOverlayCanvas& target, int monitor, std::uint32_t now);
    // Reset (flag) of every overlay, array 0 first, each array in index order.
    void ResetOverlays(bool flag);

    // The program's clock at each monitor's last pass; 0 = never.
    std::array<std::uint32_t, kOverlaySlots> LastOverlayTick{};
    // Set while the saver stops: the passes draw nothing.
    const std::atomic<bool>* StopRequested = nullptr;

  private:
    std::array<TOverlayAnimations, kOverlaySlots> table_;
    bool movingOverlaysActive_ = false;
};

}  // namespace lumivale
