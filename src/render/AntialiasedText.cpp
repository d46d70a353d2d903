#include "render/AntialiasedText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace lumivale {

namespace {

// White text on opaque black: the blue byte of each pixel is the text's coverage.
QImage RenderWhite(const QFont& font, const QString& text, std::int32_t w, std::int32_t h) {
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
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

}  // namespace

void RenderAntialiasedText(TBitmap32& bitmap, const QFont& font, std::int32_t x, std::int32_t y,
                           std::int32_t& outWidth, std::int32_t& outHeight, TColor32 color,
                           std::int32_t quality, const QString& text) {
    if (bitmap.Empty()) return;
    const std::uint32_t rgb = color.Rgb();
    quality = std::clamp(quality, 0, 4);
    const std::int32_t s = 1 << quality;
    const QString measured = text + QStringLiteral(" ");
    TBitmap32 temp;
    if (quality == 0) {
        const QFontMetrics m(font);
        const std::int32_t w = m.horizontalAdvance(measured);
        const std::int32_t h = m.height();
        temp.SetSize(w, h);
        const QImage white = RenderWhite(font, text, w, h);
        for (std::int32_t row = 0; row < h; ++row) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(white.constScanLine(row));
            std::uint32_t* out = temp.Scanline(row);
            for (std::int32_t col = 0; col < w; ++col)
                if ((in[col] & 0x00FFFFFFu) != 0) out[col] = ((in[col] & 255u) << 24) | rgb;
        }
    } else {
        const QFont big = Enlarged(font, s);
        const QFontMetrics m(big);
        const std::int32_t w = ((m.horizontalAdvance(measured) >> quality) + 1) << quality;
        const std::int32_t h = m.height();
        const QImage white = RenderWhite(big, text, w, h);
        temp.SetSize(w >> quality, h >> quality);
        for (std::int32_t row = 0; row < temp.Height(); ++row) {
            std::uint32_t* out = temp.Scanline(row);
            for (std::int32_t col = 0; col < temp.Width(); ++col) {
                std::uint32_t sum = 0;
                for (std::int32_t dy = 0; dy < s; ++dy) {
                    const auto* in =
                        reinterpret_cast<const std::uint32_t*>(white.constScanLine(row * s + dy));
                    for (std::int32_t dx = 0; dx < s; ++dx) sum += in[col * s + dx] & 255u;
                }
                out[col] = ((sum >> quality >> quality) << 24) | rgb;
            }
        }
    }
    DrawBitmap(bitmap, temp.BoundsRect().Offset(x, y), temp, TFloatRect(temp.BoundsRect()),
               TDrawMode::Blend, color.A(), TResampler::Nearest);
    outWidth = temp.Width();
    outHeight = temp.Height();
}

}  // namespace lumivale
