#include "overlays/OverlayAnimation.h"

#include <QImage>
#include <algorithm>
#include <numbers>

#include "base/AsciiCase.h"
#include "render/Bitmap32Qt.h"
#include "render/PixelRows.h"
#include "render/Transform.h"

namespace lumivale {
namespace {

void LoadPicture(TOverlayDataProvider* provider, TBitmapOverlay& overlay, std::string_view key,
                 const char* format, bool clearFaintAlpha) {
    if (!provider) return;
    std::vector<std::uint8_t> bytes;
    if (!provider->GetStream(bytes, key) || bytes.empty()) return;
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
    const std::string ext = UpperAscii(Trimmed(extension));
    if (ext == ".PNG") {
        LoadPngImage(provider, overlay, dataKey);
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
    imageCount = std::clamp<std::int32_t>(count, 0, kMaxImageSetCount);
    images = std::vector<TBitmapOverlay>(static_cast<std::size_t>(imageCount));
    for (std::int32_t i = 0; i < imageCount; ++i) {
        const std::string number = std::to_string(i + 1);
        const std::string imageKey = std::string(imageKeyPrefix) + number;
        const std::string extKey = std::string(extKeyPrefix) + number;
        std::string ext;
        if (!extKeyPrefix.empty() && provider && provider->DataExists(extKey) &&
            provider->GetString(ext, extKey)) {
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
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void TOverlayAnimation::ReadText(std::string_view key, std::string& text) const {
    if (Provider) Provider->GetString(text, key);
}

void TOverlayAnimation::LoadPngImage(TBitmapOverlay& overlay, std::string_view key) const {
    lumivale::LoadPngImage(Provider, overlay, key);
}

void TOverlayAnimation::LoadBmpImage(TBitmapOverlay& overlay, std::string_view key) const {
    lumivale::LoadBmpImage(Provider, overlay, key);
}

void TOverlayAnimation::DrawRotated(TBitmap32& target, std::uint8_t alpha,
                                    const TBitmapOverlay& overlay, double angle) {
    if (target.Empty() || overlay.Bitmap.Empty()) return;
    TBitmap32 turned(target.Width(), target.Height());
    TBitmap32 source = overlay.Bitmap;
    source.SetResampler(TResampler::Linear);
    source.SetDrawMode(TDrawMode::Blend);
    TAffineTransformation t;
    // Positive angles of the transformation turn counter-clockwise on screen.
    t.Rotate(source.Width() / 2, source.Height() / 2, -angle * 180.0 / std::numbers::pi);
    Transform(turned, source, t);
    const std::int32_t w = std::min(target.Width(), turned.Width());
    for (std::int32_t y = 0; y < std::min(target.Height(), turned.Height()); ++y) {
        const std::uint32_t* in = turned.Scanline(y);
        std::uint32_t* out = target.Scanline(y);
        for (std::int32_t x = 0; x < w; ++x) {
            TColor32 p(in[x]);
            if (alpha != 255) p = p.WithAlpha(static_cast<std::uint8_t>(Div255(p.A() * alpha)));
            const std::uint8_t a = std::max(p.A(), TColor32(out[x]).A());
            const TColor32 blended = BlendPixel(p, TColor32(out[x]).WithAlpha(255));
            out[x] = blended.WithAlpha(a).Argb;
        }
    }
}

}  // namespace lumivale
