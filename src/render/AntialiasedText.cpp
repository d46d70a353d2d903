#include "render/AntialiasedText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace lumivale {

namespace {

// White text on opaque black, the part of a w x h text box that lies within `part` (in the
// box's pixels): the blue byte of each pixel is the text's coverage there.
QImage RenderWhite(const QFont& font, const QString& text, std::int32_t w, std::int32_t h,
                   const TRect& part) {
    QImage image(std::max(1, part.Width()), std::max(1, part.Height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.translate(-part.Left, -part.Top);
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

QFont Enlarged(QFont font, std::int32_t s) {
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * s);
    else
        font.setPointSizeF(font.pointSizeF() * s);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The part of a w x h text drawn at (x, y) that lands on a W x H bitmap, in the text's own
// pixels. A label many times the screen's size is rendered only where it shows.
TRect ShownPart(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t W,
                std::int32_t H) {
    const auto clampTo = [](std::int64_t v, std::int64_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, hi));
    };
    return {clampTo(std::int64_t{0} - x, w), clampTo(std::int64_t{0} - y, h),
            clampTo(std::int64_t{W} - x, w), clampTo(std::int64_t{H} - y, h)};
}

}  // namespace

void RenderAntialiasedText(TBitmap32& bitmap, const QFont& font, std::int32_t x, std::int32_t y,
                           std::int32_t& outWidth, std::int32_t& outHeight, TColor32 color,
                           std::int32_t quality, const QString& text) {
    if (bitmap.Empty()) return;
    const std::uint32_t rgb = color.Rgb();
    quality = std::clamp(quality, 0, 4);
    const std::int32_t s = 1 << quality;
    const QString measured = text + QStringLiteral(" ");
    const QFont drawn = quality == 0 ? font : Enlarged(font, s);
    const QFontMetrics m(drawn);
    // The whole text's size, rendered s times larger, and its size on the bitmap.
    const std::int32_t w = quality == 0
                               ? m.horizontalAdvance(measured)
                               : ((m.horizontalAdvance(measured) >> quality) + 1) << quality;
    const std::int32_t h = m.height();
    outWidth = w >> quality;
    outHeight = h >> quality;
    const TRect part = ShownPart(x, y, outWidth, outHeight, bitmap.Width(), bitmap.Height());
    if (part.IsEmpty()) return;
    const QImage white = RenderWhite(
        drawn, text, w, h, {part.Left * s, part.Top * s, part.Right * s, part.Bottom * s});
    TBitmap32 temp(part.Width(), part.Height());
    for (std::int32_t row = 0; row < temp.Height(); ++row) {
        std::uint32_t* out = temp.Scanline(row);
        for (std::int32_t col = 0; col < temp.Width(); ++col) {
            std::uint32_t sum = 0;
            for (std::int32_t dy = 0; dy < s; ++dy) {
                const auto* in =
                    reinterpret_cast<const std::uint32_t*>(white.constScanLine(row * s + dy));
                for (std::int32_t dx = 0; dx < s; ++dx) sum += in[col * s + dx] & 255u;
            }
            out[col] = sum == 0 ? 0u : ((sum >> quality >> quality) << 24) | rgb;
        }
    }
    DrawBitmap(bitmap, temp.BoundsRect().Offset(x + part.Left, y + part.Top), temp,
               TFloatRect(temp.BoundsRect()), TDrawMode::Blend, color.A(), TResampler::Nearest);
}

}  // namespace lumivale
