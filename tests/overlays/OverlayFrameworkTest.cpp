// The overlay table, its passes and resets, the artwork loaders and the frame clock's part.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "overlays/OverlayAnimator.h"
#include "overlays/OverlayTable.h"
#include "overlays/OverlayTestSupport.h"

namespace lumivale::test {
namespace {

// Records what the table does to it.
class Probe final : public TOverlayAnimation {
  public:
    // The base class gets no provider, and initialized_ is set by hand, so a test decides whether
    // the table's sweep keeps the probe. The log is held by reference and shared by all probes of
    // a test, which is what makes the order of calls visible; it must outlive the table that owns
    // them.
    Probe(std::vector<std::string>& log, std::string name, bool initialized, bool moving = true)
        : TOverlayAnimation(nullptr), log_(log), name_(std::move(name)), moving_(moving) {
        initialized_ = initialized;
    }
    // Runs the base method first and then records the time the table passed in, so the log shows
    // both the order of the draws and their elapsed times.
    void Draw(TOverlayCanvas& target, std::int32_t elapsedMs) override {
        TOverlayAnimation::Draw(target, elapsedMs);
        log_.push_back(name_ + " draw " + std::to_string(elapsedMs));
    }
    // Only records the call; the base method is not run.
    void Reset(bool flag) override { log_.push_back(name_ + (flag ? " reset true" : " reset")); }
    bool Moving() const override { return moving_; }

