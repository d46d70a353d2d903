/*
 * Supplies what the animated overlays share: loading PNG and BMP entries singly or as numbered
 * sets, reading numbers, colours and texts, and blending a rotated picture. The free loaders take
 * a provider explicitly, and the member versions pass the overlay's own. A null provider is
 * tolerated throughout, giving empty pictures, zeros or untouched text. DrawRotated needs no
 * provider: it turns a picture into a scratch bitmap, then merges the area it can cover into the
 * target.
 */
#include "overlays/OverlayAnimation.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/AsciiCase.h"
#include "render/Bitmap32Qt.h"
#include "render/PixelRows.h"
#include "render/Transform.h"

namespace lumivale {
namespace {

// Shared by both formats. When the entry is missing or empty it returns before touching the
// overlay, so whatever the picture held before remains.
void LoadPicture(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key,
                 const char* format, bool clearFaintAlpha) {
    if (!provider) return;
    std::vector<std::uint8_t> bytes;
    if (!provider->GetStream(bytes, key) || bytes.empty()) return;
    // The length parameter is an int, hence the cap on the size before the cast.
    const QImage image = QImage::fromData(
        bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)), format);
    AssignQImage(overlay.Bitmap, image);
    overlay.Bitmap.SetDrawMode(TDrawMode::Blend);
    if (!clearFaintAlpha) return;
    for (std::int32_t y = 0; y < overlay.Bitmap.Height(); ++y) {
        std::uint32_t* row = overlay.Bitmap.Scanline(y);
        for (std::int32_t x = 0; x < overlay.Bitmap.Width(); ++x)
            if ((row[x] >> 24) < 3) row[x] &= 0x00FFFFFFu;
    }
}

// The smallest rectangle holding every pixel that is not fully transparent.
TRect OpaqueBounds(const TBitmap32& bitmap) {
    // Starts inside out, so the first visible pixel sets all four edges, and a bitmap without one
    // gives an empty rectangle. Right and Bottom are exclusive.
    TRect r{bitmap.Width(), bitmap.Height(), 0, 0};
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint32_t* row = bitmap.Scanline(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            if ((row[x] >> 24) == 0) continue;
            r.Left = std::min(r.Left, x);
            r.Right = std::max(r.Right, x + 1);
            r.Top = std::min(r.Top, y);
            // Rows are visited downwards, so the latest visible row is the lowest and needs no
            // max.
            r.Bottom = y + 1;
        }
    }
    return r;
}

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

void LoadPngImage(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key) {
    LoadPicture(provider, overlay, key, "PNG", true);
}

void LoadBmpImage(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key) {
    LoadPicture(provider, overlay, key, "BMP", false);
}

bool LoadImageByExtension(TOverlayDataProvider* provider, TBitmapOverlay& overlay,
                          std::string_view dataKey, std::string_view extension) {
    // The dot is part of the comparison: " .png" followed by a line end matches, "png" does not.
    const std::string ext = UpperAscii(Trimmed(extension));
    if (ext == ".PNG") {
        LoadPngImage(provider, overlay, dataKey);
        // True means only that the extension was recognised; the loaders report nothing, so the
        // picture may still be empty.
        return true;
    }
    if (ext == ".BMP") {
        LoadBmpImage(provider, overlay, dataKey);
        return true;
    }
    return false;
}

void LoadImageSet(TOverlayDataProvider* provider, std::int32_t& imageCount,
                  std::vector<TBitmapOverlay>& images, std::string_view extKeyPrefix,
                  std::string_view imageKeyPrefix, std::string_view countKey) {
    std::int32_t count = 0;
    if (provider && !provider->GetInteger(count, countKey)) count = 0;
    // Clamped before the vector is sized, so a negative count gives no pictures and a huge one
    // cannot demand a huge allocation.
    imageCount = std::clamp<std::int32_t>(count, 0, kMaxImageSetCount);
    images = std::vector<TBitmapOverlay>(static_cast<std::size_t>(imageCount));
    for (std::int32_t i = 0; i < imageCount; ++i) {
        // Indices start at 0 but keys at 1: images[0] comes from the prefix followed by "1".
        const std::string number = std::to_string(i + 1);
        const std::string imageKey = std::string(imageKeyPrefix) + number;
        const std::string extKey = std::string(extKeyPrefix) + number;
        std::string ext;
        if (!extKeyPrefix.empty() && provider && provider->DataExists(extKey) &&
            provider->GetString(ext, extKey)) {
            // An extension entry that names an unknown format leaves this picture empty; PNG is
            // assumed only when there is no readable extension.
            LoadImageByExtension(provider, images[i], imageKey, ext);
        } else {
            LoadPngImage(provider, images[i], imageKey);
        }
    }
}

