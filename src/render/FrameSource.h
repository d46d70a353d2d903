#pragma once
// What a monitor shows under its animated overlays, as one sequence of frames: a standing slide
// or a video frame, a transition, a moving slide. A source composes any rectangle of its current
// frame into an image of its size and says which frame that is and what changed from the frame
// before it, so that whoever shows it writes only what changed and never needs to know which kind
// of source it is.
#include <cstdint>

#include "render/Bitmap32.h"
#include "render/ParallelBands.h"

namespace lumivale {

// A frame's identity: the sequence it belongs to, and its number there.
struct TFrameId {
    const void* Sequence = nullptr;
    std::uint64_t Number = 0;
    bool operator==(const TFrameId&) const = default;
    // This frame comes right after `before` in the same sequence.
    bool Follows(const TFrameId& before) const {
        return Sequence != nullptr && Sequence == before.Sequence && Number == before.Number + 1;
    }
};

class TFrameSource {
  public:
    virtual ~TFrameSource() = default;
    // The size of its frames.
    virtual TPoint Size() const = 0;
    // The frame it shows now.
    virtual TFrameId Current() const = 0;
    // The part of the current frame that differs from the frame numbered one less.
    virtual TRect Damage() const = 0;
    // Composes the part `rect` of the current frame into dest, an image of Size(), in bands when
    // `bands` is given. `holdsPrevious`: dest holds the frame numbered one less, every pixel as
    // composed (nothing drawn over it), so only what changed need be written.
    virtual void Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                         bool holdsPrevious) = 0;
    // The current frame as a bitmap, its pixels up to date (for showing it scaled).
    virtual const TBitmap32& Pixels() = 0;
};

// A bitmap that stands as it is: each of its frames is the whole bitmap again.
class TStillFrame final : public TFrameSource {
  public:
    TStillFrame() = default;
    explicit TStillFrame(const TBitmap32* bitmap) : bitmap_(bitmap) {}
    void Show(const TBitmap32* bitmap) { bitmap_ = bitmap; }
    TPoint Size() const override { return {bitmap_->Width(), bitmap_->Height()}; }
    TFrameId Current() const override { return {bitmap_, 0}; }
    TRect Damage() const override { return bitmap_->BoundsRect(); }
    void Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                 bool holdsPrevious) override;
    const TBitmap32& Pixels() override { return *bitmap_; }

  private:
    const TBitmap32* bitmap_ = nullptr;
};

// Copies the part `rect` of source into dest at the same place (both at least that large), in
// bands when given.
void CopyRect(TBitmap32& dest, const TBitmap32& source, const TRect& rect, TBandWorkers* bands);
// Fills the part `rect` of dest with one colour, in bands when given.
void FillRect(TBitmap32& dest, const TRect& rect, std::uint32_t argb, TBandWorkers* bands);

}  // namespace lumivale
