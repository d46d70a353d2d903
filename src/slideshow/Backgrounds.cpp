/*
 * Turns the package's stored background settings into one opaque bitmap per monitor slot in use. A
 * call makes one choice of two colours and a style and paints its slots with it, so gradients
 * match across monitors. The background picture goes over that ground, and the alpha is then set
 * to 255. Start-up painting writes its choice back into the settings; the repaint before an item
 * takes them as const and draws its choice anew.
 */
#include "slideshow/Backgrounds.h"

#include <algorithm>

#include "package/BlockExtractor.h"
#include "render/Bitmap32Qt.h"
#include "render/BitmapHelpers.h"
#include "slideshow/Gradient.h"

namespace lumivale {

// Any non-zero switch in the trailer counts as set. Colours and style are copied unchecked; a
// style out of range is caught later by PainterStyle.
TBackgroundSettings TBackgroundSettings::FromTrailer(const TPackageTrailer& t) {
    TBackgroundSettings s;
    s.BackgroundColor = t.BackgroundColor;
    s.BackgroundColor2 = t.BackgroundColor2;
    s.BackgroundStyle = t.BackgroundStyle;
    s.BackgroundImageMode = t.BackgroundImageMode;
    s.BackgroundTwoColor = t.BackgroundTwoColor != 0;
    s.BackgroundFromDesktop = t.BackgroundFromDesktop != 0;
    s.RandomBackgroundColor = t.RandomBackgroundColor != 0;
    s.RandomBackgroundStyle = t.RandomBackgroundStyle != 0;
    s.RepaintBackgroundEachItem = t.RepaintBackgroundEachItem != 0;
    return s;
}

namespace {

// Red goes in the lowest byte: draws of 255, 128 and 0 give 0x000080FF. Separate statements fix
// the order of the draws, since C++ leaves the order of operands of | open; a repeatable source
// thus gives repeatable colours.
std::uint32_t RandomWinColor(const TRandomInt& random) {
    const auto r = static_cast<std::uint32_t>(random(256));
    const auto g = static_cast<std::uint32_t>(random(256));
    const auto b = static_cast<std::uint32_t>(random(256));
    return r | (g << 8) | (b << 16);
}

struct Choice {
    std::uint32_t Color1, Color2;
    std::int32_t Style;
};

// The number of draws depends on the settings, from none to seven (three per colour, one for the
// style), so changing a condition here shifts whatever is drawn later from the same source.
Choice Choose(const TBackgroundSettings& s, const TRandomInt& random) {
    Choice c{s.BackgroundColor, s.BackgroundColor2, s.BackgroundStyle};
    if (s.RandomBackgroundColor) {
        c.Color1 = RandomWinColor(random);
        // With both ends equal, each gradient step comes out as that one colour.
        c.Color2 = s.BackgroundTwoColor ? RandomWinColor(random) : c.Color1;
    }
    // 1 + random(8) spans the settings 1 to 8 that PainterStyle maps.
    if (s.RandomBackgroundStyle) c.Style = s.BackgroundTwoColor ? 1 + random(8) : 1;
    return c;
}

void Paint(TBitmap32& bitmap, const Choice& c) {
    PaintGradient(bitmap, PainterStyle(c.Style), Color32FromWinColor(c.Color1), bitmap.BoundsRect(),
                  Color32FromWinColor(c.Color2));
}

}  // namespace

bool CaptureDesktop(TBitmap32& canvas, std::int32_t monitor, const TDesktopGrabber& grab) {
    if (!grab || canvas.Empty()) return false;
    const TBitmap32 shot = BitmapFromQImage(grab(monitor));
    // Only the part common to both is copied, without scaling: a 1920x1080 shot on a 1280x1024
    // canvas fills 1280x1024. Canvas pixels beyond a smaller shot stay as they were.
    const std::int32_t w = std::min(shot.Width(), canvas.Width());
    const std::int32_t h = std::min(shot.Height(), canvas.Height());
    if (w <= 0 || h <= 0) return false;
    DrawBitmap(canvas, TRect::FromSize(w, h), shot, TFloatRect(TRect::FromSize(w, h)),
               TDrawMode::Opaque, 255, TResampler::Nearest);
    return true;
}

std::unique_ptr<TGraphic> LoadBackgroundPicture(const TPackage& package, const ByteSource& source) {
    if (package.Trailer.BackgroundImageStoredSize <= 0) return nullptr;
    std::vector<std::uint8_t> bytes;
    ExtractBlockToStream(bytes, source, SectionBlock(package, Section::BackgroundImage));
    std::unique_ptr<TGraphic> g = CreateGraphicForExtension(package.Trailer.BackgroundImageExt);
    // An extension without a graphic class of its own falls back to the general picture type.
    if (!g) g = std::make_unique<TAnyPicture>();
    g->LoadFromBytes(bytes);
    return g;
}

TMonitorBackgrounds PaintStartupBackgrounds(TBackgroundSettings& settings,
                                            const TBackgroundLayout& layout,
                                            const TRandomInt& random, const TGraphic* picture,
                                            const TDesktopGrabber& grab) {
    const Choice c = Choose(settings, random);
    // Storing the choice lets the caller see which colours and style were drawn. The random
    // switches stay set, so a later repaint still draws its own.
    settings.BackgroundColor = c.Color1;
    settings.BackgroundColor2 = c.Color2;
    settings.BackgroundStyle = c.Style;
    TMonitorBackgrounds backgrounds;
    // The cap keeps the index inside the arrays, which hold MaxMonitors entries.
    for (std::int32_t i = 0; i < std::min(layout.Count, MaxMonitors); ++i) {
        const TPoint size = layout.Sizes[static_cast<std::size_t>(i)];
        auto b = std::make_shared<TBitmap32>(size.X, size.Y);
        // Where the desktop cannot be captured (a Wayland session, a daemon's window), the
        // background colours stand in for it.
        if (!settings.BackgroundFromDesktop ||
            !CaptureDesktop(*b, layout.Monitors[static_cast<std::size_t>(i)], grab))
            Paint(*b, c);
        // The picture is drawn over a captured desktop as well as over a gradient.
        if (picture != nullptr)
            DrawGraphicByMode(*b, b->Width(), b->Height(), settings.BackgroundImageMode, *picture);
        // Comes after all drawing, because a slot's bitmap must be opaque whatever alpha the
        // capture or the picture left in it.
        b->ResetAlpha(255);
        backgrounds[static_cast<std::size_t>(i)] = std::move(b);
    }
    return backgrounds;
}

TMonitorBackgrounds PaintMonitorBackgrounds(const TBackgroundSettings& settings,
                                            const TMonitorBackgrounds& current, std::int32_t count,
                                            const TRandomInt& random, const TGraphic* picture) {
    const Choice c = Choose(settings, random);
    TMonitorBackgrounds backgrounds;
    for (std::int32_t i = 0; i < std::min(count, MaxMonitors); ++i) {
        const auto& old = current[static_cast<std::size_t>(i)];
        // A new bitmap is made even when the size is unchanged, since others may still hold and
        // read the old one. A slot without a bitmap gets an empty one, on which PaintGradient
        // returns at once.
        auto b = old ? std::make_shared<TBitmap32>(old->Width(), old->Height())
                     : std::make_shared<TBitmap32>();
        Paint(*b, c);
        if (picture != nullptr)
            DrawGraphicByMode(*b, b->Width(), b->Height(), settings.BackgroundImageMode, *picture);
        b->ResetAlpha(255);
        backgrounds[static_cast<std::size_t>(i)] = std::move(b);
    }
    return backgrounds;
}

}  // namespace lumivale
