/*
 * Implements three targets for the same two blend calls: a bitmap, a painter and a recorder. An
 * overlay pass can go straight to a bitmap or painter, or first into the recorder, whose Replay
 * later issues the same calls on another canvas. The painter canvas carries clip state between
 * draws, so its clipping flag must match what the painter really does. In all three, pictures
 * without pixels are dropped before anything else happens.
 */
#include "overlays/OverlayCanvas.h"

#include "render/Bitmap32Qt.h"

namespace lumivale {

void TBitmapCanvas::Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    DrawBitmap(target_, picture.BoundsRect().Offset(x, y), picture,
               TFloatRect(picture.BoundsRect()), TDrawMode::Blend, 255, TResampler::Nearest);
}

void TBitmapCanvas::BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) {
    if (picture.Empty() || dest.IsEmpty() || alpha == 0) return;
    DrawBitmap(target_, dest, picture, TFloatRect(picture.BoundsRect()), TDrawMode::Blend, alpha,
               picture.Resampler());
}

TPainterCanvas::TPainterCanvas(QPainter& painter, QSize size) : painter_(painter), size_(size) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// With no clip set on the painter, the box is only remembered and ClipFor applies it at the first
// draw that needs it. A clip already set is replaced at once, or the next draw would use the old
// box.
void TPainterCanvas::ClipTo(const TRect& box) {
    clip_ = box;
    if (clipping_) painter_.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
}

void TPainterCanvas::ClipFor(const TRect& drawn) {
    if (!clip_) return;
    // The intersection equals the drawn rectangle only when nothing sticks out. For a box of
    // 0..100, a draw at 90..110 is cut to 90..100 and so needs the clip.
    const bool inside = drawn.Intersect(*clip_) == drawn;
    if (inside && clipping_) {
        painter_.setClipping(false);
        clipping_ = false;
    } else if (!inside && !clipping_) {
        painter_.setClipRect(QRect(clip_->Left, clip_->Top, clip_->Width(), clip_->Height()));
        clipping_ = true;
    }
}

void TPainterCanvas::Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    ClipFor(picture.BoundsRect().Offset(x, y));
    painter_.drawImage(QPoint(x, y), AsConstQImage(picture));
}

void TPainterCanvas::BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) {
    if (picture.Empty() || dest.IsEmpty() || alpha == 0) return;
    // A linear stretch may touch the pixel next to its rectangle.
    ClipFor(picture.Resampler() == TResampler::Linear ? dest.Inflate(1, 1) : dest);
    const bool smooth = painter_.testRenderHint(QPainter::SmoothPixmapTransform);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform,
                           picture.Resampler() == TResampler::Linear);
    painter_.setOpacity(alpha / 255.0);
    painter_.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()),
                       AsConstQImage(picture));
    // Blend sets no opacity of its own, so a faded draw must put full opacity back.
    painter_.setOpacity(1.0);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void TRecordingCanvas::Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    const TRect dest = picture.BoundsRect().Offset(x, y);
    const TRect seen = dest.Intersect(TRect::FromSize(width_, height_));
    // A draw wholly off the canvas is kept with an empty Seen: the full Replay still passes it on,
    // while the partial one and Rects leave it out.
    draws_.push_back({&picture, dest, 255, false, seen.IsEmpty() ? TRect{} : seen});
    if (!seen.IsEmpty()) rects_.push_back(seen);
}

void TRecordingCanvas::BlendScaled(const TBitmap32& picture, const TRect& dest,
                                   std::uint8_t alpha) {
    if (picture.Empty() || dest.IsEmpty() || alpha == 0) return;
    // A linear stretch may touch the pixel next to its rectangle.
    const TRect seen = dest.Inflate(1, 1).Intersect(TRect::FromSize(width_, height_));
    draws_.push_back({&picture, dest, alpha, true, seen.IsEmpty() ? TRect{} : seen});
    if (!seen.IsEmpty()) rects_.push_back(seen);
}

namespace {

void Draw(TOverlayCanvas& target, const TRecordingCanvas::TDraw& d) {
    if (d.Scaled)
        target.BlendScaled(*d.Picture, d.Dest, d.Alpha);
    else
        target.Blend(*d.Picture, d.Dest.Left, d.Dest.Top);
}

}  // namespace

void TRecordingCanvas::Replay(TOverlayCanvas& target) const {
    for (const TDraw& d : draws_) Draw(target, d);
}

void TRecordingCanvas::Replay(TOverlayCanvas& target, const TRect& within) const {
    // Selection uses Seen, but Draw passes the whole destination, so a stretched picture keeps its
    // scale when only part of it is repainted.
    for (const TDraw& d : draws_)
        if (!d.Seen.IsEmpty() && !d.Seen.Intersect(within).IsEmpty()) Draw(target, d);
}

}  // namespace lumivale
