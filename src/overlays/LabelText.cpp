/*
 * Builds fonts from point or pixel sizes and draws label text at an anchored place in a bitmap.
 * RenderLabelText measures the text, places its rectangle, fills the background if wanted, then
 * draws either line by line through RenderAntialiasedText or in one piece through QPainter. It
 * returns the label's rectangle.
 */
#include "overlays/LabelText.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "overlays/BitmapOverlay.h"
#include "overlays/ScreenPosition.h"
#include "render/AntialiasedText.h"
#include "render/Bitmap32Qt.h"

namespace lumivale {
namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

QString Family(const QString& family) {
    return family.isEmpty() ? QStringLiteral("Verdana") : family;
}

// Red is in the low byte and blue in the third, so 0x0000FF is pure red.
QColor FromWindowsColour(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

QFont LabelFont(const QString& family, std::int32_t points, std::int32_t styleBits) {
    QFont font(Family(family));
    points = BoundedFontPoints(points);
    // At 96 pixels per inch 12 points become 16 pixels. The lower limit of 1 matters because Qt
    // does not accept a pixel size of 0.
    font.setPixelSize(std::max(1, Nearest(points * kPixelsPerPoint)));
    // The bits combine: 6 is bold and italic.
    font.setUnderline((styleBits & 1) != 0);
    font.setBold((styleBits & 2) != 0);
    font.setItalic((styleBits & 4) != 0);
    font.setStrikeOut((styleBits & 8) != 0);
    return font;
}

QFont PixelHeightFont(const QString& family, std::int32_t pixels, bool bold) {
    QFont font(Family(family));
    // The size is already in pixels, so only the limits are applied, the upper one being the point
    // limit converted to pixels.
    font.setPixelSize(std::clamp(pixels, 1, Nearest(kMaxFontPoints * kPixelsPerPoint)));
    font.setBold(bold);
    return font;
}

QFont SelectFontWithQuality(QPainter& painter, const QFont& font, int quality) {
    QFont selected = font;
    selected.setStyleStrategy(quality == kNonAntialiasedQuality ? QFont::NoAntialias
                                                                : QFont::PreferAntialias);
    painter.setFont(selected);
    return selected;
}

void RestoreFont(QPainter& painter, const QFont& font) {
    painter.setFont(font);
}

TRect RenderLabelText(TBitmap32& target, const QString& text, const TLabelStyle& style) {
    const QFont font =
        LabelFont(style.FontName, style.Size == -1 ? 20 : style.Size, style.StyleBits);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics metrics(font);
    // The huge box keeps the measurement from being limited by the target; only explicit line
    // breaks count.
    const QRect extent =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, lines);
    const std::int32_t lineHeight = metrics.height();
    TRect f = PlaceRect(target.Width(), target.Height(), extent.width(), extent.height(),
                        style.Anchor, BoundedOffset(style.OffsetY), BoundedOffset(style.OffsetX));
    const std::int32_t space = metrics.horizontalAdvance(QLatin1Char(' '));
    if (style.Antialiased) f.Right += space;
    // The drawing loop moves f down line by line, so the result is kept in its own copy.
    TRect rect = f;
    if (!style.Transparent) target.FillRect(f.Inflate(5, 5), Color32FromWinColor(style.BackColor));
    if (target.Empty()) return rect;
    if (style.Antialiased) {
        const TColor32 colour(0xFF000000u | (style.Color & 0x00FFFFFFu));
        for (const QString& line : lines.split(QLatin1Char('\n'))) {
            std::int32_t w = 0, h = 0;
            // The shadow is offset by one pixel and drawn first, so the text covers it.
            if (style.Shadow)
                RenderAntialiasedText(target, font, f.Left + 1, f.Top + 1, w, h, clBlack32, 1,
                                      line);
            w = h = 0;
            RenderAntialiasedText(target, font, f.Left, f.Top, w, h, colour, 1, line);
            // The next line starts below the height reported for this one.
            f.Top += h;
            rect.Bottom += lineHeight;
            // The result widens to the line plus two spaces: a line of 100 with a space of 5 needs
            // at least 110.
            if (rect.Width() < w + 2 * space && w > 0) rect.Right = rect.Left + w + 2 * space;
        }
        return rect;
    }
    QImage image = AsQImage(target);
    QPainter painter(&image);
    const QRect box(f.Left, f.Top, f.Width(), f.Height());
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    SelectFontWithQuality(painter, font, kAntialiasedQuality);
    if (style.Shadow) {
        painter.setPen(Qt::black);
        painter.drawText(box.translated(1, 1), flags, lines);
    }
    painter.setPen(FromWindowsColour(style.Color));
    painter.drawText(box, flags, lines);
    RestoreFont(painter, font);
    return rect;
}

}  // namespace lumivale
