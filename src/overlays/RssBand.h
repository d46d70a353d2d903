#pragma once
// The news band: one RSS entry (title and description) as markup in a box about 2.5 times as
// wide as it is tall, anchored by its own position codes. The markup keeps inline formatting
// only and never loads anything (no files, no network, no pictures).
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "render/Geometry.h"

namespace lumivale {

// The entry's markup: the title big and bold on its own line, then the description, with every
// tag but the inline ones (b, strong, i, em, u, big, small, sub, sup, span, br) dropped, and
// every attribute; the text of scripts and style sheets goes too.
QString RssMarkup(const QString& title, const QString& description);

// The width and the height the markup takes when wrapped in `width` pixels.
struct TTextExtent {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
using TMeasureMarkup = std::function<TTextExtent(std::int32_t width)>;

struct TRssBandLayout {
    bool Empty = true;  // no room for a band
    TRect Box;          // where the band's box lies on the slide
    std::int32_t Pad = 0;
};

// Band positions: 0 centre, 1 top left, 2 top right, 3 top centre, 4 bottom left, 5 bottom
// right, 6 bottom centre, any other the top left corner of the slide.
// pad = the width of a space in the band's font + 7.
TRssBandLayout RssBandBox(std::int32_t W, std::int32_t H, std::int32_t margin, std::int32_t pad,
                          std::int32_t position, const TMeasureMarkup& measure);

// Measures and draws markup with a font, a colour and smoothing on or off.
class TBandText {
  public:
    TBandText(const QString& markup, const QFont& font, bool antialiased);
    ~TBandText();
    TTextExtent Measure(std::int32_t width) const;
    // Draws into `image` within `rect` in the colour (0xAARRGGBB).
    void Draw(class QImage& image, const TRect& rect, std::uint32_t colour) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumivale
