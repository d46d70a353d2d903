#pragma once
// One transition: the outgoing and incoming pictures, the frame being built, and the frame
// primitives every effect family draws with. The engine draws its frames one at a time on the
// GUI thread, as the frame clock ticks.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "render/Bitmap32.h"
#include "render/Geometry.h"
#include "transitions/FrameSequence.h"

namespace lumivale {

class TTransitionEngine;

using TQuad = std::array<TFloatPoint, 4>;  // top-left, top-right, bottom-right, bottom-left

class TTransThread {
  public:
    TTransThread(TTransitionEngine& engine, int effect, TBitmap32 oldImage, TBitmap32 newImage);

    // Makes the scratch pictures and picks the family: after it, each DrawNextFrame draws one
    // frame of the effect, and DrawFinalFrame the incoming picture whole.
    void Prepare();
    // False once the effect has no more frames (a failing family ends its effect).
    bool DrawNextFrame();
    void DrawFinalFrame();

    // Frame primitives (software back end).
    bool BeginFrame(bool clear, TColor32 colour);
    void DrawIncoming(bool ok, std::uint8_t alpha);
    void DrawOutgoing(bool ok, std::uint8_t alpha);
    void DrawWork(bool ok, bool persist);
    bool BeginWorkTarget();
    void EndWorkTarget(bool ok, bool drawIncoming, std::uint8_t alpha);
    TRect DrawProjective(const TQuad& sourceQuad, const TBitmap32& source, const TQuad& destQuad);

    int EffectIndex = 0;
    TBitmap32 NewImage;
    TBitmap32 OldImage;
    TBitmap32 WorkImage;
    TBitmap32 FrameImage;
    TBitmap32 Persistent;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TRect SourceRect;
    TRect DestRect;
    TFloatRect SourceRectF;
    TFloatRect DestRectF;
    TQuad SourceQuad{};
    TQuad DestQuad{};
    bool UseFloatRects = false;
    bool UseQuads = false;
    std::uint32_t StartTime = 0;

    TTransitionEngine& Engine() { return engine_; }
    std::int32_t Duration() const;

  private:
    void DrawSource(const TBitmap32& source, std::uint8_t alpha);

    TTransitionEngine& engine_;
    TFrameSequence frames_;
    bool noEffect_ = false;
};

}  // namespace lumivale
