/*
 * Owns the overlays of each monitor from creation to drawing. Build fills the arrays, drops the
 * overlays that report no artwork and notes whether a moving one is left. After that,
 * DrawMonitorOverlays turns the program's clock into a separate elapsed time for each monitor.
 * Entries may be null at any time, so each loop over them tests first.
 */
#include "overlays/OverlayTable.h"

#include <iostream>

#include "overlays/AnalogClock.h"
#include "overlays/Calendar.h"
#include "overlays/LocalClock.h"

namespace lumivale {
namespace {

template <typename Make>
std::unique_ptr<TOverlayAnimation> MakeOverlay(const char* what, Make make) {
    try {
        // Only exceptions derived from std::exception become an empty entry; others leave Build.
        return make();
    } catch (const std::exception& e) {
        std::cerr << "The " << what << " overlay is left out: " << e.what() << std::endl;
        return nullptr;
    }
}

}  // namespace

void TOverlayTable::Build(const TOverlayTableSetup& setup) {
    // Emptying first makes the later resize calls yield null entries instead of keeping overlays
    // of an earlier build.
    Clear();
    TLocalClock now = setup.Now ? setup.Now : SystemLocalClock();
    TRandom& random = setup.Random ? *setup.Random : GlobalRandom();
    TOverlayAnimations& mainArray = table_[0];
    mainArray.resize(kMainOverlayCount);
    if (!setup.HideClock)
        mainArray[0] = MakeOverlay("clock", [&] {
            return std::make_unique<TOverlayAnimationAnalogClock>(setup.Provider, random, now);
        });
    if (!setup.HideCalendar)
        mainArray[1] = MakeOverlay("calendar", [&] {
            return std::make_unique<TOverlayAnimationCalendar>(setup.Provider, random, now,
                                                               setup.Locale);
        });
    const int slotCount = std::clamp(setup.MonitorCount, 1, kOverlaySlots);
    for (int slot = 0; slot < slotCount; ++slot) {
        TOverlayAnimations& array = table_[slot];
        // Class 3 goes to entry 8 of the main array and to entry 3 of the others.
        const int first = slot == 0 ? kFirstMovingIndex : 0;
        array.resize(static_cast<std::size_t>(first + kOtherOverlayCount));
        // The array keeps its null entries here, so HasArray is true while AnyOverlay is false.
        if (!setup.MakeMovingThing) continue;
        for (int c = 0; c < kOtherOverlayCount; ++c)
            array[first + c] =
                MakeOverlay("moving", [&] { return setup.MakeMovingThing(c, slot); });
    }
    // The sweep: overlays without their artwork go.
    movingOverlaysActive_ = false;
    // The artwork test comes before the Moving test, so a dropped overlay can't keep the frame
    // clock busy.
    for (TOverlayAnimations& array : table_)
        for (auto& overlay : array) {
            if (overlay && !overlay->Initialized()) overlay.reset();
            if (overlay && overlay->Moving()) movingOverlaysActive_ = true;
        }
}

void TOverlayTable::Clear() {
    for (TOverlayAnimations& array : table_) array.clear();
    movingOverlaysActive_ = false;
    LastOverlayTick = {};
}

bool TOverlayTable::HasArray(int monitor) const {
    return monitor >= 0 && monitor < kOverlaySlots && !table_[monitor].empty();
}

bool TOverlayTable::AnyOverlay(int monitor) const {
    if (!HasArray(monitor)) return false;
    for (const auto& overlay : table_[monitor])
        if (overlay) return true;
    return false;
}

bool TOverlayTable::Changed(int monitor) const {
    if (!HasArray(monitor)) return false;
    for (const auto& overlay : table_[monitor])
        if (overlay && overlay->Changed()) return true;
    return false;
}

void TOverlayTable::DrawMonitorOverlays(TOverlayCanvas& target, int monitor, std::uint32_t now) {
    if (StopRequested && StopRequested->load()) return;
    if (!HasArray(monitor)) return;
    std::uint32_t& last = LastOverlayTick[monitor];
    // The unsigned difference survives a wrap of the clock: from 4294967290 to 10 gives 16. A
    // clock that stepped back gives a negative number, which becomes 0.
    const std::int32_t elapsed = last == 0 ? 0 : std::max(0, static_cast<std::int32_t>(now - last));
    // Zero is the mark for no earlier pass, so a pass at time 0 is stored as 1.
    last = now == 0 ? 1 : now;
    for (const auto& overlay : table_[monitor])
        if (overlay) overlay->Draw(target, elapsed);
}

void TOverlayTable::ResetOverlays(bool flag) {
    for (TOverlayAnimations& array : table_)
        for (const auto& overlay : array)
            if (overlay) overlay->Reset(flag);
}

}  // namespace lumivale
