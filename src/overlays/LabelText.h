#pragma once
// Text over slides: the item labels, the calendar's texts. Sizes are points at 96 dots per inch
// whatever the screen reports, kept within kMinFontPoints .. kMaxFontPoints; the default face is
// "Verdana", which fontconfig resolves to what the system substitutes for it. Only the part of a
// text that lands on its bitmap is rendered, so a label far larger than the screen costs what
// one the screen's size does.
#include <QFont>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "overlays/PackageBounds.h"
#include "render/Bitmap32.h"

namespace lumivale {

// Style bits: 1 underline, 2 bold, 4 italic, 8 strike-out.
QFont LabelFont(const QString& family, std::int32_t points, std::int32_t styleBits);
// A font whose character cell is `pixels` high (kept within the sizes of 1 .. 1000 points).
QFont PixelHeightFont(const QString& family, std::int32_t pixels, bool bold);

// Font output qualities: 3 without smoothing, 4 smoothed.
inline constexpr int kNonAntialiasedQuality = 3;
inline constexpr int kAntialiasedQuality = 4;
// Selects the font with its output quality replaced into the painter and returns it;
// RestoreFont selects the font's own form again.
QFont SelectFontWithQuality(QPainter& painter, const QFont& font, int quality);
void RestoreFont(QPainter& painter, const QFont& font);

struct TLabelStyle {
    std::uint32_t Color = 0;   // 0x00RRGGBB when Antialiased, else a Windows colour 0x00BBGGRR
    bool Shadow = false;       // black, one pixel right and down
    bool Antialiased = false;  // supersampled glyphs
    bool Transparent = false;  // else a box of BackColor 5 pixels beyond the text
    std::int32_t Anchor = 0;   // anchor code (PlaceRect)
    std::int32_t OffsetY = 0;
    std::int32_t OffsetX = 0;
    std::int32_t StyleBits = 0;
    std::int32_t Size = -1;       // points; −1 for 20
    QString FontName;             // empty for "Verdana"
    std::uint32_t BackColor = 0;  // Windows colour
};

// Draws the label (lines separated by CR LF) onto target and gives its rectangle.
TRect RenderLabelText(TBitmap32& target, const QString& text, const TLabelStyle& style);

}  // namespace lumivale
