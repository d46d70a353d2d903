#pragma once
// One transition: copies of the outgoing and incoming pictures, the frame being built, and the
// frame primitives every effect family draws with. Runs on its own thread; the engine owns it.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "render/Bitmap32.h"
#include "render/Geometry.h"
#include "transitions/FrameTarget.h"

namespace lumivale {

class TTransitionEngine;

using TFrameHook = std::function<void(TBitmap32& frame)>;
using TQuad = std::array<TFloatPoint, 4>;  // top-left, top-right, bottom-right, bottom-left

class TTransThread {
  public:
    TTransThread(TTransitionEngine& engine, int effect, TBitmap32 oldImage, TFrameHook frameHook,
                 TBitmap32 newImage, std::shared_ptr<TFrameTarget> target);

    // The whole transition: the family's frames, then the final frame.
    void Execute();

    // Frame primitives (software back end).
    bool BeginFrame(bool clear, TColor32 colour);
    void DrawIncoming(bool ok, std::uint8_t alpha);
    void DrawOutgoing(bool ok, std::uint8_t alpha);
    void DrawWork(bool ok, bool persist);
    bool BeginWorkTarget();
    void EndWorkTarget(bool ok, bool drawIncoming, std::uint8_t alpha);
    void Present();
    TRect DrawProjective(const TQuad& sourceQuad, const TBitmap32& source, const TQuad& destQuad);

    // The family's loop goes on while this is true.
    bool KeepGoing() const;

    int EffectIndex = 0;
    TBitmap32 NewImage;
    TBitmap32 OldImage;
    TBitmap32 WorkImage;
    TBitmap32 FrameImage;
    TFrameHook FrameHook;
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
    bool Pacing = true;

    TTransitionEngine& Engine() { return engine_; }
    std::int32_t Duration() const;

  private:
    void DrawSource(const TBitmap32& source, std::uint8_t alpha);
    void PresentFrame();

    TTransitionEngine& engine_;
    std::shared_ptr<TFrameTarget> target_;
};

// After a frame is presented: a little more than 15 ms pass before the next one.
void PaceFrame(const TTransThread& t);

}  // namespace lumivale
