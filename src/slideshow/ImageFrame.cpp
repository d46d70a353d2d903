/*
 * Draws the white border straight onto a slide, or builds it with the picture into a frame bitmap
 * from which the picture can be copied back. Building and copying back both take the picture's
 * place from PictureInset, so they must be given the same border and rotateZoom flags.
 */
#include "slideshow/ImageFrame.h"

namespace lumivale {

void DrawWhiteBorder(TBitmap32& slide, const TRect& r) {
    for (std::int32_t i = 1; i <= kBorderWidth; ++i) slide.FrameRect(r.Inflate(i, i), clWhite32);
}

namespace {

// Where the picture starts inside the frame, on both axes.
std::int32_t PictureInset(bool border, bool rotateZoom) {
    return (rotateZoom ? 1 : 0) + (border ? kBorderWidth : 0);
}

}  // namespace

void BuildImageFrame(const TBitmap32& image, TRect& imageRect, bool border, bool rotateZoom,
                     TBitmap32& frame) {
    // A 400x300 picture with border and rotateZoom gives a frame of 442x342, with the picture from
    // x = 21 to 421.
    const std::int32_t margin = rotateZoom ? 1 : 0;
    const std::int32_t extra = border ? 2 * kBorderWidth : 0;
    const std::int32_t W = imageRect.Width() + 2 * margin + extra;
    const std::int32_t H = imageRect.Height() + 2 * margin + extra;
    frame.SetSize(std::max(0, W), std::max(0, H));
    frame.SetDrawMode(TDrawMode::Blend);
    if (frame.Empty()) return;
    const std::int32_t inset = PictureInset(border, rotateZoom);
    // Done after W and H are taken from the original size, or the border would count twice. The
    // transparent margin is not added to imageRect.
    if (border) imageRect = imageRect.Inflate(kBorderWidth, kBorderWidth);
    if (!image.Empty())
        DrawBitmap(frame, {inset, inset, W - inset, H - inset}, image,
                   TFloatRect(image.BoundsRect()), TDrawMode::Blend, 255, TResampler::Linear);
    if (border)
        for (std::int32_t i = margin; i < margin + kBorderWidth; ++i)
            frame.FrameRect({i, i, W - i, H - i}, clWhite32);
}

void DrawFramePicture(const TBitmap32& frame, const TRect& pictureRect, bool border,
                      bool rotateZoom, TBitmap32& slide) {
    if (pictureRect.IsEmpty()) return;
    const std::int32_t inset = PictureInset(border, rotateZoom);
    const TRect inner{inset, inset, inset + pictureRect.Width(), inset + pictureRect.Height()};
    // Right and Bottom lie one past the picture, so its last pixel is tested. A frame too small to
    // hold the picture draws nothing.
    if (!frame.BoundsRect().Contains({inner.Right - 1, inner.Bottom - 1})) return;
    // Source and target are the same size, so Nearest takes the pixels over one to one.
    DrawBitmap(slide, pictureRect, frame, TFloatRect(inner), TDrawMode::Blend, 255,
               TResampler::Nearest);
}

}  // namespace lumivale
