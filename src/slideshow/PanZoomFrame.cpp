/*
 * Draws one frame of a moving slide, either whole into a bitmap or clipped to a part of one. Place
 * turns the motion's current rectangle and angle into one of four kinds of drawing, and the three
 * public functions each switch on that result. Because they share it, a frame composed in parts
 * matches one drawn whole, and the reported bounds match both. A change to the geometry belongs in
 * Place, and a new kind needs a case in all three switches.
 */
#include "slideshow/PanZoomFrame.h"

#include <cmath>
#include <cstring>

#include "render/Transform.h"

namespace lumivale {
namespace {

// Where and how the picture is drawn on the frame.
struct TPlacement {
    enum class TKind { Nothing, Unscaled, Stretched, Turned } Kind = TKind::Nothing;
    TRect To;                 // Unscaled, Stretched: the destination rectangle
    TFloatRect From;          // Stretched: the part of the picture drawn into To
    TAffineTransformation T;  // Turned
};

// Reads the motion as the last Update left it and changes nothing, so repeated calls between
// updates give the same placement.
TPlacement Place(const TBitmap32& imageFrame, const TRect& imageRect, const TPanZoomMotion& motion,
                 const TPanZoomSettings& settings) {
    TPlacement p;
    if (imageFrame.Empty()) return p;
    const std::int32_t W = imageFrame.Width(), H = imageFrame.Height();
    if (!settings.SlideZoom && !settings.RotateZoom) {
        p.Kind = TPlacement::TKind::Unscaled;
        p.To = TRect{imageRect.Left, imageRect.Top, imageRect.Left + W, imageRect.Top + H};
        return p;
    }
    const double startWidth = motion.StartRect.Right - motion.StartRect.Left;
    // A start rectangle without width gives no scale to divide by, so the picture is left out and
    // the background shows alone.
    if (startWidth <= 0) return p;
    // Width alone sets the scale for both axes; the height grows in proportion to it, apart from
    // rounding.
    const double scale = motion.CurrentRect.Width() / startWidth;
    if (!settings.RotateZoom && scale > 0) {
        // Without a turn the mapping is a stretch: the whole pixels that the picture covers,
        // and the part of the picture that lands on exactly them, go through the stretch.
        const double left = motion.CurrentRect.Left, top = motion.CurrentRect.Top;
        p.Kind = TPlacement::TKind::Stretched;
        // The span runs from source column 1 to W - 1, rounded outwards to whole pixels. With left
        // = -10.5, scale = 1.2 and W = 100 the edges -9.3 and 108.3 become -10 and 109.
        p.To = {static_cast<std::int32_t>(std::floor(left + scale)),
                static_cast<std::int32_t>(std::floor(top + scale)),
                static_cast<std::int32_t>(std::ceil(left + scale * (W - 1))),
                static_cast<std::int32_t>(std::ceil(top + scale * (H - 1)))};
        // Maps the rounded edges back into the picture, so that rounding does not make it jump
        // between frames: -10 and 109 above become 0.42 and 99.58. At a scale of 1 or more the
        // rounding adds less than one source pixel, which the column left out on each side
        // provides.
        p.From = {(p.To.Left - left) / scale, (p.To.Top - top) / scale, (p.To.Right - left) / scale,
                  (p.To.Bottom - top) / scale};
        return p;
    }
    p.Kind = TPlacement::TKind::Turned;
    TAffineTransformation& t = p.T;
    // With rotate-and-zoom the image frame has a one-pixel transparent margin.
    t.SrcRect = {1, 1, W - 1.0, H - 1.0};
    // The centre is given in the image frame's own pixels, so the turn has to come before the
    // scale and the translations.
    if (settings.RotateZoom) t.Rotate(W / 2, H / 2, motion.CurrentAngle);
    t.Scale(scale, scale);
    // Together with the next translation imageRect cancels out, leaving CurrentRect's corner, less
    // one pixel with rotate-and-zoom. At scale 1 and no turn, source pixel 1 then lands exactly on
    // that corner.
    t.Translate(motion.CurrentRect.Left - imageRect.Left, motion.CurrentRect.Top - imageRect.Top);
    if (settings.RotateZoom)
        t.Translate(imageRect.Left - 1, imageRect.Top - 1);
    else
        t.Translate(imageRect.Left, imageRect.Top);
    return p;
}

// The picture scaled or turned is blended with linear filtering at its own master alpha.
TDrawSettings MovedDraw(const TBitmap32& imageFrame) {
    return {TDrawMode::Blend, imageFrame.MasterAlpha(), TResampler::Linear};
}

}  // namespace

void DrawPanZoomFrame(TBitmap32& frame, const TBitmap32& background, TBitmap32& imageFrame,
                      const TRect& imageRect, const TPanZoomMotion& motion,
                      const TPanZoomSettings& settings) {
    if (frame.Width() != background.Width() || frame.Height() != background.Height())
        frame.SetSize(background.Width(), background.Height());
    // Copying the whole background also wipes the picture's previous position. The copy relies on
    // both bitmaps having the same size, which the resize above ensures.
    if (!background.Empty())
        std::memcpy(frame.Bits(), background.Bits(),
                    static_cast<std::size_t>(background.PixelCount()) * sizeof(std::uint32_t));
    const TPlacement p = Place(imageFrame, imageRect, motion, settings);
    const TDrawSettings how = MovedDraw(imageFrame);
    switch (p.Kind) {
        case TPlacement::TKind::Nothing:
            return;
        case TPlacement::TKind::Unscaled:
            imageFrame.DrawTo(frame, p.To.Left, p.To.Top);
            return;
        case TPlacement::TKind::Stretched:
            DrawBitmap(frame, p.To, imageFrame, p.From, how.Mode, how.MasterAlpha, how.Resampler);
            return;
        case TPlacement::TKind::Turned:
            Transform(frame, imageFrame, p.T, how);
            return;
    }
}

void ComposePanZoomFrame(TBitmap32& dest, const TRect& rect, const TBitmap32& background,
                         const TBitmap32& imageFrame, const TRect& imageRect,
                         const TPanZoomMotion& motion, const TPanZoomSettings& settings) {
    if (dest.Width() != background.Width() || dest.Height() != background.Height()) return;
    // The clip carries the background along, so the drawing calls below can fill the pixels the
    // picture leaves uncovered without a separate pass over them.
    const TDrawClip clip{rect.Intersect(dest.BoundsRect()), &background};
    if (clip.Rect.IsEmpty()) return;
    const TPlacement p = Place(imageFrame, imageRect, motion, settings);
    const TDrawSettings how = MovedDraw(imageFrame);
    switch (p.Kind) {
        case TPlacement::TKind::Nothing:
            // With an empty rectangle to leave out, the whole clip is filled from the background.
            CopyAround(dest, background, clip.Rect, {});
            return;
        case TPlacement::TKind::Unscaled:
            // An unmoved picture keeps its own draw mode, alpha and resampler, to match DrawTo in
            // the whole-frame path; MovedDraw's settings would differ for a picture not set to
            // blend.
            DrawBitmap(dest, clip, p.To, imageFrame, TFloatRect(imageFrame.BoundsRect()),
                       imageFrame.DrawMode(), imageFrame.MasterAlpha(), imageFrame.Resampler());
            return;
        case TPlacement::TKind::Stretched:
            DrawBitmap(dest, clip, p.To, imageFrame, p.From, how.Mode, how.MasterAlpha,
                       how.Resampler);
            return;
        case TPlacement::TKind::Turned:
            Transform(dest, clip, imageFrame, p.T, how);
            return;
    }
}

// The result is not clipped to the frame: a picture grown past the slide gives negative or
// oversized edges. It is empty when there is no picture to draw.
TRect PanZoomPictureBounds(const TBitmap32& imageFrame, const TRect& imageRect,
                           const TPanZoomMotion& motion, const TPanZoomSettings& settings) {
    const TPlacement p = Place(imageFrame, imageRect, motion, settings);
    switch (p.Kind) {
        case TPlacement::TKind::Nothing:
            return {};
        case TPlacement::TKind::Unscaled:
        case TPlacement::TKind::Stretched:
            return p.To;
        case TPlacement::TKind::Turned:
            return TransformBounds(imageFrame, p.T);
    }
    return {};
}

}  // namespace lumivale