  private:
    std::vector<std::string>& log_;
    std::string name_;
    bool moving_;
};

// Leaves Random and MakeMovingThing as the setup has them by default. Tests that need moving
// things set the factory themselves.
TOverlayTableSetup TableSetup(TOverlayDataProvider* provider, int monitors,
                              bool hideClock = false) {
    TOverlayTableSetup setup;
    setup.Provider = provider;
    setup.MonitorCount = monitors;
    setup.HideClock = hideClock;
    return setup;
}

TEST(OverlayTable, APackageWithoutOverlaysLeavesEveryEntryNone) {
    MemoryProvider provider;
    TOverlayTable table;
    table.Build(TableSetup(&provider, 3));
    EXPECT_FALSE(table.MovingOverlaysActive());
    // The arrays keep their full length even when all entries are none: 17 on the main monitor and
    // 12 on each other one. Index positions therefore do not depend on the artwork.
    ASSERT_EQ(table.Array(0).size(), 17u);
    EXPECT_EQ(table.Array(1).size(), 12u);
    EXPECT_EQ(table.Array(2).size(), 12u);
    EXPECT_FALSE(table.HasArray(3));
    for (int m = 0; m < 3; ++m) EXPECT_FALSE(table.AnyOverlay(m));
}

TEST(OverlayTable, HideClockKeepsTheCalendarAndOnlyTheMainMonitorHasThem) {
    MemoryProvider provider;
    provider.SetPng("o:clock:face", Square(20, 0xFFFFFFFF));
    provider.SetPng("o:cld:bg", Square(40, 0xFF202020));
    TOverlayTable table;
    table.Build(TableSetup(&provider, 3, true));
    // Entry 0 is the clock and entry 1 the calendar. The clock's face is in the package, so only
    // HideClock can have kept it out.
    EXPECT_EQ(table.Array(0)[0], nullptr);
    EXPECT_NE(table.Array(0)[1], nullptr);
    EXPECT_FALSE(table.MovingOverlaysActive());  // a calendar alone does not keep frames coming
    EXPECT_FALSE(table.AnyOverlay(1));
    // Building again on the same table replaces the earlier result: without HideClock the same
    // package now gives a clock.
    table.Build(TableSetup(&provider, 1));
    EXPECT_NE(table.Array(0)[0], nullptr);
}

TEST(OverlayTable, TheSweepDropsOverlaysWithoutArtworkAndMovingOnesKeepFramesComing) {
    std::vector<std::string> log;
    TOverlayTable table;
    TOverlayTableSetup setup = TableSetup(nullptr, 2);
    setup.MakeMovingThing = [&](int c, int slot) {
        // The name is slot and class, such as "1:3". Only classes 1 and 3 report themselves
        // initialized, so the sweep must drop the other probes.
        return std::make_unique<Probe>(log, std::to_string(slot) + ":" + std::to_string(c),
                                       c == 1 || c == 3);
    };
    table.Build(setup);
    EXPECT_TRUE(table.MovingOverlaysActive());
    EXPECT_EQ(table.Array(0)[5], nullptr);
    // Class 1 stands at 5 + 1 = 6 on the main monitor, while class 3 stands at 3 on the second
    // one, where no other entries come first. Dropped overlays leave an empty entry and do not
    // shift the rest.
    EXPECT_NE(table.Array(0)[6], nullptr);
    EXPECT_NE(table.Array(1)[3], nullptr);
    EXPECT_EQ(table.Array(1)[4], nullptr);

    // Reset: array 0 first, each array in index order.
    table.ResetOverlays(false);
    EXPECT_EQ(log, (std::vector<std::string>{"0:1 reset", "0:3 reset", "1:1 reset", "1:3 reset"}));

    // The first pass of a monitor passes 0; later ones the time since the monitor's last pass,
    // never negative; each monitor keeps its own time.
    log.clear();
    TBitmap32 frame(8, 8);
    TBitmapCanvas canvas(frame);
    // Monitor 1 starts at 1000 and gets 0, then 1016 - 1000 = 16. Monitor 0 makes its own first
    // pass at 1020 and gets 0, not 4. Time 1010 lies before monitor 1's last pass at 1016, so the
    // difference of -6 is raised to 0.
    table.DrawMonitorOverlays(canvas, 1, 1000);
    table.DrawMonitorOverlays(canvas, 1, 1016);
    table.DrawMonitorOverlays(canvas, 0, 1020);
    table.DrawMonitorOverlays(canvas, 1, 1010);
    EXPECT_EQ(log,
              (std::vector<std::string>{"1:1 draw 0", "1:3 draw 0", "1:1 draw 16", "1:3 draw 16",
                                        "0:1 draw 0", "0:3 draw 0", "1:1 draw 0", "1:3 draw 0"}));
    // A stopping saver draws nothing.
    std::atomic<bool> stop{true};
    // The table keeps a pointer to the flag, not its value, so the flag must live as long as the
    // table may draw.
    table.StopRequested = &stop;
    log.clear();
    table.DrawMonitorOverlays(canvas, 0, 1100);
    EXPECT_TRUE(log.empty());
}

TEST(OverlayAnimator, OnlyMovingOverlaysKeepTheFrameClockTicking) {
    NeedGuiApplication();
    std::vector<int> shown;
    // The callback notes the number of each monitor the clock asks to be shown, so a tick can be
    // checked without a window.
    TFrameClock clock([&](int m) { shown.push_back(m); });
    std::vector<std::string> log;

    TOverlayTable standing;
    TOverlayTableSetup setup = TableSetup(nullptr, 2);
    setup.MakeMovingThing = [&](int c, int) {
        // Class 0 is initialized but does not move, so it stays in the table; the clock must stand
        // still because of Moving, not because the table is empty.
        return std::make_unique<Probe>(log, "p", c == 0, false);
    };
    standing.Build(setup);
    {
        // The inner block ends this animator before a second one is made on the same clock.
        TOverlayAnimator animator(standing, clock, [] { return QDateTime::currentDateTime(); });
        EXPECT_FALSE(clock.Ticking());
        EXPECT_FALSE(animator.Tick(clock, 0));
    }

    TOverlayTable moving;
    // The probe's last argument defaults to moving, the one difference from the table above.
    setup.MakeMovingThing = [&](int c, int) { return std::make_unique<Probe>(log, "p", c == 0); };
    moving.Build(setup);
    TOverlayAnimator animator(moving, clock, [] { return QDateTime::currentDateTime(); });
    EXPECT_TRUE(clock.Ticking());
    // Drops whatever was shown while the animator was set up, so that the check sees exactly one
    // tick: monitors 0 and 1, once each and in order.
    shown.clear();
    clock.Tick();
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
}

TEST(OverlayArtwork, FaintAlphaIsClearedAndExtensionsChooseTheDecoder) {
    MemoryProvider provider;
    // Four pixels of red, green, blue and alpha, with alpha 1, 2, 3 and 255, placed around the
    // limit.
    provider.Entries["o:png"] =
        MakePng(4, 1, 6, {9, 9, 9, 1, 9, 9, 9, 2, 9, 9, 9, 3, 9, 9, 9, 255});
    TBitmapOverlay overlay;
    LoadPngImage(&provider, overlay, "o:png");
    ASSERT_EQ(overlay.Width(), 4);
    // Alpha 1 and 2 become 0 while 3 is kept. The colour bytes stay 09, so only the alpha is
    // changed.
    EXPECT_EQ(overlay.Bitmap.Pixel(0, 0).Argb, 0x00090909u);
    EXPECT_EQ(overlay.Bitmap.Pixel(1, 0).A(), 0);
    EXPECT_EQ(overlay.Bitmap.Pixel(2, 0).A(), 3);
    EXPECT_EQ(overlay.Bitmap.DrawMode(), TDrawMode::Blend);

    TBitmapOverlay jpg, png;
    // The bytes are a valid PNG, so this fails only because the extension picks the decoder; the
    // content is not used to guess the format.
    EXPECT_FALSE(LoadImageByExtension(&provider, jpg, "o:png", ".JPG"));
    EXPECT_TRUE(jpg.Bitmap.Empty());
    EXPECT_TRUE(LoadImageByExtension(&provider, png, "o:png", ".png "));
    EXPECT_EQ(png.Width(), 4);
    TBitmapOverlay missing;
    LoadPngImage(&provider, missing, "o:none");
    EXPECT_TRUE(missing.Bitmap.Empty());
}

TEST(OverlayArtwork, ImageSetsFollowTheirKeysAndTheCountIsBounded) {
    MemoryProvider provider;
    provider.SetNumber("o:snow:flakes", 3);
    provider.SetPng("o:snow:snowfl1", Square(2, 0xFFFF0000));
    provider.Entries["o:snow:snowfl2"] = SaveImage(Square(3, 0xFF00FF00), "BMP");
    provider.SetText("o:snow:ext2", ".bmp");
    provider.SetPng("o:snow:snowfl3", Square(4, 0xFF0000FF));
    provider.SetText("o:snow:ext3", ".gif");
    // Starts at a value no load can give, so the check proves that LoadImageSet wrote the count.
    std::int32_t count = -1;
    std::vector<TBitmapOverlay> images;
    LoadImageSet(&provider, count, images, "o:snow:ext", "o:snow:snowfl", "o:snow:flakes");
    ASSERT_EQ(count, 3);
    ASSERT_EQ(images.size(), 3u);
    // Picture 1 has no extension entry and is read as PNG. Picture 2 is a BMP and says so. Picture
    // 3 holds PNG data, but its extension .gif is not accepted, so it stays empty.
    EXPECT_EQ(images[0].Width(), 2);
    EXPECT_EQ(images[1].Bitmap.Pixel(0, 0).Argb, 0xFF00FF00u);
    EXPECT_TRUE(images[2].Bitmap.Empty());

    // A count from the package never decides how much is made beyond the bound.
    for (const std::int32_t stored : {-5, 2000000000}) {
        provider.SetNumber("o:snow:flakes", stored);
        // The same vector is filled again, so its size must follow the new count: 3 pictures
        // become 0 for -5, then the bound for 2000000000.
        LoadImageSet(&provider, count, images, "", "o:snow:snowfl", "o:snow:flakes");
        EXPECT_EQ(count, stored < 0 ? 0 : kMaxImageSetCount);
        EXPECT_EQ(images.size(), static_cast<std::size_t>(count));
    }
}

}  // namespace
}  // namespace lumivale::test
