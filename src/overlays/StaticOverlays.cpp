/*
 * Renders the logo, label and news band of a slide as pictures with alpha and blends each into the
 * slide at once. The pictures stay in the four overlay members, so DrawStaticOverlays can put them
 * on later frames without laying out text again. Text gets its alpha by being drawn twice, on
 * black and on white. A slide's overlays therefore have to be built before its frames are drawn.
 */
#include "overlays/StaticOverlays.h"

#include <QFontMetrics>

#include "overlays/LabelText.h"
#include "overlays/PackageBounds.h"
#include "overlays/RssBand.h"
#include "overlays/ScreenPosition.h"
#include "package/Cp1252.h"
#include "render/Bitmap32Qt.h"
#include "render/BitmapHelpers.h"

namespace lumivale {
namespace {

// fromStdString expects UTF-8, so the package's single-byte text is converted first.
QString FromCp1252(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

TLabelStyle LabelStyleOf(const TImgData& item) {
    TLabelStyle s;
    const bool antialiased = item.LabelAntialiased != 0;
    // The smoothed path reads its colour as 0x00RRGGBB: both paths show the stored colour.
    const std::uint32_t c = item.LabelFontColor;
    // Swaps the first and third colour bytes for the smoothed path: 0x00112233 becomes 0x00332211.
    s.Color = antialiased ? ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu) : c;
    s.Shadow = item.LabelShadow != 0;
    s.Antialiased = antialiased;
    s.Transparent = item.LabelTransparent != 0;
    s.Anchor = item.LabelPosition;
    s.OffsetY = item.LabelY;
    s.OffsetX = item.LabelX;
    s.StyleBits = item.LabelFontStyle;
    s.Size = item.LabelFontSize;
    s.FontName = FromCp1252(item.LabelFontName);
    s.BackColor = item.LabelBgColor;
    return s;
}

// Colour and alpha of what `draw` puts on opaque black and on opaque white, w x h.
template <typename Draw>
void RenderWithAlpha(TBitmap32& dest, std::int32_t w, std::int32_t h, Draw draw) {
    // A pixel that comes out equal on both pages is opaque, one that keeps each page's background
    // is fully transparent, and those between are partly covered. draw runs twice and has to paint
    // the same thing both times, or the alpha comes out wrong.
    TBitmap32 onBlack(w, h), onWhite(w, h);
    onBlack.Clear(clBlack32);
    onWhite.Clear(clWhite32);
    draw(onBlack);
    draw(onWhite);
    dest.SetSize(w, h);
    AlphaFromBlackAndWhite(dest, onBlack, onWhite);
    dest.SetDrawMode(TDrawMode::Blend);
}

}  // namespace

TRect RenderLabelOverlay(TBitmapOverlay& overlay, TBitmap32& slide, const TImgData& item) {
    const QString caption = FromCp1252(item.LabelCaption);
    TLabelStyle style = LabelStyleOf(item);
    const std::int32_t W = slide.Width();
    const std::int32_t H = slide.Height();
    // This first rendering goes straight into the slide and also yields the label's rectangle,
    // from which the separate picture is sized.
    const TRect rect = RenderLabelText(slide, caption, style);
    // Five pixels of box on every side, and never beyond the slide.
    const TRect grown = rect.Inflate(5, 5);
    const TRect shown = grown.Intersect(TRect::FromSize(W, H));
    // Nothing of the label is on the slide: the picture of the slide before is dropped, and the
    // caller still gets the unclipped rectangle.
    if (shown.IsEmpty()) {
        overlay.Bitmap.SetSize(0, 0);
        return rect;
    }
    overlay.SetBounds(shown);
    // Anchored top left, the label is drawn again at its old place relative to the clipped
    // picture. Unclipped, the offset is 5; for a label at x 2, grown.Left is −3 and shown.Left 0,
    // so OffsetX becomes 5 − 3 = 2.
    style.Anchor = 0;
    style.OffsetX = 5 - (shown.Left - grown.Left);
    style.OffsetY = 5 - (shown.Top - grown.Top);
    RenderWithAlpha(overlay.Bitmap, shown.Width(), shown.Height(),
                    [&](TBitmap32& page) { RenderLabelText(page, caption, style); });
    return rect;
}

// Later overlays cover earlier ones, so this order has to match the one in DrawStaticOverlays, or
// moving frames would differ from the slide where overlays overlap.
void TStaticOverlays::BuildStaticOverlays(TBitmap32& slide, const TImgData* item) {
    BuildLogoOverlay(slide);
    if (!setup_.HideLabels) BuildLabelOverlay(item, slide);
    BuildRssOverlay(slide);
}

void TStaticOverlays::BuildLogoOverlay(TBitmap32& slide) {
    if (!setup_.Logo || setup_.Logo->Empty() || !setup_.Trailer) return;
    const TPackageTrailer& t = *setup_.Trailer;
    const TRect rect =
        PlaceRect(slide.Width(), slide.Height(), setup_.Logo->Width(), setup_.Logo->Height(),
                  t.LogoPosition, BoundedOffset(t.LogoOffsetY), BoundedOffset(t.LogoOffsetX));
    // The pixels are copied for the first slide only; the place is worked out each time, as it
    // depends on the slide's size.
    if (LogoOverlay.Bitmap.Empty()) {
        LogoOverlay.Bitmap.Assign(*setup_.Logo);
        LogoOverlay.Bitmap.SetDrawMode(TDrawMode::Blend);
    }
    LogoOverlay.X = static_cast<float>(rect.Left);
    LogoOverlay.Y = static_cast<float>(rect.Top);
    LogoOverlay.DrawTo(slide);
}

void TStaticOverlays::BuildLabelOverlay(const TImgData* item, TBitmap32& slide) {
    if (!item || item->LabelCaption.empty()) {
        // Without this, DrawStaticOverlays would put the previous slide's label on this slide's
        // frames.
        LabelOverlay.Bitmap.SetSize(0, 0);
        return;
    }
    RenderLabelOverlay(LabelOverlay, slide, *item);
}

void TStaticOverlays::BuildRssOverlay(TBitmap32& slide) {
    // The source is asked for at each slide, so a reader that appears later is picked up.
    TRssItemSource* items = setup_.RssItems ? setup_.RssItems() : nullptr;
    if (!items || !setup_.Trailer) return;
    TRssItem entry;
    if (!items->NextItem(entry)) return;
    const TPackageTrailer& t = *setup_.Trailer;
    // The style bits are 2 for bold and 4 for italic; both together give 6.
    QFont font = LabelFont(FromCp1252(t.RssFontName), t.RssFontSize,
                           (t.RssBold ? 2 : 0) | (t.RssItalic ? 4 : 0));
    const TBandText text(RssMarkup(QString::fromStdString(entry.EntryTitle),
                                   QString::fromStdString(entry.EntryDescription)),
                         font, t.RssTextFlag != 0);
    // The inset follows the font: a space 4 pixels wide gives a pad of 11.
    const std::int32_t pad = QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')) + 7;
    const std::int32_t W = slide.Width();
    const std::int32_t H = slide.Height();
    const TRssBandLayout band = RssBandBox(W, H, BoundedOffset(t.RssMargin), pad, t.RssPosition,
                                           [&](std::int32_t width) { return text.Measure(width); });
    // The band's pictures never reach beyond the slide.
    const TRect shown = band.Box.Intersect(TRect::FromSize(W, H));
    if (band.Empty || shown.IsEmpty()) {
        RssBackgroundOverlay.Bitmap.SetSize(0, 0);
        RssTextOverlay.Bitmap.SetSize(0, 0);
        return;
    }
    // White with rising alpha, 0x3F, 0x7F and 0xBF: about a quarter, half and three quarters
    // opaque. A setting outside 0..2 gives 0, a fully transparent box.
    const std::uint32_t boxes[] = {0x3FFFFFFFu, 0x7FFFFFFFu, 0xBFFFFFFFu};
    RssBackgroundOverlay.SetBounds(shown);
    RssBackgroundOverlay.Bitmap.Clear(
        TColor32(t.RssBackground >= 0 && t.RssBackground <= 2 ? boxes[t.RssBackground] : 0u));
    RssBackgroundOverlay.Bitmap.SetDrawMode(TDrawMode::Blend);
    // The text rectangle within the whole box, moved by the part clipped away.
    const std::int32_t BW = band.Box.Width();
    const std::int32_t BH = band.Box.Height();
    // For a box whose left edge is at −10, shown starts at 0 and the text moves by −10: with a pad
    // of 11 it begins at x 1 of the picture.
    const TRect T = TRect{pad, pad, BW - 7, BH + pad}.Offset(band.Box.Left - shown.Left,
                                                             band.Box.Top - shown.Top);
    const TColor32 colour = Color32FromWinColor(t.RssFontColor);
    RenderWithAlpha(RssTextOverlay.Bitmap, shown.Width(), shown.Height(), [&](TBitmap32& page) {
        QImage image = AsQImage(page);
        // The shadow goes first, one pixel right and down, so that the text covers it.
        if (t.RssShadow) text.Draw(image, T.Offset(1, 1), clBlack32.Argb);
        text.Draw(image, T, colour.Argb);
    });
    // SetBounds placed only the background; the text picture shares its top left corner.
    RssTextOverlay.X = static_cast<float>(shown.Left);
    RssTextOverlay.Y = static_cast<float>(shown.Top);
    RssBackgroundOverlay.DrawTo(slide);
    RssTextOverlay.DrawTo(slide);
}

void TStaticOverlays::DrawStaticOverlays(TBitmap32& target) const {
    for (const TBitmapOverlay* o :
         {&LogoOverlay, &LabelOverlay, &RssBackgroundOverlay, &RssTextOverlay})
        o->DrawTo(target);
}

// Keeps the order of the unclipped version, so a partial repaint matches the pixels around it.
void TStaticOverlays::DrawStaticOverlays(TBitmap32& target, const TRect& clip) const {
    for (const TBitmapOverlay* o :
         {&LogoOverlay, &LabelOverlay, &RssBackgroundOverlay, &RssTextOverlay})
        o->DrawTo(target, clip);
}

}  // namespace lumivale