bool TOverlayAnimation::HasData(std::string_view key) const {
    return Provider && Provider->DataExists(key);
}

std::int32_t TOverlayAnimation::ReadNumber(std::string_view key) const {
    std::int32_t value = 0;
    if (!Provider || !Provider->GetInteger(value, key)) return 0;
    return value;
}

std::uint32_t TOverlayAnimation::ReadColor(std::string_view key) const {
    const auto c = static_cast<std::uint32_t>(ReadNumber(key));
    // Swaps the outer bytes and keeps green: 0x00FF8040 becomes 0x004080FF. The top byte is
    // dropped, and an absent key gives 0, black.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void TOverlayAnimation::ReadText(std::string_view key, std::string& text) const {
    if (Provider) Provider->GetString(text, key);
}

void TOverlayAnimation::LoadPngImage(TBitmapOverlay& overlay, std::string_view key) const {
    // The namespace must be spelled out, because the member of the same name hides the free
    // function.
    lumivale::LoadPngImage(Provider, overlay, key);
}

void TOverlayAnimation::LoadBmpImage(TBitmapOverlay& overlay, std::string_view key) const {
    lumivale::LoadBmpImage(Provider, overlay, key);
}

void TOverlayAnimation::DrawRotated(TBitmap32& target, std::uint8_t alpha,
                                    const TBitmapOverlay& overlay, double angle) {
    if (target.Empty() || overlay.Bitmap.Empty()) return;
    const TBitmap32& source = overlay.Bitmap;
    // Only the part of the picture that shows is turned: a hand is a thin bar in a square.
    const TRect shown = OpaqueBounds(source);
    if (shown.IsEmpty()) return;
    // The picture is turned into this scratch bitmap, as large as the target, so both can be
    // walked with the same coordinates in the merge below.
    TBitmap32 turned(target.Width(), target.Height());
    TBitmap32 hand;
    // Works on a copy, since the overlay is const and the resampler and draw mode are set for this
    // turn only.
    hand.Assign(source);
    hand.SetResampler(TResampler::Linear);
    hand.SetDrawMode(TDrawMode::Blend);
    TAffineTransformation t;
    t.SrcRect = TFloatRect(shown);
    // Positive angles of the transformation turn counter-clockwise on screen.
    t.Rotate(source.Width() / 2, source.Height() / 2, -angle * 180.0 / std::numbers::pi);
    Transform(turned, hand, t);
    // Where the turned part can land, one pixel more for the smoothing.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const TFloatPoint c : {TFloatPoint{double(shown.Left), double(shown.Top)},
                                TFloatPoint{double(shown.Right), double(shown.Top)},
                                TFloatPoint{double(shown.Right), double(shown.Bottom)},
                                TFloatPoint{double(shown.Left), double(shown.Bottom)}}) {
        // Sends the four corners through the same transformation as the picture; their extremes
        // bound the turned part.
        const TFloatPoint p = t.Transform(c);
        minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    // A span of 10.3 to 20.2 becomes 9 to 22. The intersection keeps the row and column accesses
    // below within both bitmaps.
    const TRect area = TRect{static_cast<std::int32_t>(std::floor(minX)) - 1,
                             static_cast<std::int32_t>(std::floor(minY)) - 1,
                             static_cast<std::int32_t>(std::ceil(maxX)) + 1,
                             static_cast<std::int32_t>(std::ceil(maxY)) + 1}
                           .Intersect(target.BoundsRect());
    for (std::int32_t y = area.Top; y < area.Bottom; ++y) {
        const std::uint32_t* in = turned.Scanline(y);
        std::uint32_t* out = target.Scanline(y);
        for (std::int32_t x = area.Left; x < area.Right; ++x) {
            TColor32 p(in[x]);
            if (p.A() == 0) continue;
            // Scales the pixel's own alpha by the overall one, 200 with 128 giving 100, and must
            // come before the maximum is taken below.
            if (alpha != 255) p = p.WithAlpha(static_cast<std::uint8_t>(Div255(p.A() * alpha)));
            const std::uint8_t a = std::max(p.A(), TColor32(out[x]).A());
            // The target pixel is treated as opaque for mixing colours, then the result gets the
            // larger of the two alphas: 100 over 40 gives 100, 100 over 255 stays 255.
            const TColor32 blended = BlendPixel(p, TColor32(out[x]).WithAlpha(255));
            out[x] = blended.WithAlpha(a).Argb;
        }
    }
}

}  // namespace lumivale
