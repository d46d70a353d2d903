/*
 * Places pictures on backgrounds and edits bitmap pixels in place. DrawGraphicByMode draws a
 * graphic unscaled or goes through ScaledDraw, which works on a copy of the canvas area and hands
 * the picture to BlendGraphicInto. That one stretches with StretchLinear and, given a mask, limits
 * the alpha with ApplyAlphaMask. The other functions walk scanlines directly, and no state is kept
 * between calls.
 */
#include "render/BitmapHelpers.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "base/Report.h"
#include "render/RectFit.h"

namespace lumivale {

namespace {

void StretchLinear(TBitmap32& dest, const TRect& rect, const TBitmap32& source, TDrawMode mode) {
    DrawBitmap(dest, rect, source, TFloatRect(source.BoundsRect()), mode, 255, TResampler::Linear);
}

// Copies the top left W x H of the canvas, blends the graphic onto the copy and writes the copy
// back last, so an exception before that final draw leaves the canvas untouched.
void ScaledDraw(TBitmap32& canvas, std::int32_t W, std::int32_t H, const TRect& rect,
                const TGraphic& graphic) {
    if (W <= 0 || H <= 0) return;
    try {
        TBitmap32 temp(W, H);
        DrawBitmap(temp, temp.BoundsRect(), canvas, TFloatRect(temp.BoundsRect()),
                   TDrawMode::Opaque, 255, TResampler::Nearest);
        // resetAlpha is true, so the graphic covers its rectangle fully, whatever alpha it
        // carries. An empty rectangle just puts the copied background back.
        if (!rect.IsEmpty()) BlendGraphicInto(graphic, temp, rect, true, nullptr);
        DrawBitmap(canvas, temp.BoundsRect(), temp, TFloatRect(temp.BoundsRect()),
                   TDrawMode::Opaque, 255, TResampler::Nearest);
    } catch (const std::exception& e) {
        // The canvas keeps what it had.
        ReportFailure("A picture could not be drawn onto its background", e);
    }
}

}  // namespace

void DrawGraphicByMode(TBitmap32& canvas, std::int32_t W, std::int32_t H, std::int32_t mode,
                       const TGraphic& graphic) {
    const std::int32_t w = graphic.Width();
    const std::int32_t h = graphic.Height();
    switch (mode) {
        case gmTile:
            // Without this check a zero width or height would never advance the loops below.
            if (w <= 0 || h <= 0) return;
            for (std::int32_t y = 0; y < H; y += h)
                for (std::int32_t x = 0; x < W; x += w) graphic.Draw(canvas, x, y);
            return;
        case gmFit:
            ScaledDraw(canvas, W, H, FitInsideRect(W, H, w, h), graphic);
            return;
        // Division truncates toward zero: a graphic 101 wide in an area 100 wide gives x = 0 and
        // is still drawn unscaled, while one 102 wide gives -1 and is fitted instead.
        case gmCenter: {
            const std::int32_t x = (W - w) / 2;
            const std::int32_t y = (H - h) / 2;
            if (x >= 0 && y >= 0)
                graphic.Draw(canvas, x, y);
            else
                ScaledDraw(canvas, W, H, FitInsideRect(W, H, w, h), graphic);
            return;
        }
        default:
            ScaledDraw(canvas, W, H, CoverRect(W, H, w, h), graphic);
    }
}

void BlendGraphicInto(TBitmap32& source, TBitmap32& dest, const TRect& rect, bool opaque,
                      bool resetAlpha, const TBitmap32* mask) {
    // This changes the caller's bitmap for good, not a copy.
    if (resetAlpha) source.ResetAlpha(255);
    try {
        if (!opaque && mask == nullptr) {
            // Stretching onto a cleared bitmap and blending that on gives these pixels.
            StretchLinear(dest, rect, source, TDrawMode::Blend);
            return;
        }
        // The temporary has dest's size and starts transparent, so rect means the same place in
        // both and everything outside it stays at alpha 0.
        TBitmap32 temp(dest.Width(), dest.Height());
        StretchLinear(temp, rect, source, TDrawMode::Blend);
        if (mask != nullptr && !mask->Empty()) {
            // The mask is stretched into the same rect as the picture so that the two line up;
            // outside rect it is 0.
            TBitmap32 stretched(temp.Width(), temp.Height());
            StretchLinear(stretched, rect, *mask, TDrawMode::Opaque);
            ApplyAlphaMask(temp, &stretched);
        }
        DrawBitmap(dest, dest.BoundsRect(), temp, TFloatRect(temp.BoundsRect()),
                   opaque ? TDrawMode::Opaque : TDrawMode::Blend, 255, TResampler::Nearest);
    } catch (const std::exception&) {
        // The retry allocates no temporary here, so it can work where the one above could not be
        // made. It uses the source's own draw settings and leaves the mask out; a second failure
        // is only reported.
        try {
            source.DrawTo(dest, rect);
        } catch (const std::exception& e) {
            ReportFailure("A picture could not be drawn", e);
        }
    }
}

// The picture is made outside the other overload's try block, so a failure to allocate or draw it
// reaches the caller. Resetting alpha touches only this private picture.
void BlendGraphicInto(const TGraphic& source, TBitmap32& dest, const TRect& rect, bool resetAlpha,
                      const TBitmap32* mask) {
    TBitmap32 picture(source.Width(), source.Height());
    source.Draw(picture, 0, 0);
    BlendGraphicInto(picture, dest, rect, false, resetAlpha, mask);
}

void ApplyImageEffects(TBitmap32& bitmap, std::int32_t flags) {
    if (flags & ifMirrorHorz) bitmap.FlipHorz();
    if (flags & ifMirrorVert) bitmap.FlipVert();
    if (flags & ifGreyscale) {
        for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
            std::uint32_t* line = bitmap.Scanline(y);
            for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
                const TColor32 c(line[x]);
                // round(0.3 blue + 0.6 green + 0.1 red), ties to even, computed exactly.
                const std::uint32_t n = 3u * c.B() + 6u * c.G() + c.R();
                // n = 15 gives g = 1 with remainder 5, and odd g rounds up to 2; n = 25 gives g =
                // 2, which is even and stays. The largest n, 2550, gives exactly 255.
                std::uint32_t g = n / 10;
                const std::uint32_t r = n % 10;
                if (r > 5 || (r == 5 && (g & 1))) ++g;
                line[x] =
                    TColor32::FromArgb(c.A(), std::uint8_t(g), std::uint8_t(g), std::uint8_t(g))
                        .Argb;
            }
        }
    }
}

