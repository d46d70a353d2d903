#pragma once
// The one frame clock of a saver, on the GUI thread. Whatever moves on the monitors (a
// transition, pan-and-zoom, GIF frames, video, the animated overlays) is an animation that the
// clock advances at the display rate; an animation marks the monitors it changed, and after
// each tick the clock has each marked monitor composed and shown once. The clock ticks only
// while some animation still moves, and not at all when nothing does.
#include <QObject>
#include <QTimer>
#include <bitset>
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

class TFrameClock final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFrameMs = 16;  // 60 frames a second
    static constexpr int kMaxMonitors = 5;

    // `show(monitor)` composes and shows the monitor's frame now.
    explicit TFrameClock(std::function<void(int monitor)> show);
    ~TFrameClock() override;

    // Animations are not owned; each is removed before it goes.
    void Add(TAnimation& animation);
    void Remove(TAnimation& animation);
    // Something started to move: the clock ticks from now on until nothing moves.
    void Wake();
    bool Ticking() const { return timer_.isActive(); }

    // The monitor's frame changed and is shown after this tick (at once outside a tick).
    void Invalidate(int monitor);
    // One tick at the program's present time (the timer's, and tests').
    void Tick();
    // How long the last tick took, animations and showing the monitors together.
    double LastTickMs() const { return lastTickMs_; }

  private:
    void ShowInvalidated();

    std::function<void(int)> show_;
    QTimer timer_;
    std::vector<TAnimation*> animations_;
    std::bitset<kMaxMonitors> invalid_;
    bool ticking_ = false;
    double lastTickMs_ = 0;
};

}  // namespace lumivale
