/*
 * Animates one slide whose picture pans, zooms or is an animated GIF. After Start, each Advance
 * moves the motion and the GIF on and works out damage_, the area to repaint; Draw or Compose then
 * paints that state. Stop ends the slide and returns the GIF's statistics, if it had one.
 */
#include "slideshow/MovingSlide.h"

#include <algorithm>

#include "slideshow/PanZoomFrame.h"

namespace lumivale {

bool TMovingSlide::Start(TMovingSlideSetup setup, TRandom& random, std::uint32_t now) {
    // Must come before the new setup is stored, because Stop clears setup_.
    Stop(now);
    setup_ = std::move(setup);
    const std::int32_t slideHeight = setup_.Background ? setup_.Background->Height() : 0;
    motion_.Start(setup_.ImageRect, slideHeight, setup_.PanZoom, random, now);
    if (setup_.Background == nullptr || setup_.Background->Empty() ||
        setup_.ImageFrame == nullptr || setup_.ImageFrame->Empty()) {
        setup_ = {};
        return false;
    }
    if (setup_.Gif) {
        gif_ = std::make_unique<TGifAnimation>(std::move(setup_.Gif), setup_.GifLayout);
        playback_.Start(now, setup_.GifFirstDelayMs);
        gifStats_ = {};
        // Starts at 1 for the picture already in ImageFrame.
        gifStats_.GifFrames = 1;
        gifStartMs_ = now;
    }
    moving_ = motion_.Moves() || gif_ != nullptr;
    // A slide that stands still keeps no hold on the bitmaps it was given.
    if (!moving_) setup_ = {};
    drawnCurrent_ = false;
    // The whole slide counts as the former picture area, so the first Advance repaints everything.
    pictureBounds_ = damage_ = setup_.Background ? setup_.Background->BoundsRect() : TRect{};
    return moving_;
}

bool TMovingSlide::AdvanceGif(std::uint32_t now) {
    if (!gif_ || !playback_.Due(now)) return false;
    std::optional<TGifAnimation::TFrame> next = gif_->TakeNext();
    if (!next) return false;  // still being decoded, or the animation has ended
    const std::uint32_t late = playback_.Show(now, next->DelayMs);
    gifStats_.LateMs.push_back(static_cast<double>(late));
    gifStats_.GifFrames = std::max(gifStats_.GifFrames, next->Index + 1);
    // Swapping avoids a pixel copy, and the former picture's buffer goes back to the decoder.
    std::swap(*setup_.ImageFrame, next->Image);
    gif_->GiveBack(std::move(next->Image));
    return true;
}

bool TMovingSlide::Advance(std::uint32_t now) {
    if (!moving_) return false;
    const bool gifChanged = AdvanceGif(now);
    // Once the current state is drawn, a slide without motion needs work only when the GIF
    // changes.
    if (drawnCurrent_ && !gifChanged && !motion_.Moves()) return false;
    motion_.Update(now, setup_.IntervalMs);
    drawnCurrent_ = false;
    const TRect bounds =
        PanZoomPictureBounds(*setup_.ImageFrame, setup_.ImageRect, motion_, setup_.PanZoom);
    // Covers the old and the new place, since the background must return where the picture was. A
    // move from 100..300 to 110..310 damages 100..310.
    damage_ = {std::min(bounds.Left, pictureBounds_.Left), std::min(bounds.Top, pictureBounds_.Top),
               std::max(bounds.Right, pictureBounds_.Right),
               std::max(bounds.Bottom, pictureBounds_.Bottom)};
    damage_ = damage_.Intersect(setup_.Background->BoundsRect());
    pictureBounds_ = bounds;
    return true;
}

void TMovingSlide::Draw(TBitmap32& dest) {
    if (!moving_) return;
    DrawPanZoomFrame(dest, *setup_.Background, *setup_.ImageFrame, setup_.ImageRect, motion_,
                     setup_.PanZoom);
    drawnCurrent_ = true;
}

bool TMovingSlide::Compose(TBitmap32& dest, const TRect& rect) {
    // A destination of another size is left untouched, and false tells the caller so.
    if (!moving_ || dest.Width() != setup_.Background->Width() ||
        dest.Height() != setup_.Background->Height())
        return false;
    ComposePanZoomFrame(dest, rect, *setup_.Background, *setup_.ImageFrame, setup_.ImageRect,
                        motion_, setup_.PanZoom);
    drawnCurrent_ = true;
    return true;
}

std::optional<TGifStats> TMovingSlide::Stop(std::uint32_t now) {
    std::optional<TGifStats> stats;
    if (gif_) {
        gifStats_.Ms = now - gifStartMs_;
        gifStats_.Shown = playback_.Shown;
        // Asks gif_ whether it has ended, so the statistics are filled in before gif_ is reset.
        gifStats_.Due = playback_.ChangesDue(now, gif_->Ended());
        stats = std::move(gifStats_);
        gifStats_ = {};
    }
    gif_.reset();
    moving_ = false;
    setup_ = {};
    return stats;
}

}  // namespace lumivale