void ApplyAlphaMask(TBitmap32& bitmap, const TBitmap32* mask) {
    if (mask == nullptr || bitmap.Empty()) return;
    TBitmap32 stretched(bitmap.Width(), bitmap.Height());
    StretchLinear(stretched, stretched.BoundsRect(), *mask, TDrawMode::Opaque);
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* line = bitmap.Scanline(y);
        const std::uint32_t* m = stretched.Scanline(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            std::uint32_t a = std::min(line[x] >> 24, m[x] & 0xFFu);
            // Alpha 255 under a mask value of 251 ends as 255, while under 250 it stays 250.
            if (a > 250) a = 255;
            line[x] = (line[x] & 0x00FFFFFFu) | (a << 24);
        }
    }
}

// All 32 bits are compared, so a pixel of the same colour but another alpha is kept.
void ClearColorKey(TBitmap32& bitmap, TColor32 color) {
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* line = bitmap.Scanline(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x)
            if (line[x] == color.Argb) line[x] = 0;
    }
}

// A colour c of alpha a shows as c * a / 255 on black and as 255 - a more on white, so the red
// difference gives the alpha and dividing by it restores the colour. Red 64 on black and 191 on
// white give a = 128 and red 64 * 255 / 128 = 127. Only the area common to the three bitmaps is
// written.
void AlphaFromBlackAndWhite(TBitmap32& dest, const TBitmap32& onBlack, const TBitmap32& onWhite) {
    const std::int32_t w = std::min({dest.Width(), onBlack.Width(), onWhite.Width()});
    const std::int32_t h = std::min({dest.Height(), onBlack.Height(), onWhite.Height()});
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint32_t* b = onBlack.Scanline(y);
        const std::uint32_t* wh = onWhite.Scanline(y);
        std::uint32_t* out = dest.Scanline(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const TColor32 cb(b[x]);
            const TColor32 cw(wh[x]);
            const std::uint32_t a = static_cast<std::uint32_t>(cb.R() - cw.R() + 255 + 256) % 256;
            // Handled apart because the colour step divides by a.
            if (a == 0) {
                out[x] = 0;
                continue;
            }
            // A channel that works out above 255 (renderings that disagree) stays at 255.
            const auto ch = [a](std::uint32_t v) {
                return std::uint8_t(std::min<std::uint32_t>(255, v * 255 / a));
            };
            out[x] = TColor32::FromArgb(std::uint8_t(a), ch(cb.R()), ch(cb.G()), ch(cb.B())).Argb;
        }
    }
}

bool LoadTransparentGif(TBitmap32& bitmap, const std::filesystem::path& fileName,
                        const std::span<const std::uint8_t>* bytes) {
    if (bytes == nullptr) {
        std::string ext = fileName.extension().string();
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".GIF") return false;
    }
    TGifImage gif;
    try {
        if (bytes != nullptr)
            gif.LoadFromBytes(*bytes);
        else
            gif.LoadFromFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    // Up to here the bitmap is untouched, so a false result leaves the caller's pixels as they
    // were.
    if (!gif.Transparent()) return false;
    // Transparent pixels come out of the decoder with alpha 0; the rest are made opaque.
    bitmap.Clear();
    const TBitmap32& frame = gif.Picture();
    // Nothing is scaled: a larger frame is cropped and a smaller one leaves the rest transparent.
    const std::int32_t w = std::min(bitmap.Width(), frame.Width());
    const std::int32_t h = std::min(bitmap.Height(), frame.Height());
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const TColor32 p = frame.Pixel(x, y);
            bitmap.SetPixel(x, y, p.A() == 0 ? clTransparent32 : p.WithAlpha(255));
        }
    return true;
}

}  // namespace lumivale
