/*
 * Alternates two pictures in a fixed-size widget by running transitions between them, driven by a
 * polling timer and a frame clock. RequestPreview() only sets flags; TimerTick() later starts the
 * transition, whose frames are copied into shown_ and painted from there. Once stopped_ is set it
 * stays set, and no new preview can begin.
 */
#include "settingsui/EffectPreview.h"

#include <QPainter>

#include "platform/Clock.h"
#include "render/Bitmap32Qt.h"
#include "settingsui/PreviewPictures.h"

namespace lumivale {

TEffectPreview::TEffectPreview(QWidget* parent)
    : QWidget(parent),
      picture1_(DayPicture()),
      picture2_(NightPicture()),
      clock_([this](int) { update(); }),
      engine_(stopRequested_, random_) {
    setObjectName("imgPreviewTrans");
    setFixedSize(kPreviewWidth, kPreviewHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    clock_.Add(*this);
}

TEffectPreview::~TEffectPreview() {
    Stop();
    clock_.Remove(*this);
}

void TEffectPreview::Start() {
    if (stopped_) return;
    shown_.Assign(picture2_);
    update();
    timer_.start();
}

void TEffectPreview::Stop() {
    stopped_ = true;
    timer_.stop();
    if (engine_.Active()) {
        // The abort is followed by an immediate Advance() instead of waiting for another tick,
        // since the destructor removes this animation from the clock right after Stop().
        engine_.SetSkipFinalFrame();
        engine_.SetCompletion({});
        engine_.RequestAbort();
        engine_.Advance(NowMs());
    }
}

void TEffectPreview::RequestPreview() {
    if (stopped_) return;
    stopRequested_ = true;
    previewPending_ = true;
}

void TEffectPreview::TimerTick() {
    if (stopped_ || engine_.TransitionRunning() || !previewPending_) return;
    // With no row highlighted the request stays pending and is tried again at the next tick, 200
    // ms later.
    const int row = HighlightedRow ? HighlightedRow() : -1;
    if (row < 0) return;
    previewPending_ = false;
    const TBitmap32& incoming = previewToggle_ ? picture2_ : picture1_;
    const TBitmap32& outgoing = previewToggle_ ? picture1_ : picture2_;
    // StartTransition() is given its pictures by move, so it gets copies and the two members stay
    // usable for later previews.
    TBitmap32 in, out;
    in.Assign(incoming);
    out.Assign(outgoing);
    const bool started = engine_.StartTransition(
        [this](const TBitmap32& frame) {
            shown_.Assign(frame);
            clock_.Invalidate(0);
        },
        std::move(in), row + 1, kDurationMs, std::move(out));
    if (started) clock_.Wake();
    previewToggle_ = !previewToggle_;
}

bool TEffectPreview::Tick(TFrameClock&, std::uint32_t now) {
    if (!engine_.Active()) return false;
    engine_.Advance(now);
    return engine_.Active();
}

void TEffectPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (shown_.Empty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(0, 0, AsConstQImage(shown_));
    ++framesPainted_;
}

}  // namespace lumivale
