#include "render/FrameClock.h"

#include <algorithm>
#include <chrono>

#include "platform/Clock.h"

namespace lumivale {

TFrameClock::TFrameClock(std::function<void(int monitor)> show) : show_(std::move(show)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TFrameClock::~TFrameClock() = default;

void TFrameClock::Add(TAnimation& animation) {
    if (std::find(animations_.begin(), animations_.end(), &animation) == animations_.end())
        animations_.push_back(&animation);
}

void TFrameClock::Remove(TAnimation& animation) {
    std::erase(animations_, &animation);
}

void TFrameClock::Wake() {
    if (!timer_.isActive()) timer_.start();
}

void TFrameClock::Invalidate(int monitor) {
    if (monitor < 0 || monitor >= kMaxMonitors) return;
    invalid_.set(static_cast<std::size_t>(monitor));
    if (!ticking_) ShowInvalidated();
}

void TFrameClock::Tick() {
    const auto started = std::chrono::steady_clock::now();
    ticking_ = true;
    const std::uint32_t now = NowMs();
    bool moving = false;
    // An animation may add or remove animations while it ticks: go by a copy.
    const std::vector<TAnimation*> animations = animations_;
    for (TAnimation* a : animations)
        if (std::find(animations_.begin(), animations_.end(), a) != animations_.end())
            moving |= a->Tick(*this, now);
    ticking_ = false;
    ShowInvalidated();
    lastTickMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!moving) timer_.stop();
}

void TFrameClock::ShowInvalidated() {
    for (int m = 0; m < kMaxMonitors; ++m) {
        if (!invalid_.test(static_cast<std::size_t>(m))) continue;
        invalid_.reset(static_cast<std::size_t>(m));
        if (show_) show_(m);
    }
}

}  // namespace lumivale
