#pragma once
// The moving slide as a monitor's frame source: the slide's motion, the frames it is drawn into
// or composed as, their numbers, and the static overlays drawn over each. Frames are numbered
// across slides, the number jumping where a new slide starts moving, so that a frame of one
// slide never counts as following a frame of the slide before.
#include <cstdint>
#include <functional>
#include <optional>

#include "render/FrameSource.h"
#include "slideshow/MovingSlide.h"

namespace lumivale {

struct TStaticOverlayDraw {
    // Draws the slide's static overlays (logo, label, news band) onto a whole frame.
    std::function<void(TBitmap32& frame)> Whole;
    // The same onto the part `clip` of a frame composed in parts (only its pixels written);
    // empty when the overlays cannot be drawn in parts.
    std::function<void(TBitmap32& frame, const TRect& clip)> Within;
};

class TMovingSlideFrame final : public TFrameSource {
  public:
    void SetStaticOverlays(TStaticOverlayDraw overlays) { overlays_ = std::move(overlays); }
    // The caller composes the frames where they are shown (Compose): they are not drawn into
    // the bitmap at each step, but for the last one, which stays as the slide, and when the
    // caller asks for the pixels.
    void SetComposedByCaller(bool composed) { composedByCaller_ = composed; }
    bool ComposedByCaller() const { return composedByCaller_; }

    // Sets the motion of a new slide up at `now`; false when nothing moves (then nothing
    // changed). Its first frame comes with the first Step.
    bool Start(TMovingSlideSetup setup, TRandom& random, std::uint32_t now);
    // Moves on to `now` (read when the step is made: a frame due then is not left for the next
    // tick); true when the frame changed.
    bool Step(std::uint32_t now);
    // Draws the frame as it stands now, opaque like every slide: it stays as the slot's slide.
    TBitmap32& Finish();
    // Ends the motion; the GIF's statistics, when it was one.
    std::optional<TGifStats> Stop(std::uint32_t now) { return slide_.Stop(now); }

    // The bitmap the frames are drawn into (empty before the first).
    TBitmap32& Bitmap() { return bitmap_; }
    const TBitmap32& Bitmap() const { return bitmap_; }
    std::uint64_t Number() const { return number_; }
    const TPanZoomMotion& Motion() const { return slide_.Motion(); }
    // Composes the part `rect` of the frame and its static overlays straight into dest, a
    // bitmap of the frame's size; false, writing nothing, when it cannot (then Pixels draws it).
    bool ComposeDirect(TBitmap32& dest, const TRect& rect);

    TPoint Size() const override { return {bitmap_.Width(), bitmap_.Height()}; }
    TFrameId Current() const override { return {&bitmap_, number_}; }
    TRect Damage() const override { return slide_.Damage(); }
    void Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                 bool holdsPrevious) override;
    const TBitmap32& Pixels() override;

  private:
    void Draw();

    TMovingSlide slide_;
    TStaticOverlayDraw overlays_;
    TBitmap32 bitmap_;
    TPoint size_;  // the slide's
    bool composedByCaller_ = false;
    // The number of the current frame, and of the one the bitmap holds.
    std::uint64_t number_ = 0;
    std::uint64_t drawn_ = 0;
};

}  // namespace lumivale
