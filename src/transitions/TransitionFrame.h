#pragma once
// The running transition as a monitor's frame source: its frames are numbered as the engine
// shows them, each composed straight into the monitor's image.
#include "render/FrameSource.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {

class TTransitionFrame final : public TFrameSource {
  public:
    explicit TTransitionFrame(TTransitionEngine& engine) : engine_(engine) {}
    TPoint Size() const override { return engine_.FrameSize(); }
    TFrameId Current() const override { return {&engine_, engine_.FramesShown()}; }
    TRect Damage() const override { return engine_.FrameDamage(); }
    void Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                 bool holdsPrevious) override {
        engine_.ComposeFrame(dest, rect, bands, holdsPrevious);
    }
    const TBitmap32& Pixels() override;

  private:
    TTransitionEngine& engine_;
};

}  // namespace lumivale
