// The moving-things overlays: their keys, what makes them active, their place in the table of
// every monitor, and what they draw.
#include <gtest/gtest.h>

#include "overlays/MovingThingClasses.h"
#include "overlays/OverlayTable.h"
#include "overlays/OverlayTestSupport.h"

namespace lumivale::test {
namespace {

// Compares all 32 bits, so a pixel with the right colour but a different alpha is not counted.
// Each comparison adds 0 or 1 to the sum.
std::int32_t CountPixels(const TBitmap32& bitmap, std::uint32_t argb) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) n += bitmap.Pixel(x, y).Argb == argb;
    return n;
}

// The mask drops the alpha byte, so the opaque black that Clear(clBlack32) leaves counts as
// nothing drawn. A black picture would not be seen by this count either.
std::int32_t CountNotBlack(const TBitmap32& bitmap) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < bitmap.Height(); ++y)
        for (std::int32_t x = 0; x < bitmap.Width(); ++x)
            n += (bitmap.Pixel(x, y).Argb & 0x00FFFFFFu) != 0;
    return n;
}

TEST(MovingThings, EachClassReadsItsOwnKeysAndIsActiveWithAPictureSet) {
    NeedGuiApplication();
    TRandom random;
    for (int c = 0; c < kParticleClassCount; ++c) {
        // The bounce has one picture under its own key and no numbered set, so the steps below do
        // not fit it; it has its own test.
        if (c == static_cast<int>(TParticleClass::Bounce)) continue;
        const TMovingThingKeys& keys = MovingThingKeys(static_cast<TParticleClass>(c));
        // A new provider for each class: keys stored for one class cannot make the next one
        // active, and the first check runs with no entries at all.
        MemoryProvider provider;
        EXPECT_FALSE(MakeMovingThing(c, &provider, random)->Initialized()) << keys.CountKey;
        provider.SetNumber(keys.CountKey, 2);
        provider.SetPng(std::string(keys.ImageKey) + "1", Square(4, 0xFFFFFFFF));
        // Only the extension of picture 2 is stored, not its picture. The overlay must still be
        // active, with two entries of which the second is empty.
        provider.SetText(std::string(keys.ExtKey) + "2", ".JPG");  // left empty
        auto overlay = MakeMovingThing(c, &provider, random);
        ASSERT_TRUE(overlay->Initialized()) << keys.CountKey;
        // The cast is unchecked. It holds only as long as MakeMovingThing returns a
        // TOverlayAnimationMovingThings for each class tried here.
        const auto& moving = static_cast<const TOverlayAnimationMovingThings&>(*overlay);
        EXPECT_EQ(static_cast<int>(moving.Kind()), c);
        EXPECT_EQ(moving.TexturePrefix, keys.TexturePrefix);
        // The stored count decides the size of the set, not the number of pictures that could be
        // loaded, so a failed picture keeps its place and the later ones keep their index.
        ASSERT_EQ(moving.ImageCount, 2);
        EXPECT_EQ(moving.Images[0].Width(), 4);
        EXPECT_TRUE(moving.Images[1].Bitmap.Empty());
    }
}

TEST(MovingThings, TheVariantsReadTheirTuningKeys) {
    NeedGuiApplication();
    TRandom random;
    MemoryProvider provider;
    provider.SetNumber("o:cstar:imgc", 1);
    // The values of one overlay differ from each other, so two tuning keys swapped in the reading
    // would fail the checks below.
    provider.SetNumber("o:cstar:amt", 7);
    provider.SetNumber("o:cstar:fade", 3);
    provider.SetNumber("o:cstar:rotate", 2);
    provider.SetNumber("o:cbub:imgc", 1);
    provider.SetNumber("o:cbub:upward", 1);
    provider.SetNumber("o:cbub:waveamp", 5);
    provider.SetNumber("o:csno:imgc", 1);
    provider.SetNumber("o:csno:sizet", 150);
    provider.SetNumber("o:csno:rotat", 4);
    // Built directly and never drawn: the tuning is read in the constructor, and it is read
    // although the provider holds no picture for the set.
    const TOverlayAnimationCustomStars stars(&provider, random);
    EXPECT_EQ(stars.Tuning().Amount, 7);
    EXPECT_EQ(stars.Tuning().Fade, 3);
    EXPECT_EQ(stars.Tuning().Rotate, 2);
    const TOverlayAnimationCustomBubble bubbles(&provider, random);
    EXPECT_EQ(bubbles.Tuning().Upward, 1);
    EXPECT_EQ(bubbles.Tuning().WaveAmplitude, 5);
    const TOverlayAnimationCustomSnow snow(&provider, random);
    EXPECT_EQ(snow.Tuning().SizeTo, 150);
    EXPECT_EQ(snow.Tuning().Rotation, 4);
}

