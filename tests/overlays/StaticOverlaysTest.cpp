// The logo, the labels and the news band: placement, boxes, clipping and size bounds, the
// band's box rule and its markup.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <climits>

#include "overlays/LabelText.h"
#include "overlays/OverlayTestSupport.h"
#include "overlays/PackageBounds.h"
#include "overlays/RssBand.h"
#include "overlays/ScreenPosition.h"
#include "overlays/StaticOverlays.h"

namespace lumivale::test {
namespace {

TEST(PlaceRect, AnchorsAndOffsets) {
    // A 200 x 30 label at anchor 5 (bottom centre), x 20, y 10 on a 1920 x 1080 slide.
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 5, 10, 20), (TRect{880, 1040, 1080, 1070}));
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 0, 10, 20).Left, 20);
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 1, 10, 20).Left, 1700);
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 4, 10, 20), (TRect{1700, 1040, 1900, 1070}));
    // Centre, and any unknown anchor as centre; offsets move it from there.
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 6, 0, 0), (TRect{860, 525, 1060, 555}));
    EXPECT_EQ(PlaceRect(1920, 1080, 200, 30, 99, 5, -7), (TRect{853, 530, 1053, 560}));
}

TImgData Labelled(const std::string& caption) {
    TImgData item;
    item.LabelCaption = caption;
    item.LabelFontSize = 12;
    item.LabelFontColor = 0x0000FF;  // Windows red
    item.LabelBgColor = 0xFF0000;    // Windows blue
    item.LabelPosition = 0;
    item.LabelX = 40;
    item.LabelY = 30;
    return item;
}

TEST(Labels, ABoxReachesFivePixelsBeyondTheTextAndTheOverlayMatchesIt) {
    NeedGuiApplication();
    for (const bool antialiased : {false, true}) {
        TBitmap32 slide(400, 200);
        slide.Clear(clBlack32);
        TImgData item = Labelled("Lake at dawn");
        item.LabelAntialiased = antialiased;
        item.LabelShadow = 1;
        TBitmapOverlay overlay;
        const TRect rect = RenderLabelOverlay(overlay, slide, item);
        EXPECT_EQ(rect.Left, 40);
        EXPECT_EQ(rect.Top, 30);
        EXPECT_EQ(overlay.GetBounds(), rect.Inflate(5, 5)) << antialiased;
        // The box on the slide and in the overlay, blue, just inside its corner.
        EXPECT_EQ(slide.Pixel(35, 25).Argb, 0xFF0000FFu);
        EXPECT_EQ(slide.Pixel(34, 25).Argb, 0xFF000000u);
        EXPECT_EQ(overlay.Bitmap.Pixel(0, 0).Argb, 0xFF0000FFu);
        // Red text, in both paths: some pixel is clearly red.
        bool red = false;
        for (int y = rect.Top; y < rect.Bottom && y < 200; ++y)
            for (int x = rect.Left; x < rect.Right; ++x) {
                const TColor32 p = slide.Pixel(x, y);
                red |= p.R() > 200 && p.B() < 60 && p.G() < 60;
            }
        EXPECT_TRUE(red) << antialiased;
    }
}

TEST(Labels, BitmapsStayWithinTheSlideWhateverThePackageSays) {
    NeedGuiApplication();
    TBitmap32 slide(300, 100);
    TImgData item = Labelled("Far away");
    item.LabelX = 280;  // reaches beyond the right edge
    item.LabelTransparent = 1;
    TBitmapOverlay overlay;
    RenderLabelOverlay(overlay, slide, item);
    EXPECT_EQ(overlay.GetBounds().Right, 300);
    EXPECT_GE(overlay.GetBounds().Left, 0);

    item.LabelX = 100000;  // wholly outside: no picture
    RenderLabelOverlay(overlay, slide, item);
    EXPECT_TRUE(overlay.Bitmap.Empty());

    // A size of a million points is drawn at 1000 points; −1 is 20 points; no face is Verdana.
    EXPECT_EQ(LabelFont("", 1000000, 0).pixelSize(), 1333);
    EXPECT_EQ(LabelFont("", -50, 0).pixelSize(), 1);
    item.LabelFontSize = 1000000;
    item.LabelX = 0;
    RenderLabelOverlay(overlay, slide, item);
    EXPECT_LE(overlay.Width(), 300);
    EXPECT_LE(overlay.Height(), 100);
    EXPECT_EQ(LabelFont("", 20, 6).family(), "Verdana");
    EXPECT_TRUE(LabelFont("", 20, 6).bold());
    EXPECT_TRUE(LabelFont("", 20, 6).italic());
}

// Wrapped text of `length` pixels in lines of 20 pixels.
TMeasureMarkup TextOf(std::int32_t length) {
    return [length](std::int32_t width) {
        if (length == 0) return TTextExtent{0, 0};
        const std::int32_t lines = (length + width - 1) / width;
        return TTextExtent{std::min(length, width), lines * 20};
    };
}

TEST(RssBand, TheBoxIsAboutTwoAndAHalfTimesAsWideAsTall) {
    // 1920 x 1080, margin 10, pad 12: the text area is 22 .. 1903 wide, 22 .. 1058 high.
    // A short entry (one line of 1000 pixels) narrows to sqrt(2.5 x 1000 x 20) = 224 pixels.
    const TRssBandLayout short_ = RssBandBox(1920, 1080, 10, 12, 1, TextOf(1000));
    ASSERT_FALSE(short_.Empty);
    EXPECT_EQ(short_.Box.Width(), 224 + 12 + 7);
    EXPECT_EQ(short_.Box.Height(), 5 * 20 + 2 * 12);
    EXPECT_EQ(short_.Box.Left, 10);
    EXPECT_EQ(short_.Box.Top, 10);
    // A long entry would overflow when narrowed: full width and the full available height.
    const TRssBandLayout long_ = RssBandBox(1920, 1080, 10, 12, 5, TextOf(2000000));
    EXPECT_EQ(long_.Box.Width(), (1903 - 22) + 12 + 7);
    EXPECT_EQ(long_.Box.Height(), (1058 - 22) + 2 * 12);
    // Position 5: the margin from the right and bottom edges.
    EXPECT_EQ(long_.Box.Right, 1920 - 10);
    EXPECT_EQ(long_.Box.Bottom, 1080 - 10);
}

TEST(RssBand, AnEntryWithoutTextOrAMarginBeyondHalfTheScreenMakeNoBadSizes) {
    const TRssBandLayout empty = RssBandBox(800, 600, 10, 12, 0, TextOf(0));
    ASSERT_FALSE(empty.Empty);
    EXPECT_EQ(empty.Box.Width(), (800 - 10 - 7 - 22) + 12 + 7);
    EXPECT_EQ(empty.Box.Height(), 1 + 2 * 12);
    EXPECT_TRUE(RssBandBox(800, 600, 400, 12, 0, TextOf(100)).Empty);
    EXPECT_TRUE(RssBandBox(800, 600, 295, 12, 0, TextOf(100)).Empty);
}

TEST(RssBand, MarkupKeepsInlineFormattingOnly) {
    const QString m = RssMarkup(
        "Storm <i>warning</i>",
        "<p style=\"color:red\">Roads <B onclick=\"x()\">closed</B></p><img src=\"file:///etc/"
        "passwd\"><a href=\"http://example.com/\">more</a><script>alert(1)</script><br>end");
    EXPECT_EQ(m, "<b><big>Storm <i>warning</i></big></b><br />Roads <b>closed</b>more<br />end");
}

class FixedEntries final : public TRssItemSource {
  public:
    std::vector<TRssItem> Items;
    std::size_t Next = 0;
    bool NextItem(TRssItem& entry) override {
        if (Items.empty()) return false;
        entry = Items[Next++ % Items.size()];
        return true;
    }
};

TEST(RssBand, TheBandShowsTheNextEntryOnEachSlide) {
    NeedGuiApplication();
    TPackageTrailer trailer;
    trailer.RssPosition = 6;
    trailer.RssMargin = 20;
    trailer.RssBackground = 2;
    trailer.RssFontSize = 12;
    trailer.RssFontColor = 0x00FF00;  // green
    trailer.RssTextFlag = 1;
    FixedEntries entries;
    TStaticOverlays overlays({.Logo = nullptr,
                              .Trailer = &trailer,
                              .HideLabels = false,
                              .RssItems = [&]() -> TRssItemSource* { return &entries; }});
    TBitmap32 slide(800, 600);
    slide.Clear(clBlack32);
    overlays.BuildStaticOverlays(slide, nullptr);  // no entry yet: nothing
    EXPECT_TRUE(overlays.RssTextOverlay.Bitmap.Empty());
    EXPECT_EQ(slide.Pixel(400, 570).Argb, 0xFF000000u);

    TRssItem entry;
    entry.EntryTitle = "Headline";
    entry.EntryDescription = "A <b>short</b> story";
    entries.Items = {entry};
    overlays.BuildStaticOverlays(slide, nullptr);
    const TRect box = overlays.RssBackgroundOverlay.GetBounds();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.Bottom, 600 - 20);
    EXPECT_NEAR((box.Left + box.Right) / 2, 400, 1);
    EXPECT_EQ(overlays.RssTextOverlay.GetBounds(), box);
    // The white box at 191/255 over black, and green text in it.
    EXPECT_EQ(slide.Pixel(box.Left + 2, box.Bottom - 2).Argb, 0xFFBFBFBFu);
    bool green = false;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
            const TColor32 p = slide.Pixel(x, y);
            green |= p.G() > 200 && p.R() < 100;
        }
    EXPECT_TRUE(green);
}

