#pragma once
// The live preview of the highlighted effect (imgPreviewTrans): a 1000 ms transition between
// the two preview pictures, run by the transition engine on the GUI thread and advanced by the
// preview's own frame clock; each frame the engine shows is painted into this control by the
// GUI thread. A click in the effect list stops a running preview and asks for a new one; the
// 200 ms timer (tmrPreviewTrans) starts it once no preview runs.
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>

#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "render/FrameClock.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {

class TEffectPreview final : public QWidget, private TAnimation {
    Q_OBJECT
  public:
    static constexpr int kTimerMs = 200;
    static constexpr std::int32_t kDurationMs = 1000;

    explicit TEffectPreview(QWidget* parent);
    // Stops first: no frame is drawn or painted once the control goes.
    ~TEffectPreview() override;

    // The panel is set up: the control shows the second picture and the timer runs.
    void Start();
    // The timer stops and a running preview ends without another frame. Idempotent.
    void Stop();

    // lbEffectsClick: a running preview ends at its next frame; a new one is pending.
    void RequestPreview();
    // tmrPreviewTransTimer.
    void TimerTick();

    // The highlighted row (0-based; below 0 for none). Set by the effect list.
    std::function<int()> HighlightedRow;

    bool PreviewPending() const { return previewPending_; }
    bool PreviewToggle() const { return previewToggle_; }
    bool Stopped() const { return stopped_; }
    const TTransitionEngine& Engine() const { return engine_; }
    const TBitmap32& Shown() const { return shown_; }
    const QTimer& Timer() const { return timer_; }
    // The frames painted into the control so far.
    int FramesPainted() const { return framesPainted_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool Tick(TFrameClock& clock, std::uint32_t now) override;

    std::atomic<bool> stopRequested_{false};
    TRandom random_;
    TBitmap32 picture1_;  // ImgPT1
    TBitmap32 picture2_;  // ImgPT2
    TBitmap32 shown_;     // what the control shows: the last frame presented
    TFrameClock clock_;
    TTransitionEngine engine_;
    QTimer timer_;  // tmrPreviewTrans
    bool previewPending_ = false;
    bool previewToggle_ = false;
    bool stopped_ = false;
    int framesPainted_ = 0;
};

}  // namespace lumivale
