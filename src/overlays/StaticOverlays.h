#pragma once
// The overlays prepared once per slide and drawn into it before it is shown: the package's
// logo, the item's label and the news band with the next RSS entry. Each is a picture with
// alpha, clipped to the slide.
#include <cstdint>
#include <functional>

#include "net/RssItems.h"
#include "overlays/BitmapOverlay.h"
#include "package/Records.h"
#include "package/Trailer.h"

namespace lumivale {

struct TStaticOverlaySetup {
    const TBitmap32* Logo = nullptr;           // the package's logo; empty or none for no logo
    const TPackageTrailer* Trailer = nullptr;  // logo place and the band's settings
    bool HideLabels = false;
    // The news entries; nullptr (or an empty function) while there is no RSS reader.
    std::function<TRssItemSource*()> RssItems;
};

class TStaticOverlays {
  public:
    explicit TStaticOverlays(TStaticOverlaySetup setup) : setup_(std::move(setup)) {}

    // Builds the logo, the label (unless labels are hidden) and the band for a new slide; each
    // is drawn into the slide as it is built. item may be nullptr.
    void BuildStaticOverlays(TBitmap32& slide, const TImgData* item);

    void BuildLogoOverlay(TBitmap32& slide);
    void BuildLabelOverlay(const TImgData* item, TBitmap32& slide);
    // Without an entry from the reader nothing changes and nothing is drawn.
    void BuildRssOverlay(TBitmap32& slide);
    // Blends the logo, the label, the band's box and its text onto another frame, in this
    // order (a slide already carries them).
    void DrawStaticOverlays(TBitmap32& target) const;
    // The same, writing only the pixels of `clip`.
    void DrawStaticOverlays(TBitmap32& target, const TRect& clip) const;

    TBitmapOverlay LogoOverlay, LabelOverlay, RssBackgroundOverlay, RssTextOverlay;

  private:
    TStaticOverlaySetup setup_;
};

// Draws the item's label into the slide and makes overlay the label with its box, shadow and
// smoothing over full transparency, 5 pixels larger than the label's rectangle on every side
// and clipped to the slide. Gives the label's rectangle.
TRect RenderLabelOverlay(TBitmapOverlay& overlay, TBitmap32& slide, const TImgData& item);

}  // namespace lumivale
