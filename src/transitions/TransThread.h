#pragma once
// One transition: the outgoing and incoming pictures, the frame being built, and the frame
// primitives every effect family draws with. The engine draws its frames one at a time on the
// GUI thread, as the frame clock ticks.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "render/Bitmap32.h"
#include "render/Geometry.h"
#include "render/ParallelBands.h"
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
    bool DrawFrameOfEffect();
    void DrawFinalFrame();

    // Frame primitives (software back end).
    bool BeginFrame(bool clear, TColor32 colour);
    void DrawIncoming(bool ok, std::uint8_t alpha);
    void DrawOutgoing(bool ok, std::uint8_t alpha);
    void DrawWork(bool ok, bool persist);
    bool BeginWorkTarget();
    void EndWorkTarget(bool ok, bool drawIncoming, std::uint8_t alpha);
    TRect DrawProjective(const TQuad& sourceQuad, const TBitmap32& source, const TQuad& destQuad,
                         const TDrawSettings& how);

    // The frame's last pass, left to whoever shows the frame: it writes the frame's pixels
    // within `rect` of `dest`, a bitmap of the frame's size (the window's own image), so that
    // they are written once. A family that composes every pixel of its frame sets it instead
    // of writing FrameImage; `clips` tells whether the pass can draw any part of the frame on
    // its own (else it draws the whole frame).
    using TLastPass = std::function<void(TBitmap32& dest, const TRect& rect)>;
    void DeferLastPass(TLastPass pass, bool clips);
    // The frame is the frame before it, pixel for pixel (a fade whose level has not moved):
    // nothing is drawn, nothing is damaged, and the frame before's last pass stays pending.
    void RepeatFrame();
    // Runs a pending last pass into FrameImage, which then holds the frame.
    void Materialize();
    // The frame last drawn, within `rect` of dest (a bitmap of the frame's size), in bands
    // when `bands` is given. `holdsFrameBefore`: dest holds the frame drawn before this one,
    // every pixel as it was composed (nothing drawn over it since).
    void ComposeInto(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                     bool holdsFrameBefore = false);
    // While a last pass runs: its dest holds the frame before, as that frame's pass left it,
    // so a pass may write only what changed.
    bool PassOverFrameBefore() const { return passOverFrameBefore_; }
    // The part of the frame that differs from the frame before it.
    TRect Damage() const { return damage_; }
    // The frame being drawn, composed whole by its last pass, differs from the frame drawn
    // before it only within `r`.
    void LimitDamage(const TRect& r) { damageLimit_ = r; }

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
    // The transition's time: the clock reading of the frame being drawn.
    std::uint32_t Now() const;
    std::int32_t Duration() const;

  private:
    void DrawSource(const TBitmap32& source, std::uint8_t alpha);
    void StartFrame();
    void EndFrame();
    void AddDamage(const TRect& r);
    // FrameImage equals Persistent but where the frame drew pictures that do not stay.
    void NotPersistent(const TRect& r);

    TTransitionEngine& engine_;
    TFrameSequence frames_;
    bool noEffect_ = false;
    TLastPass lastPass_;
    TLastPass passBefore_;  // the frame before's pending last pass, while a frame is drawn
    bool lastPassClips_ = false;
    bool repeated_ = false;
    bool passOverFrameBefore_ = false;
    TRect damage_;
    std::optional<TRect> damageLimit_;  // LimitDamage's, for the frame being drawn
    bool framed_ = false;               // the frame began from the persistent picture
    bool diverged_ = true;              // FrameImage may differ from Persistent anywhere
    std::vector<TRect> notPersistent_;  // where it differs otherwise, since the frame began
};

}  // namespace lumivale