TEST(MovingThings, TheBounceNeedsAPngOrBmpExtensionAndMovesRightAndDown) {
    NeedGuiApplication();
    TRandom random;
    MemoryProvider provider;
    provider.SetPng("o:bounce:img", Square(4, 0xFFFF0000));
    provider.SetNumber("o:bounce:spd", 30);  // one pixel per millisecond
    // A picture and a speed without an extension are not enough. A numbered set differs here: its
    // picture without an extension is read as PNG.
    EXPECT_FALSE(TOverlayAnimationBounce(&provider, random).Initialized());
    provider.SetText("o:bounce:ext", ".GIF");
    EXPECT_FALSE(TOverlayAnimationBounce(&provider, random).Initialized());
    // Lower case and a trailing space are both accepted, so the text need not match one exact
    // spelling.
    provider.SetText("o:bounce:ext", ".png ");
    TOverlayAnimationBounce bounce(&provider, random);
    ASSERT_TRUE(bounce.Initialized());

    TBitmap32 frame(400, 300);
    frame.Clear(clBlack32);
    TBitmapCanvas canvas(frame);
    bounce.Draw(canvas, 0);  // the picture placed, then a first step of one millisecond
    const TParticleView start = bounce.Model()->View(0);
    // 4 x 4 = 16 pixels of the exact colour: the picture lies wholly inside the frame and is drawn
    // unscaled and opaque.
    EXPECT_EQ(CountPixels(frame, 0xFFFF0000), 16);
    EXPECT_EQ(frame.Pixel(Nearest(float(start.Pos.X)), Nearest(float(start.Pos.Y))).Argb,
              0xFFFF0000u);
    // Until a step is recorded at a time above 0, each draw steps by one millisecond.
    bounce.Draw(canvas, 3);
    // The times passed to Draw add up. This draw brings the total to 3 ms, yet moves by 1 pixel
    // only, because the step before it was recorded at time 0. From now on the last step stands at
    // 3 ms.
    EXPECT_DOUBLE_EQ(bounce.Model()->View(0).Pos.X, start.Pos.X + 1);
    bounce.Draw(canvas, 3);  // 3 ms since: too soon (the bounce steps after more than 5 ms)
    EXPECT_DOUBLE_EQ(bounce.Model()->View(0).Pos.X, start.Pos.X + 1);
    bounce.Draw(canvas, 3);
    // The total is now 9 ms, 6 ms after the step recorded at 3. That is more than 5, so the
    // picture moves 6 pixels: 1 + 6 = 7 from the start. The skipped draw lost no time.
    EXPECT_DOUBLE_EQ(bounce.Model()->View(0).Pos.X, start.Pos.X + 7);
    EXPECT_DOUBLE_EQ(bounce.Model()->View(0).Pos.Y, start.Pos.Y + 7);
}

