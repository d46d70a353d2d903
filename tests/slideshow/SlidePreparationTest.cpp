/*
 * Checks how a package item becomes a slide in memory, from PNG alpha decoding and the canvases of
 * several monitors to whole slides compared by their pixels. The fixture's Build writes a
 * described package to bytes, reads it back and fills a context that points at the fixture's own
 * package and source. Prepare hands that context and the backgrounds to PrepareSlide, so Build has
 * to run first. The monitor is only 40 x 30, which lets expected rectangles be worked out by hand,
 * and the random source is fixed at 0, which keeps drawn values repeatable.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "package/PackageReader.h"
#include "package/TestPackages.h"
#include "render/BitmapHelpers.h"
#include "render/ImageDecoding.h"
#include "render/TestPictures.h"
#include "slideshow/ItemPictures.h"
#include "slideshow/SlidePreparation.h"

namespace lumivale {
namespace {

constexpr TColor32 kBackground{0xFF202020u};

TEST(PngAlpha, TransparencyByColourType) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Png;
        TColor32 First, Second;
        bool Transparent;
    };
    // Each picture is two pixels wide and one high. In the third case the last list is the PNG's
    // transparent colour, two bytes per channel: 0, 9 three times means (9, 9, 9), so the second
    // pixel gets alpha 0 and the first stays opaque.
    const Case cases[] = {
        {"grey+alpha", test::MakePng(2, 1, 4, {200, 0, 100, 128}), TColor32(0x00C8C8C8u),
         TColor32(0x80646464u), true},
        {"rgb+alpha", test::MakePng(2, 1, 6, {255, 0, 0, 255, 0, 0, 255, 64}),
         TColor32(0xFFFF0000u), TColor32(0x400000FFu), true},
        {"rgb with a transparent colour",
         test::MakePng(2, 1, 2, {1, 2, 3, 9, 9, 9}, {}, {0, 9, 0, 9, 0, 9}), TColor32(0xFF010203u),
         TColor32(0x00090909u), true},
        {"plain rgb", test::MakePng(2, 1, 2, {1, 2, 3, 9, 9, 9}), TColor32(0xFF010203u),
         TColor32(0xFF090909u), false},
    };
    for (const auto& c : cases) {
        TBitmap32 b;
        bool transparent = false;
        LoadPngWithAlpha(b, c.Png, transparent);
        EXPECT_EQ(transparent, c.Transparent) << c.Name;
        ASSERT_EQ(b.Width(), 2) << c.Name;
        // When alpha is 0, both sides reduce to 0, so the colour stored under a fully transparent
        // pixel is not compared. The grey+alpha case passes whether or not the decoder keeps its
        // 0xC8 grey.
        EXPECT_EQ(b.Pixel(0, 0).A() == 0 ? b.Pixel(0, 0).A() : b.Pixel(0, 0).Argb,
                  c.First.A() == 0 ? 0u : c.First.Argb)
            << c.Name;
        EXPECT_EQ(b.Pixel(1, 0).A(), c.Second.A()) << c.Name;
        if (c.Second.A() != 0) {
            EXPECT_EQ(b.Pixel(1, 0), c.Second) << c.Name;
        }
    }
}

// Every pixel equal, and the same size.
bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
    // The sizes must be compared first: std::equal reads a.Width() pixels from b's row and would
    // run past the end of a narrower one.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (std::int32_t y = 0; y < a.Height(); ++y)
        if (!std::equal(a.Scanline(y), a.Scanline(y) + a.Width(), b.Scanline(y))) return false;
    return true;
}

std::shared_ptr<const TBitmap32> Plain(TPoint size, TColor32 color) {
    auto b = std::make_shared<TBitmap32>(size.X, size.Y);
    b->Clear(color);
    return b;
}

TEST(SlideCanvases, MonitorsOfTheMainSizeShareTheSlide) {
    TMonitorBackgrounds backgrounds;
    const std::array<TPoint, MaxMonitors> slotSizes = {TPoint{40, 30}, {20, 10}, {40, 30}, {}, {}};
    // Slots 0, 1 and 2 get the colours 0xFF000001, 0xFF000002 and 0xFF000003, so one pixel of a
    // canvas tells which slot's background it was made from.
    for (int i = 0; i < 3; ++i)
        backgrounds[i] = Plain(slotSizes[i], TColor32(0xFF000000u + std::uint32_t(i + 1)));
    // Monitor numbers: 1 is the main monitor, so slot 1 shows monitor 0.
    const std::array<TPoint, MaxMonitors> monitors = {TPoint{20, 10}, {40, 30}, {40, 30}, {}, {}};
    std::unique_ptr<TBitmap32> slide;
    std::array<std::unique_ptr<TBitmap32>, MaxMonitors> others;
    // Slot 0 stands for monitor 1, the main one, and slot 1 for monitor 0. That is why slot 1
    // measures 20 x 10 although monitor 1 is 40 x 30.
    PrepareSlideCanvases(slide, others, backgrounds, 1, slotSizes, monitors, 3, {40, 30});
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->Pixel(39, 29), TColor32(0xFF000001u));
    ASSERT_TRUE(others[1]);
    EXPECT_EQ(others[1]->Width(), 20);
    EXPECT_EQ(others[1]->Pixel(0, 0), TColor32(0xFF000002u));
    // Slot 2 has the main size, 40 x 30, so it gets no canvas of its own and its background colour
    // 3 goes unused here.
    EXPECT_FALSE(others[2]);
    // Backgrounds taken from each monitor's desktop differ: every slot gets its own.
    PrepareSlideCanvases(slide, others, backgrounds, 1, slotSizes, monitors, 3, {40, 30}, true);
    ASSERT_TRUE(others[2]);
    EXPECT_EQ(others[2]->Width(), 40);
    EXPECT_EQ(others[2]->Pixel(39, 29), TColor32(0xFF000003u));
}

class SlidePreparationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int argc = 0;
        if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc, nullptr);
    }

    // MaskIndex is a position in the package's Masks: 0 takes the first one, and the default -1 is
    // used by the items that have no mask.
    static TImgData Item(const std::string& ext, std::int32_t mode, std::int32_t mask = -1,
                         std::int32_t flags = 0) {
        TImgData r;
        r.Ext = ext;
        r.SizeMode = mode;
        r.MaskIndex = mask;
        r.EnterSoundIndex = -1;
        r.ImageFlags = flags;
        r.ItemEffectSpeed = -1;
        return r;
    }

    // Reads the package; the preparations are for a 40 x 30 monitor with a plain background.
    void Build(PackageDescription d, const std::atomic<bool>* cancel = nullptr) {
        d.Settings.BackgroundColor = 0x00336699;  // keyed GIF pixels take this colour
        file_ = WritePackageToMemory(d);
        source_ = std::make_unique<MemoryByteSource>(file_);
        package_ = ReadPackage(*source_);
        // Only slot 0 has a background. A test that calls Build again gets a new bitmap here, so
        // nothing drawn in an earlier round carries over.
        backgrounds_[0] = Plain({40, 30}, kBackground);
        context_ = {};
        // The context holds plain pointers to package_ and source_. Both have to stay in place
        // until the last Prepare that uses them, and a new Build must set them again.
        context_.Package = &package_;
        context_.Source = source_.get();
        context_.Settings = ConfigFromPackage(package_.Trailer, package_.Strings.Effect());
        context_.BackgroundSettings = TBackgroundSettings::FromTrailer(package_.Trailer);
        context_.SlotSizes[0] = context_.MonitorSizes[0] = {40, 30};
        context_.TempFolder = scratch_.Path();
        // Every draw gives 0, so two preparations of one request can be compared pixel by pixel,
        // and a background colour drawn at random comes out black.
        context_.Random = [](std::int32_t) { return 0; };
        // Null unless the test passes a flag. The flag belongs to the test and must outlive its
        // calls to Prepare.
        context_.Cancel = cancel;
    }

    TPreparedSlide Prepare(std::int32_t index) const {
        return PrepareSlide(context_,
                            {.Item = index, .PreviousSlot = -1, .Backgrounds = backgrounds_});
    }

    // Members are destroyed in reverse order, so the application object goes last, and source_
    // goes before the bytes in file_ that it was made from.
    std::unique_ptr<QGuiApplication> app_;
    test::ScratchDir scratch_;
    std::vector<std::uint8_t> file_;
    std::unique_ptr<MemoryByteSource> source_;
    TPackage package_;
    TMonitorBackgrounds backgrounds_;
    TPreparationContext context_;
};

TEST_F(SlidePreparationTest, JpegIsFittedOpaqueAndFramed) {
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    PackageDescription d = test::EmptyDescription();
    d.Items.push_back({Item(".jpg", 0), test::PackedPayload(test::SaveImage(picture, "JPEG"))});
    Build(d);
    const TPreparedSlide p = Prepare(0);
    EXPECT_TRUE(p.Done);
    // The width limits the fit: 80 x 40 is halved to 40 x 20, and the 10 rows left over are split,
    // giving rows 5 to 24.
    EXPECT_EQ(p.ImageRect, (TRect{0, 5, 40, 25}));  // half = ((40 * 40) div 80) div 2 = 10
    const TColor32 mid = p.Slide.Pixel(20, 15);
    EXPECT_EQ(mid.A(), 255);
    // JPEG is lossy, so the channels are compared with a tolerance of 3, while the background,
    // which never passes through the codec, has to match exactly.
    EXPECT_NEAR(mid.R(), 200, 3);
    EXPECT_NEAR(mid.G(), 30, 3);
    EXPECT_EQ(p.Slide.Pixel(20, 2), kBackground);
    EXPECT_EQ((TPoint{p.ImageFrame.Width(), p.ImageFrame.Height()}), (TPoint{40, 20}));
    EXPECT_EQ(p.Background->Pixel(0, 0), kBackground);
}

// The same request gives the same slide, and the backgrounds it is given stay as they were:
// with backgrounds painted afresh for each item, the new ones come back with the slide.
TEST_F(SlidePreparationTest, APreparationIsAFunctionOfItsRequest) {
    // The red and blue ramps reach 79 * 3 = 237 and 39 * 6 = 234, so neither spills out of its
    // byte. A picture with detail also reveals a shift that a solid colour would hide.
    QImage picture(80, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, 0xFF000000u | (x * 3) << 16 | y * 6);
    for (const bool repaint : {false, true}) {
        PackageDescription d = test::EmptyDescription();
        d.Settings.EffectRotateZoom = 1;
        d.Settings.RepaintBackgroundEachItem = repaint;
        d.Settings.RandomBackgroundColor = repaint;
        d.Items.push_back({Item(".jpg", 0), test::PackedPayload(test::SaveImage(picture, "JPEG"))});
        Build(d);
        // A deep copy, not another pointer: the bitmap is shared with the preparations, and only a
        // separate copy can show that one of them wrote to it.
        const TBitmap32 given = *backgrounds_[0];
        const TPreparedSlide a = Prepare(0);
        const TPreparedSlide b = Prepare(0);
        ASSERT_TRUE(a.Done && b.Done) << repaint;
        EXPECT_TRUE(SamePixels(a.Slide, b.Slide)) << repaint;
        EXPECT_TRUE(SamePixels(a.ImageFrame, b.ImageFrame)) << repaint;
        EXPECT_EQ(a.ImageRect, b.ImageRect) << repaint;
        ASSERT_TRUE(a.Background && b.Background) << repaint;
        EXPECT_TRUE(SamePixels(*a.Background, *b.Background)) << repaint;
        EXPECT_TRUE(SamePixels(*backgrounds_[0], given)) << repaint;
        // New backgrounds are returned only when they are painted for each item. Otherwise the
        // optional stays empty and the given ones remain in use.
        ASSERT_EQ(a.NewBackgrounds.has_value(), repaint);
        if (repaint) {
            // Drawn at random (here black): the slide and its background are the new ones.
            EXPECT_EQ(a.Background, (*a.NewBackgrounds)[0]);
            EXPECT_NE(a.Background->Pixel(20, 2), kBackground);
            // Row 2 lies above the picture, which starts at row 5, so this pixel shows what the
            // slide was painted on.
            EXPECT_EQ(a.Slide.Pixel(20, 2), a.Background->Pixel(20, 2));
        } else {
            EXPECT_EQ(a.Background, backgrounds_[0]);  // shared, not copied
            EXPECT_EQ(a.Slide.Pixel(20, 2), kBackground);
        }
    }
}

TEST_F(SlidePreparationTest, SlideShowsTheFramesPictureInsideBorderAndMargin) {
    // A JPEG of noise, fitted and bordered, with rotate-and-zoom's margin: the slide's picture
    // area holds exactly the frame's picture pixels, the border is white on both.
    QImage picture(80, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, 0xFF000000u | (x * 3) << 16 | y * 6);
    PackageDescription d = test::EmptyDescription();
    d.Settings.EffectRotateZoom = 1;
    d.Items.push_back({Item(".jpg", 0, -1, ifWhiteBorder),
                       test::PackedPayload(test::SaveImage(picture, "JPEG"))});
    Build(d);
    const TPreparedSlide p = Prepare(0);
    const TRect placed{0, 5, 40, 25};
    // The margin of 20 reaches beyond the monitor: {0, 5, 40, 25} becomes {-20, -15, 60, 45}, so
    // the rectangle can have negative coordinates.
    EXPECT_EQ(p.ImageRect, placed.Inflate(20, 20));
    const TBitmap32& frame = p.ImageFrame;
    // Across: margin 20, border 1, picture 40, border 1, margin 20, which makes 82. Down, the
    // picture's 20 rows give 62 in the same way.
    ASSERT_EQ((TPoint{frame.Width(), frame.Height()}), (TPoint{82, 62}));
    // The picture starts at 21 in the frame, after margin and border, and at (0, 5) on the slide.
    // Slide pixel (39, 24) is therefore frame pixel (60, 40).
    for (std::int32_t y = placed.Top; y < placed.Bottom; ++y)
        for (std::int32_t x = placed.Left; x < placed.Right; ++x)
            ASSERT_EQ(p.Slide.Pixel(x, y), frame.Pixel(x + 21, y - 5 + 21)) << x << "," << y;
    // Opposite corners must differ, or the loop above could pass on a picture of one flat colour.
    EXPECT_NE(p.Slide.Pixel(39, 24), p.Slide.Pixel(0, 5));
    EXPECT_EQ(p.Slide.Pixel(20, 4), clWhite32);
    EXPECT_EQ(frame.Pixel(20, 20), clWhite32);
    EXPECT_EQ(frame.Pixel(0, 0), clTransparent32);  // the margin
}

TEST_F(SlidePreparationTest, OneFrameGifKeysItsTransparencyToTheBackgroundColour) {
    PackageDescription d = test::EmptyDescription();
    // 40 x 30, left half palette 0 (red), right half palette 1 (transparent).
    std::vector<std::uint8_t> indexes(40 * 30);
    for (int i = 0; i < 40 * 30; ++i) indexes[i] = (i % 40) < 20 ? 0 : 1;
    d.Items.push_back(
        {Item(".gif", 2, -1, ifWhiteBorder),
         test::RawPayload(test::MakeGif(40, 30, {255, 0, 0, 0, 255, 0}, {{indexes, 10, 1}}))});
    Build(d);
    const TPreparedSlide p = Prepare(0);
    EXPECT_FALSE(p.AnimatedGif());
    EXPECT_EQ(p.Slide.Pixel(5, 5), TColor32(0xFFFF0000u));
    // The package stores red in the lowest byte: 0x00336699 has red 0x99, green 0x66 and blue
    // 0x33, which in ARGB order is 0xFF996633.
    EXPECT_EQ(p.Slide.Pixel(30, 5), TColor32(0xFF996633u));  // 0x00336699 as ARGB
    // A still GIF gets the white border (here all outside the slide) and a bordered frame.
    EXPECT_EQ((TPoint{p.ImageFrame.Width(), p.ImageFrame.Height()}), (TPoint{80, 70}));
}

TEST_F(SlidePreparationTest, AnimatedGifReadsItsFirstFrameOnlyAndGetsNoBorder) {
    PackageDescription d = test::EmptyDescription();
    const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0};
    // The upper-case extension must still be recognised as a GIF. The first frame is red in its
    // two left columns and transparent in the other two; the second is solid green with no
    // transparent index.
    d.Items.push_back(
        {Item(".GIF", 2, -1, ifWhiteBorder),
         test::RawPayload(test::MakeGif(
             4, 2, palette,
             {{{0, 0, 1, 1, 0, 0, 1, 1}, 10, 1}, {{1, 1, 1, 1, 1, 1, 1, 1}, 20, std::nullopt}}))});
    Build(d);
    const TPreparedSlide p = Prepare(0);
    ASSERT_TRUE(p.AnimatedGif());
    // GIF delays count hundredths of a second: 10 gives 100 ms here, and the second frame's 20
    // gives 200 ms below.
    EXPECT_EQ(p.GifFirstDelayMs, 100);
    // The decoder stands after the first frame: the second is the next it composes.
    EXPECT_EQ(p.GifDecoder->FrameIndex(), 1);
    ASSERT_TRUE(p.GifDecoder->NextFrame());
    EXPECT_EQ(p.GifDecoder->DelayMs(), 200);
    EXPECT_EQ(p.GifLayout.FrameSize, (TPoint{4, 2}));
    EXPECT_EQ(p.GifLayout.PictureRect, (TRect{0, 0, 4, 2}));
    // The 4 x 2 picture keeps its size and is centred: (40 - 4) / 2 = 18 and (30 - 2) / 2 = 14.
    EXPECT_EQ(p.ImageRect, (TRect{18, 14, 22, 16}));
    EXPECT_EQ(p.Slide.Pixel(17, 13), kBackground);  // no border
    EXPECT_EQ(p.Slide.Pixel(18, 14), TColor32(0xFFFF0000u));
    EXPECT_EQ(p.Slide.Pixel(21, 14), kBackground);  // transparent part shows through
}

TEST_F(SlidePreparationTest, MaskCutsThePictureAndPngAlphaBlends) {
    PackageDescription d = test::EmptyDescription();
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 40 * 30; ++i) rgba.insert(rgba.end(), {0, 0, 255, 255});
    d.Items.push_back({Item(".png", 1, 0), test::RawPayload(test::MakePng(40, 30, 6, rgba))});
    // The mask is white on the left half and black on the right: 255 keeps the picture, 0 lets the
    // background through. Each picture pixel has alpha 255, so the background at (35, 5) comes
    // from the mask alone.
    std::vector<std::uint8_t> grey(40 * 30);
    for (int i = 0; i < 40 * 30; ++i) grey[i] = (i % 40) < 20 ? 255 : 0;
    d.Masks.push_back({1, test::RawPayload(test::MakePng(40, 30, 0, grey))});
    Build(d);
    const TPreparedSlide p = Prepare(0);
    EXPECT_EQ(p.Slide.Pixel(5, 5), TColor32(0xFF0000FFu));
    EXPECT_EQ(p.Slide.Pixel(35, 5), kBackground);
}

TEST_F(SlidePreparationTest, UnreadableUnsafeOrMissingItemsLeaveTheBackground) {
    PackageDescription d = test::EmptyDescription();
    // The payload is a valid PNG, so only the extension, with its path separators, can keep this
    // item from being shown.
    d.Items.push_back({Item("/../x", 0), test::RawPayload(test::MakePng(1, 1, 0, {9}))});
    d.Items.push_back({Item(".png", 0), test::RawPayload({1, 2, 3})});
    // In a PNG the width is stored at byte 16 and the height at byte 20, high byte first, so 0, 1,
    // 0, 0 reads as 65536. At four bytes a pixel such a picture would take 16 GiB.
    auto huge = test::MakePng(1, 1, 0, {9});
    huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0;  // 65536 x 65536, CRC left stale
    huge[20] = 0, huge[21] = 1, huge[22] = 0, huge[23] = 0;
    d.Items.push_back({Item(".jpg", 0), test::RawPayload(huge)});
    Build(d);
    // Items 0 to 2 exist but cannot be shown; -1 and 7 lie outside the list. All five still count
    // as done and give a plain background slide.
    for (const int index : {0, 1, 2, -1, 7}) {
        const TPreparedSlide p = Prepare(index);
        EXPECT_TRUE(p.Done) << index;
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(p.Slide.Pixel(x, y), kBackground) << index;
    }
    // The unsafe extension never became a file name, and the readable ones were read from
    // memory: nothing was written.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.Path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{});
    EXPECT_TRUE(IsSafeExtension(".jpeg"));
    EXPECT_FALSE(IsSafeExtension(".j/g"));
    EXPECT_FALSE(IsSafeExtension("jpg"));
}

TEST_F(SlidePreparationTest, AJobOfAClosingSaverStopsBeforeTheItemIsRead) {
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    PackageDescription d = test::EmptyDescription();
    d.Items.push_back({Item(".jpg", 0), test::PackedPayload(test::SaveImage(picture, "JPEG"))});
    // The flag is already set when the preparation starts, so the result does not depend on timing
    // between threads.
    const std::atomic<bool> closing{true};
    Build(d, &closing);
    const TPreparedSlide p = Prepare(0);
    // This is the middle of the area where the same JPEG is drawn in the fitting test, so finding
    // the background here means that the picture was never placed.
    EXPECT_EQ(p.Slide.Pixel(20, 15), kBackground);
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.Path()));  // nothing was extracted
}

}  // namespace
}  // namespace lumivale
