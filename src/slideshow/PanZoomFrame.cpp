#include "slideshow/PanZoomFrame.h"

#include <cmath>
#include <cstring>

#include "render/Transform.h"

namespace lumivale {

void DrawPanZoomFrame(TBitmap32& frame, const TBitmap32& background, TBitmap32& imageFrame,
                      const TRect& imageRect, const TPanZoomMotion& motion,
                      const TPanZoomSettings& settings) {
    if (frame.Width() != background.Width() || frame.Height() != background.Height())
        frame.SetSize(background.Width(), background.Height());
    if (!background.Empty())
        std::memcpy(frame.Bits(), background.Bits(),
                    static_cast<std::size_t>(background.PixelCount()) * sizeof(std::uint32_t));
    if (imageFrame.Empty()) return;
    if (!settings.SlideZoom && !settings.RotateZoom) {
        imageFrame.DrawTo(frame, imageRect.Left, imageRect.Top);
        return;
    }
    const double startWidth = motion.StartRect.Right - motion.StartRect.Left;
    if (startWidth <= 0) return;
    const std::int32_t W = imageFrame.Width(), H = imageFrame.Height();
    const TDrawMode mode = imageFrame.DrawMode();
    const TResampler resampler = imageFrame.Resampler();
    imageFrame.SetDrawMode(TDrawMode::Blend);
    imageFrame.SetResampler(TResampler::Linear);
    const double scale = motion.CurrentRect.Width() / startWidth;
    if (!settings.RotateZoom && scale > 0) {
        // Without a turn the mapping is a stretch: the whole pixels that the picture covers,
        // and the part of the picture that lands on exactly them, go through the stretch.
        const double left = motion.CurrentRect.Left, top = motion.CurrentRect.Top;
        const TRect to{static_cast<std::int32_t>(std::floor(left + scale)),
                       static_cast<std::int32_t>(std::floor(top + scale)),
                       static_cast<std::int32_t>(std::ceil(left + scale * (W - 1))),
                       static_cast<std::int32_t>(std::ceil(top + scale * (H - 1)))};
        const TFloatRect from{(to.Left - left) / scale, (to.Top - top) / scale,
                              (to.Right - left) / scale, (to.Bottom - top) / scale};
        imageFrame.DrawTo(frame, to, from);
        imageFrame.SetDrawMode(mode);
        imageFrame.SetResampler(resampler);
        return;
    }
    TAffineTransformation t;
    // With rotate-and-zoom the image frame has a one-pixel transparent margin.
    t.SrcRect = {1, 1, W - 1.0, H - 1.0};
    if (settings.RotateZoom) t.Rotate(W / 2, H / 2, motion.CurrentAngle);
    t.Scale(scale, scale);
    t.Translate(motion.CurrentRect.Left - imageRect.Left, motion.CurrentRect.Top - imageRect.Top);
    if (settings.RotateZoom)
        t.Translate(imageRect.Left - 1, imageRect.Top - 1);
    else
        t.Translate(imageRect.Left, imageRect.Top);
    Transform(frame, imageFrame, t);
    imageFrame.SetDrawMode(mode);
    imageFrame.SetResampler(resampler);
}

}  // namespace lumivale