// Every size-like field of a label, the logo and the band at an extreme value, with the longest
// caption a record holds: each overlay lies within the slide, built in bounded time.
TEST(StaticOverlays, ExtremePackageValuesKeepEveryOverlayOnTheSlide) {
    NeedGuiApplication();
    TBitmap32 logo(10, 6);
    logo.Clear(TColor32(0xFF00FF00));
    FixedEntries entries;
    TRssItem entry;
    entry.EntryTitle = std::string(250, 'T');
    entry.EntryDescription = std::string(250, 'D');
    entries.Items = {entry};
    for (const std::int32_t value : {0, -1, INT32_MIN, INT32_MAX, 1001, 32769}) {
        TPackageTrailer trailer;
        trailer.LogoPosition = trailer.LogoOffsetX = trailer.LogoOffsetY = value;
        trailer.RssPosition = trailer.RssMargin = trailer.RssFontSize = value;
        TStaticOverlays overlays({.Logo = &logo,
                                  .Trailer = &trailer,
                                  .HideLabels = false,
                                  .RssItems = [&]() -> TRssItemSource* { return &entries; }});
        for (const std::int32_t antialiased : {0, 1}) {
            TImgData item = Labelled(std::string(250, 'W'));
            item.LabelFontName = std::string(250, 'F');
            item.LabelFontSize = item.LabelX = item.LabelY = value;
            item.LabelPosition = item.LabelFontStyle = value;
            item.LabelAntialiased = antialiased;
            TBitmap32 slide(320, 200);
            overlays.BuildStaticOverlays(slide, &item);
            for (const TBitmapOverlay* o :
                 {&overlays.LogoOverlay, &overlays.LabelOverlay, &overlays.RssBackgroundOverlay,
                  &overlays.RssTextOverlay}) {
                if (o->Bitmap.Empty()) continue;
                const TRect r = o->GetBounds();
                EXPECT_TRUE(r.Left >= -kMaxOverlayOffset && r.Right <= 320 + kMaxOverlayOffset)
                    << value;
                if (o != &overlays.LogoOverlay) {
                    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 320 && r.Bottom <= 200)
                        << value << " " << antialiased;
                }
            }
        }
    }
}

TEST(Logo, PlacedByItsAnchorOnEverySlide) {
    TPackageTrailer trailer;
    trailer.LogoPosition = 6;
    TBitmap32 logo(10, 6);
    logo.Clear(TColor32(0xFF00FF00));
    TStaticOverlays overlays(
        {.Logo = &logo, .Trailer = &trailer, .HideLabels = true, .RssItems = {}});
    TBitmap32 slide(100, 50);
    overlays.BuildStaticOverlays(slide, nullptr);
    EXPECT_EQ(overlays.LogoOverlay.GetBounds(), (TRect{45, 22, 55, 28}));
    EXPECT_EQ(slide.Pixel(45, 22).Argb, 0xFF00FF00u);
    trailer.LogoPosition = 4;
    trailer.LogoOffsetX = 3;
    trailer.LogoOffsetY = 2;
    TBitmap32 next(100, 50);
    overlays.BuildStaticOverlays(next, nullptr);
    EXPECT_EQ(overlays.LogoOverlay.GetBounds(), (TRect{87, 42, 97, 48}));
    // Labels hidden by the user: an item's caption is never drawn.
    TImgData item = Labelled("Hidden");
    overlays.BuildStaticOverlays(next, &item);
    EXPECT_TRUE(overlays.LabelOverlay.Bitmap.Empty());
}

}  // namespace
}  // namespace lumivale::test
