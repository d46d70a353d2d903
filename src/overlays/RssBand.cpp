/*
 * Turns a news entry into reduced markup, finds a box for it on the slide and paints it with a Qt
 * text document. RssBandBox knows nothing of fonts: it asks the measure callback how tall the text
 * becomes at a given width, which TBandText::Measure can answer. Measure and Draw share one
 * document and each sets the wrap width first, so neither depends on which ran last.
 */
#include "overlays/RssBand.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "overlays/BitmapOverlay.h"

namespace lumivale {
namespace {

// A document that never loads a resource: pictures, style sheets and links stay unloaded.
class TClosedDocument final : public QTextDocument {
  protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Expects the name in lower case; RssMarkup lowers it before asking.
bool InlineTag(const QString& name) {
    static const QStringList kept = {"b",     "strong", "i",   "em",   "u", "big",
                                     "small", "sub",    "sup", "span", "br"};
    return kept.contains(name);
}

}  // namespace

// Works in passes whose order matters: script and style elements go first, together with their
// text, because the tag pass removes only the tags and would leave that text on the band.
QString RssMarkup(const QString& title, const QString& description) {
    const QString raw =
        (QStringLiteral("<b><big>") + title + QStringLiteral("</big></b><br />") + description)
            .trimmed();
    // The back reference pairs a closing tag with its own opening one, so a script element does
    // not end at a closing style tag.
    static const QRegularExpression hidden(
        QStringLiteral("<\\s*(script|style)\\b[^>]*>.*?<\\s*/\\s*\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(
        QStringLiteral("<\\s*(/?)\\s*([A-Za-z][A-Za-z0-9]*)[^>]*>"));
    QString text = raw;
    text.remove(hidden);
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        // The text around a dropped tag stays, as it was copied before the tag was looked at.
        if (!InlineTag(name)) continue;
        // Rebuilt from the slash and the name alone, which is what sheds the attributes.
        if (name == QLatin1String("br"))
            out += QStringLiteral("<br />");
        else
            out += QLatin1Char('<') + m.captured(1) + name + QLatin1Char('>');
    }
    out += text.mid(at);
    // A stray "<" of a comment or a half tag is shown, never read as markup.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    out.remove(comment);
    return out;
}

// Measures at the full width first, then tries a narrower box of better shape, and returns to the
// full width if the text becomes too tall for it.
TRssBandLayout RssBandBox(std::int32_t W, std::int32_t H, std::int32_t margin, std::int32_t pad,
                          std::int32_t position, const TMeasureMarkup& measure) {
    TRssBandLayout layout;
    layout.Pad = pad;
    const std::int32_t m = margin;
    // The text area keeps pad free on the left, top and bottom but 7 on the right; BW and BH below
    // add the same amounts back, so a full-width band spans exactly W - 2 * margin.
    const TRect full{m + pad, m + pad, W - m - 7, H - m - pad};
    // A margin of half the screen or more leaves no room: no band rather than negative sizes.
    if (full.IsEmpty()) return layout;
    TRect a = full;
    TTextExtent e = measure(a.Width());
    std::int32_t th = e.Height == 0 ? 1 : e.Height;
    // A box about 2.5 times as wide as tall; an entry without text keeps the full width.
    if (e.Width > 0) {
        const double tw = e.Width;
        const std::int32_t p = Nearest(tw / std::sqrt(tw / th / 5 * 2));
        if (p < a.Width()) {
            a.Right = a.Left + p;
            e = measure(a.Width());
            th = e.Height == 0 ? 1 : e.Height;
            if (a.Height() < th) {
                a = full;
                th = full.Height();
            }
        }
    }
    // Text taller than the room is cut at the bottom margin, so the box does not reach past it.
    const std::int32_t BH = std::min(a.Top + th, H - m - pad) - a.Top + 2 * pad;
    const std::int32_t BW = a.Width() + pad + 7;
    std::int32_t x = 0, y = 0;
    switch (position) {
        case 0:
            x = (W - BW) / 2, y = (H - BH) / 2;
            break;
        case 1:
            x = m, y = m;
            break;
        case 2:
            x = W - m - BW, y = m;
            break;
        case 3:
            x = (W - BW) / 2, y = m;
            break;
        case 4:
            x = m, y = H - m - BH;
            break;
        case 5:
            x = W - m - BW, y = H - m - BH;
            break;
        case 6:
            x = (W - BW) / 2, y = H - m - BH;
            break;
        default:
            break;
    }
    layout.Box = {x, y, x + BW, y + BH};
    layout.Empty = BW <= 0 || BH <= 0;
    return layout;
}

// Defined here so that the header needs no Qt document types; the destructor is below for the same
// reason, since unique_ptr must see the whole type to delete it.
struct TBandText::Impl {
    TClosedDocument Document;
};

TBandText::TBandText(const QString& markup, const QFont& font, bool antialiased)
    : impl_(std::make_unique<Impl>()) {
    QFont f = font;
    f.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    // The box already adds its own padding, so the document's built-in margin would shift the text
    // and enlarge the measured size.
    impl_->Document.setDocumentMargin(0);
    impl_->Document.setDefaultFont(f);
    impl_->Document.setHtml(markup);
}

TBandText::~TBandText() = default;

TTextExtent TBandText::Measure(std::int32_t width) const {
    QTextDocument& d = impl_->Document;
    d.setTextWidth(std::max(1, width));
    // An unbreakable word can make the ideal width larger than the wrap width, hence the cap.
    // Fractions round up, 88.2 to 89, so that the last row of pixels is not lost.
    return {static_cast<std::int32_t>(std::ceil(std::min<double>(d.idealWidth(), width))),
            static_cast<std::int32_t>(std::ceil(d.size().height()))};
}

void TBandText::Draw(QImage& image, const TRect& rect, std::uint32_t colour) const {
    QTextDocument& d = impl_->Document;
    d.setTextWidth(std::max(1, rect.Width()));
    QPainter painter(&image);
    painter.translate(rect.Left, rect.Top);
    // The painter has been moved to the corner of rect, so the clip starts at 0, 0.
    const QRectF clip(0, 0, rect.Width(), rect.Height());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The palette colour reaches text whose format sets none of its own; fromRgba keeps the alpha
    // byte.
    context.palette.setColor(QPalette::Text, QColor::fromRgba(colour));
    context.clip = clip;
    d.documentLayout()->draw(&painter, context);
}

}  // namespace lumivale
