#include "slideshow/MovingSlideFrame.h"

namespace lumivale {

bool TMovingSlideFrame::Start(TMovingSlideSetup setup, TRandom& random, std::uint32_t now) {
    const TBitmap32* background = setup.Background;
    if (!slide_.Start(std::move(setup), random, now)) return false;
    size_ = background ? TPoint{background->Width(), background->Height()} : TPoint{};
    // No frame of this slide follows one of the slide before.
    number_ += 2;
    return true;
}

bool TMovingSlideFrame::Step(std::uint32_t now) {
    if (!slide_.Advance(now)) return false;
    ++number_;
    if (!composedByCaller_) {
        Draw();
        return true;
    }
    // The caller composes it; the bitmap stands for the frame, of its size.
    if (size_ != TPoint{} && (bitmap_.Width() != size_.X || bitmap_.Height() != size_.Y))
        bitmap_.SetSize(size_.X, size_.Y);
    return true;
}

TBitmap32& TMovingSlideFrame::Finish() {
    Draw();
    bitmap_.ResetAlpha(255);
    return bitmap_;
}

void TMovingSlideFrame::Draw() {
    slide_.Draw(bitmap_);
    if (overlays_.Whole) overlays_.Whole(bitmap_);
    drawn_ = number_;
}

bool TMovingSlideFrame::ComposeDirect(TBitmap32& dest, const TRect& rect) {
    // Overlays that cannot be drawn in parts: the frame is drawn whole.
    const bool overlaysWithin = !overlays_.Whole || overlays_.Within;
    if (!composedByCaller_ || !overlaysWithin || !slide_.Compose(dest, rect)) return false;
    if (overlays_.Within) overlays_.Within(dest, rect);
    return true;
}

void TMovingSlideFrame::Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands, bool) {
    if (ComposeDirect(dest, rect)) return;
    CopyRect(dest, Pixels(), rect, bands);
}

const TBitmap32& TMovingSlideFrame::Pixels() {
    if (drawn_ != number_) Draw();
    return bitmap_;
}

}  // namespace lumivale
