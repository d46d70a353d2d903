/*
 * Advances the registered animations from a single-shot timer and shows the monitors they marked.
 * Wake sets the first tick going, and Tick arms the timer again while something moves, with
 * TRefreshPacing working out the time to aim at. Marks made during a tick gather in bitsets that
 * ShowInvalidated empties when the animations are done, while marks made outside a tick are shown
 * before the call returns.
 */
#include "render/FrameClock.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

namespace lumivale {
namespace {

// A timer may fire up to this much of a period before the boundary it aimed at.
constexpr double kEarlyShare = 0.25;

}  // namespace

TRefreshPacing::TRefreshPacing(double refreshHz)
    : periodMs_(1000.0 / (refreshHz > 0 && refreshHz <= 500 ? refreshHz : 60.0)) {}

// At 50 Hz with an origin of 0, a tick at 19 ms gives floor(0.95 + 0.25) = 1 and aims at 40;
// without the early share it would aim at 20 and tick twice for one boundary.
double TRefreshPacing::NextTick(double nowMs) const {
    const double periods = std::floor((nowMs - originMs_) / periodMs_ + kEarlyShare);
    return originMs_ + (periods + 1) * periodMs_;
}

TFrameClock::TFrameClock(std::function<void(int monitor)> show) : show_(std::move(show)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TFrameClock::~TFrameClock() = default;

double TFrameClock::SteadyNowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TFrameClock::SetRefreshRate(double hz) {
    pacing_ = TRefreshPacing(hz);
    pacing_.Start(SteadyNowMs());
}

void TFrameClock::Add(TAnimation& animation) {
    if (std::find(animations_.begin(), animations_.end(), &animation) == animations_.end())
        animations_.push_back(&animation);
}

void TFrameClock::Remove(TAnimation& animation) {
    std::erase(animations_, &animation);
}

void TFrameClock::Wake() {
    if (ticking_) woken_ = true;  // scheduled when the tick ends
    if (timer_.isActive() || ticking_) return;
    // Boundaries count anew from the wake, so the first tick falls a whole period later.
    pacing_.Start(SteadyNowMs());
    ScheduleNext();
}

void TFrameClock::ScheduleNext() {
    const double now = SteadyNowMs();
    const double wait = pacing_.NextTick(now) - now;
    timer_.start(std::max(0, static_cast<int>(std::ceil(wait))));
}

void TFrameClock::Invalidate(int monitor) {
    if (monitor < 0 || monitor >= kMaxMonitors) return;
    invalid_.set(static_cast<std::size_t>(monitor));
    frameInvalid_.set(static_cast<std::size_t>(monitor));
    if (!ticking_) ShowInvalidated();
}

void TFrameClock::InvalidateOverlays(int monitor) {
    if (monitor < 0 || monitor >= kMaxMonitors) return;
    invalid_.set(static_cast<std::size_t>(monitor));
    if (!ticking_) ShowInvalidated();
}

bool TFrameClock::FrameChanged(int monitor) const {
    return monitor >= 0 && monitor < kMaxMonitors &&
           showingFrame_.test(static_cast<std::size_t>(monitor));
}

void TFrameClock::Tick() {
    const auto started = std::chrono::steady_clock::now();
    const double startedMs = SteadyNowMs();
    timer_.stop();
    ticking_ = true;
    woken_ = false;
    const std::uint32_t now = NowMs();
    bool moving = false;
    // An animation may add or remove animations while it ticks: go by a copy.
    const std::vector<TAnimation*> animations = animations_;
    // A removed animation may already be destroyed, so each pointer is looked up in the live list
    // before it is followed; one added during the tick waits for the next.
    for (TAnimation* a : animations)
        if (std::find(animations_.begin(), animations_.end(), a) != animations_.end())
            moving |= a->Tick(*this, now);
    ticking_ = false;
    ShowInvalidated();
    lastTickMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (moving || woken_) {
        // The next boundary after the one this tick served, however long the tick took.
        const double wait = pacing_.NextTick(startedMs) - SteadyNowMs();
        // At 50 Hz a tick begun at 20 and ended at 45 aims at 40, so the wait of -5 becomes 0.
        timer_.start(std::max(0, static_cast<int>(std::ceil(wait))));
    }
}

void TFrameClock::ShowInvalidated() {
    for (int m = 0; m < kMaxMonitors; ++m) {
        const auto i = static_cast<std::size_t>(m);
        if (!invalid_.test(i)) continue;
        // Cleared before the call, so that a mark made inside show_ stands as a new request
        // instead of being wiped afterwards.
        invalid_.reset(i);
        showingFrame_.set(i, frameInvalid_.test(i));
        frameInvalid_.reset(i);
        if (show_) show_(m);
        showingFrame_.reset(i);
    }
}

}  // namespace lumivale
