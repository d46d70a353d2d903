#pragma once
// The one frame clock of a saver, on the GUI thread. Whatever moves on the monitors (a
// transition, pan-and-zoom, GIF frames, video, the animated overlays) is an animation that the
// clock advances once per refresh of the display; an animation marks the monitors it changed,
// and after each tick the clock has each marked monitor composed and shown once. The clock
// ticks only while some animation still moves, and not at all when nothing does.
#include <QObject>
#include <QTimer>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumivale {

class TFrameClock;

class TAnimation {
  public:
    virtual ~TAnimation() = default;
    // Advances to `now` (the program's clock), marking the monitors it changed on `clock`.
    // False once it no longer moves.
    virtual bool Tick(TFrameClock& clock, std::uint32_t now) = 0;
};

// When the ticks fall: one per refresh period of the display, on the period's boundaries
// counted from when the clock started. A tick that comes a little early (the timer's
// millisecond grain) still counts for the boundary it aimed at, so two ticks never share one
// period; a tick that comes late is followed by the next boundary after it.
class TRefreshPacing {
  public:
    explicit TRefreshPacing(double refreshHz = 60);
    double PeriodMs() const { return periodMs_; }
    // Starts counting boundaries from `nowMs`.
    void Start(double nowMs) { originMs_ = nowMs; }
    // The time of the next boundary after a tick at `nowMs`.
    double NextTick(double nowMs) const;

  private:
    double periodMs_;
    double originMs_ = 0;
};

class TFrameClock final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxMonitors = 5;
    // A frame's length at 60 refreshes a second, whole milliseconds (the clock itself keeps to
    // the display's rate).
    static constexpr int kFrameMs = 16;

    // `show(monitor)` composes and shows the monitor's frame now; during it FrameChanged tells
    // whether the frame itself changed or only the animated overlays over it.
    explicit TFrameClock(std::function<void(int monitor)> show);
    ~TFrameClock() override;

    // The display's refresh rate (a rate of 0 or below, or above 500, counts as 60 Hz).
    void SetRefreshRate(double hz);
    double PeriodMs() const { return pacing_.PeriodMs(); }

    // Animations are not owned; each is removed before it goes.
    void Add(TAnimation& animation);
    void Remove(TAnimation& animation);
    // Something started to move: the clock ticks from now on until nothing moves.
    void Wake();
    bool Ticking() const { return timer_.isActive(); }

    // The monitor's frame changed and is shown after this tick (at once outside a tick).
    void Invalidate(int monitor);
    // Only the animated overlays over the monitor's frame changed.
    void InvalidateOverlays(int monitor);
    // While `show` runs: whether the monitor's frame changed since it was last shown.
    bool FrameChanged(int monitor) const;
    // One tick at the program's present time (the timer's, and tests').
    void Tick();
    // How long the last tick took, animations and showing the monitors together.
    double LastTickMs() const { return lastTickMs_; }

  private:
    void ShowInvalidated();
    void ScheduleNext();
    static double SteadyNowMs();

    std::function<void(int)> show_;
    QTimer timer_;
    TRefreshPacing pacing_;
    std::vector<TAnimation*> animations_;
    std::bitset<kMaxMonitors> invalid_;
    std::bitset<kMaxMonitors> frameInvalid_;
    std::bitset<kMaxMonitors> showingFrame_;
    bool ticking_ = false;
    bool woken_ = false;  // woken during a tick
    double lastTickMs_ = 0;
};

}  // namespace lumivale