TEST(MovingThings, EveryMonitorHasItsOwnSnowSizedToItsFrame) {
    NeedGuiApplication();
    TRandom random;
    random.Seed(12);
    MemoryProvider provider;
    provider.SetNumber("o:snow:flakes", 1);
    provider.SetPng("o:snow:snowfl1", Square(6, 0xFFFFFFFF));
    TOverlayTable table;
    TOverlayTableSetup setup;
    setup.Provider = &provider;
    setup.MonitorCount = 2;
    setup.Random = &random;
    // The slot is ignored because both monitors read the same entries. Each call still makes a new
    // overlay, and all of them draw from the one generator.
    setup.MakeMovingThing = [&](int c, int) { return MakeMovingThing(c, &provider, random); };
    table.Build(setup);
    ASSERT_TRUE(table.MovingOverlaysActive());
    // The moving things follow five other entries on the main monitor but start at index 0 on the
    // second, so class 0 is at 5 in one array and at 0 in the other. The cast gives null for an
    // empty entry or another class, which the assertions catch before use.
    const auto* main = dynamic_cast<TOverlayAnimationSnow*>(table.Array(0)[5].get());
    const auto* other = dynamic_cast<TOverlayAnimationSnow*>(table.Array(1)[0].get());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(main, other);

    TBitmap32 big(600, 400), small(100, 100);
    TBitmapCanvas bigCanvas(big), smallCanvas(small);
    // Twenty seconds in steps of one second: every flake has entered the screen.
    for (std::uint32_t now = 1000; now <= 21000; now += 1000) {
        // Clearing before each pass means that the counts at the end show the last pass only, not
        // flakes left from earlier ones.
        big.Clear(clBlack32);
        small.Clear(clBlack32);
        table.DrawMonitorOverlays(bigCanvas, 0, now);
        table.DrawMonitorOverlays(smallCanvas, 1, now);
    }
    EXPECT_EQ(main->Model()->ParticleCount(), 10);  // 600 x 400 div 22500
    // 100 x 100 div 22500 is 0. Had the two monitors shared one model, this count would equal that
    // of the big frame.
    EXPECT_EQ(other->Model()->ParticleCount(), 0);  // too small for a flake
    EXPECT_GT(CountNotBlack(big), 0);
    EXPECT_EQ(CountNotBlack(small), 0);
}

TEST(MovingThings, AHugeTunedStarIsDrawnClippedToTheFrame) {
    NeedGuiApplication();
    TRandom random;
    MemoryProvider provider;
    provider.SetNumber("o:cstar:imgc", 1);
    provider.SetPng("o:cstar:img1", Square(6, 0xFF00FF00));
    provider.SetNumber("o:cstar:amt", 1);
    // Both limits of the size are equal, so the random choice between them cannot give a small
    // star. The values are close to the top of a 32-bit integer, so sizes worked out from them do
    // not fit a frame coordinate without care.
    provider.SetNumber("o:cstar:sizef", 2000000000);
    provider.SetNumber("o:cstar:sizet", 2000000000);
    provider.SetNumber("o:cstar:grow", 2000000000);
    TOverlayAnimationCustomStars stars(&provider, random);  // no fade: shows at once
    TBitmap32 frame(40, 30);
    frame.Clear(clBlack32);
    TBitmapCanvas canvas(frame);
    stars.Draw(canvas, 0);
    stars.Draw(canvas, 500);
    // All 1200 pixels have the star's exact colour, so it covers the frame and is fully opaque.
    // The frame is not cleared between the two draws, so the count covers both.
    EXPECT_EQ(CountPixels(frame, 0xFF00FF00), 40 * 30);
}

TEST(MovingThings, TunedSnowWithoutAmountStaysInTheTableAndDrawsNothing) {
    NeedGuiApplication();
    TRandom random;
    MemoryProvider provider;
    provider.SetNumber("o:csno:imgc", 1);
    provider.SetPng("o:csno:img1", Square(6, 0xFFFFFFFF));
    TOverlayAnimationCustomSnow snow(&provider, random);
    // Being active depends on the picture set, not on the amount: a missing amount gives no flakes
    // but does not make the table drop the overlay.
    ASSERT_TRUE(snow.Initialized());
    TBitmap32 frame(400, 300);
    frame.Clear(clBlack32);
    TBitmapCanvas canvas(frame);
    // Five draws 500 ms apart are well past the step interval, so the population of zero is also
    // moved and drawn, not just created.
    for (int i = 0; i < 5; ++i) snow.Draw(canvas, 500);
    EXPECT_EQ(snow.Model()->ParticleCount(), 0);
    EXPECT_EQ(CountNotBlack(frame), 0);
}

}  // namespace
}  // namespace lumivale::test
