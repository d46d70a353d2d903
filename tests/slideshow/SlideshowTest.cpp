// The running slideshow in one process, driven through its slide timer: which item each change
// shows and on what terms (order, display time, effect), the desktop start, stepping back,
// pausing, and a timer that fires while a transition still draws. The pictures are solid
// colours, so what a monitor shows is read from one pixel.
#include "slideshow/Slideshow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <thread>

#include "package/Manifest.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
constexpr std::uint32_t kDesktop = 0xFFFF00FFu;

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits());
}

template <class Condition>
bool PumpUntil(Condition condition, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

struct Slide {
    std::int32_t Item, Slot;
    friend bool operator==(const Slide&, const Slide&) = default;
};

class SlideshowTest : public ::testing::Test {
  protected:
    // `count` items of 64 x 48 pixels filling a monitor of the same size.
    void Make(int count, const std::function<void(PackageDescription&)>& adjust = {}) {
        PackageDescription d = EmptyDescription("Slides");
        d.Settings.Seconds = 1;
        d.Strings.S[17].clear();  // no effect
        for (int i = 0; i < count; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(kColours[i % 4]);
            TImgData item = DefaultItemRecord();
            item.Ext = ".png";
            d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
        }
        if (adjust) adjust(d);
        const auto file = dir_.Write("saver.bin", WritePackageToMemory(d));
        const FileByteSource source(file);
        package_ = ReadPackage(source);
        random_.Seed(7);

        TSlideshowSetup setup;
        setup.Package = &package_;
        setup.PackageFile = file;
        config_ = ConfigFromPackage(package_.Trailer, package_.Strings.Effect());
        setup.Config = &config_;
        setup.SlotRects[0] = TRect{0, 0, monitor_.X, monitor_.Y};
        setup.MonitorSizes[0] = monitor_;
        setup.PresentationMode = presentation_;
        setup.StopRequested = &stop_;
        setup.Random = &random_;
        setup.Grab = [this](std::int32_t) {
            QImage desktop(monitor_.X, monitor_.Y, QImage::Format_RGB32);
            desktop.fill(kDesktop);
            return desktop;
        };
        setup.Clock = &clock_;
        setup.ResetOverlays = [this] { ++resets_; };
        setup.SlideLoaded = [this](std::int32_t item, std::int32_t slot) {
            slides_.push_back({item, slot});
        };
        if (staticOverlay_) {
            // A white square at (4, 4) over every frame, whole or in parts.
            setup.DrawStaticOverlays = [](TBitmap32& frame) { frame.FillRect(kSquare, clWhite32); };
            setup.DrawStaticOverlaysWithin = [](TBitmap32& frame, const TRect& clip) {
                frame.FillRect(kSquare.Intersect(clip), clWhite32);
            };
        }
        slideshow_ = std::make_unique<TSlideshow>(std::move(setup));
    }

    // The colour in the middle of what the monitor shows.
    std::uint32_t Shown() const {
        const TBitmap32* b = slideshow_->DisplayBuffer(0);
        return b ? b->Pixel(b->Width() / 2, b->Height() / 2).Argb : 0;
    }
    // Waits until the change in progress is over and its end has been handled.
    void Settle() {
        ASSERT_TRUE(PumpUntil([&] { return !slideshow_->Engine().TransitionRunning(); }));
        PumpUntil([] { return false; }, 30);
    }
    // The slide timer fires (as if its interval had passed) and the next slide comes in; the
    // timer looks again shortly while the preloader still prepares it.
    void Fire() {
        const std::size_t before = slides_.size();
        slideshow_->TimerTimer();
        ASSERT_TRUE(PumpUntil([&] { return slides_.size() > before; }));
        Settle();
    }
    // Two items and a fifteen-second crossfade: the first slide comes at once, then the slide
    // timer (stopped, fired by hand) brings item 1 in slowly. True once item 1 has come.
    bool StartASlowCrossfadeToTheSecondItem() {
        Make(2, [](PackageDescription& d) {
            d.Strings.S[17] = std::string(1, char(115));  // Crossfade
            d.Settings.EffectSpeed = 1;                   // fifteen seconds
        });
        slideshow_->Start();
        slideshow_->Engine().RequestAbort();  // the first slide at once
        Settle();
        slideshow_->SlideTimer().stop();
        slideshow_->TimerTimer();  // item 1 comes in slowly
        return PumpUntil([&] { return slides_.size() == 2; });
    }
    std::vector<std::int32_t> Items() const {
        std::vector<std::int32_t> items;
        for (const Slide& s : slides_) items.push_back(s.Item);
        return items;
    }

    ScratchDir dir_;
    TPackage package_;
    TSaverConfig config_;
    TRandom random_;
    std::atomic<bool> stop_{false};
    bool presentation_ = false;
    static constexpr TRect kSquare{4, 4, 12, 12};
    bool staticOverlay_ = false;
    TPoint monitor_{64, 48};
    std::vector<Slide> slides_;
    int resets_ = 0;
    TFrameClock clock_{[](int) {}};  // the windows read the display buffers themselves
    std::unique_ptr<TSlideshow> slideshow_;
};

TEST_F(SlideshowTest, EachItemStandsForItsOwnDurationOrTheGlobalSeconds) {
    Make(3, [](PackageDescription& d) {
        d.Items[1].Record.Duration = 3;
        d.Items[2].Record.Duration = -1;
    });
    slideshow_->Start();
    Settle();
    std::vector<int> intervals{slideshow_->SlideTimer().interval()};
    std::vector<std::uint32_t> colours{Shown()};
    for (int i = 0; i < 3; ++i) {
        Fire();
        EXPECT_TRUE(slideshow_->SlideTimer().isActive());
        intervals.push_back(slideshow_->SlideTimer().interval());
        colours.push_back(Shown());
    }
    EXPECT_EQ(Items(), (std::vector<std::int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(intervals, (std::vector<int>{1000, 3000, 1000, 1000}));
    EXPECT_EQ(colours,
              (std::vector<std::uint32_t>{kColours[0], kColours[1], kColours[2], kColours[0]}));
}

TEST_F(SlideshowTest, RandomNeverRepeatsAnItemAndShuffleCyclesOnePermutation) {
    Make(3, [](PackageDescription& d) { d.Settings.DisplayOrder = 1; });
    slideshow_->Start();
    Settle();
    for (int i = 0; i < 20; ++i) Fire();
    for (std::size_t i = 1; i < slides_.size(); ++i)
        EXPECT_NE(slides_[i].Item, slides_[i - 1].Item) << "change " << i;

    slides_.clear();
    slideshow_.reset();
    Make(3, [](PackageDescription& d) { d.Settings.DisplayOrder = 2; });
    slideshow_->Start();
    Settle();
    for (int i = 0; i < 8; ++i) Fire();
    const std::vector<std::int32_t> items = Items();
    ASSERT_EQ(items.size(), 9u);
    std::vector<std::int32_t> first(items.begin(), items.begin() + 3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::int32_t>{0, 1, 2}));
    for (std::size_t i = 3; i < items.size(); ++i) EXPECT_EQ(items[i], items[i - 3]) << i;
}

TEST_F(SlideshowTest, ASingleItemIsShownAgainWithoutAnEffectWhenAskedFor) {
    Make(1, [](PackageDescription& d) {
        d.Strings.S[17] = std::string(1, char(115));  // Crossfade
    });
    slideshow_->Start();
    Settle();
    slideshow_->Next();
    ASSERT_TRUE(PumpUntil([&] { return slides_.size() == 2; }));
    Settle();
    EXPECT_EQ(slides_[1], (Slide{0, 0}));
    EXPECT_EQ(slideshow_->Engine().LastEffect(), 0);
    EXPECT_EQ(Shown(), kColours[0]);
}

TEST_F(SlideshowTest, AFixedSingleItemComesInWithItsEffectThenIsLoadedAgainEveryInterval) {
    Make(1, [](PackageDescription& d) {
        d.Strings.S[17] = std::string(1, char(115));  // Crossfade
        d.Settings.StartWithFirstItem = 1;
        d.Settings.EffectSpeed = 10;  // half a second
    });
    slideshow_->Start();
    EXPECT_EQ(slideshow_->Engine().LastEffect(), 115);
    Settle();
    // The item is loaded again (now without an effect) every display interval.
    EXPECT_TRUE(slideshow_->SlideTimer().isActive());
    EXPECT_EQ(slideshow_->SlideTimer().interval(), 1000);
    ASSERT_TRUE(PumpUntil([&] { return slides_.size() == 2; }, 3000));
    Settle();
    EXPECT_EQ(slideshow_->Engine().LastEffect(), 0);
    EXPECT_TRUE(slideshow_->SlideTimer().isActive());
}

TEST_F(SlideshowTest, ADesktopStartWithOneItemChangesAtOnceOnlyTheFirstTime) {
    Make(1, [](PackageDescription& d) { d.Settings.DesktopStart = 1; });
    slideshow_->Start();
    EXPECT_EQ(slideshow_->SlideTimer().interval(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !slides_.empty(); }));
    Settle();
    EXPECT_EQ(Shown(), kColours[0]);
    EXPECT_EQ(slideshow_->SlideTimer().interval(), 1000);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(slides_.size(), 1u);  // not loaded again every millisecond
}

TEST_F(SlideshowTest, RandomBackgroundColoursBecomeTheSaversColours) {
    monitor_ = {96, 64};
    Make(1, [](PackageDescription& d) {
        d.Settings.RandomBackgroundColor = 1;
        d.Settings.BackgroundColor = 0x00010203;
        d.Settings.Stretch = 0;  // the 64 x 48 picture on a larger monitor: the background shows
        d.Strings.S[17] = std::string(1, char(5));  // Slide From Left: the first frame is the old
    });
    ASSERT_NE(config_.BackgroundColor, 0x00010203u);
    slideshow_->Start();
    // The first change starts from the drawn colour...
    const TBitmap32* first = slideshow_->DisplayBuffer(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Pixel(first->Width() - 1, 0), Color32FromWinColor(config_.BackgroundColor));
    Settle();
    // ... and the slide stands on it.
    const TBitmap32* shown = slideshow_->DisplayBuffer(0);
    EXPECT_EQ(shown->Pixel(0, 0), Color32FromWinColor(config_.BackgroundColor));
}

TEST_F(SlideshowTest, APanningSlideMovesWithoutAChangeAndTheNextChangeStartsWhereItStopped) {
    monitor_ = {96, 64};
    Make(2, [](PackageDescription& d) {
        d.Settings.EffectSlideZoom = 1;
        d.Settings.ZoomStrength = 10;
        d.Settings.Seconds = 4;
        d.Settings.Stretch = 0;
        for (auto& item : d.Items) {  // a picture with detail, so that a move shows
            QImage image(64, 48, QImage::Format_RGB32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 4));
            item.Payload = RawPayload(SaveImage(image, "PNG"));
        }
    });
    slideshow_->Start();
    Settle();
    // The motion starts when the transition's completion has run.
    ASSERT_TRUE(PumpUntil([&] { return slideshow_->SlideMoving(); }));
    PumpUntil([] { return false; }, 1500);  // past the first second's slow start
    const TBitmap32 early = *slideshow_->DisplayBuffer(0);
    PumpUntil([] { return false; }, 400);
    const TBitmap32 later = *slideshow_->DisplayBuffer(0);
    EXPECT_FALSE(SamePixels(early, later));  // the picture moved, with no slide change
    EXPECT_EQ(slides_.size(), 1u);
    slideshow_->StopGif();
    EXPECT_FALSE(slideshow_->SlideMoving());
    // The slot's slide is now the picture as last seen: the next transition starts from it.
    const TBitmap32 stopped = *slideshow_->DisplayBuffer(0);
    EXPECT_FALSE(SamePixels(stopped, early));
}

// Composed by the windows, in parts, a moving slide's frame is the one the slideshow draws.
TEST_F(SlideshowTest, AMovingSlideComposedInPartsIsTheFrameItDraws) {
    monitor_ = {96, 64};
    staticOverlay_ = true;
    Make(2, [](PackageDescription& d) {
        d.Settings.EffectSlideZoom = 1;
        d.Settings.EffectRotateZoom = 1;
        d.Settings.ZoomStrength = 10;
        d.Settings.Seconds = 4;
        d.Settings.Stretch = 0;
        for (auto& item : d.Items) {
            QImage image(64, 48, QImage::Format_RGB32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 4));
            item.Payload = RawPayload(SaveImage(image, "PNG"));
        }
    });
    slideshow_->SetMovingSlideComposedByCaller(true);
    slideshow_->Start();
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return slideshow_->SlideMoving(); }));
    PumpUntil([] { return false; }, 1300);
    const std::optional<TMovingFrame> frame = slideshow_->MovingFrame(0);
    ASSERT_TRUE(frame.has_value());
    EXPECT_FALSE(slideshow_->MovingFrame(1).has_value());
    TBitmap32 composed(96, 64);
    for (const TRect& part : {TRect{0, 0, 96, 10}, TRect{0, 10, 7, 64}, TRect{7, 10, 96, 64}})
        EXPECT_TRUE(slideshow_->ComposeMovingSlide(0, composed, part));
    EXPECT_EQ(composed.Pixel(8, 8), clWhite32);
    // A bitmap of another size cannot take it: the slot's bitmap then holds the frame.
    TBitmap32 other(10, 10);
    EXPECT_FALSE(slideshow_->ComposeMovingSlide(0, other, other.BoundsRect()));
    EXPECT_TRUE(SamePixels(composed, *slideshow_->DisplayBuffer(0)));
    // The frames that follow are numbered on.
    ASSERT_TRUE(PumpUntil([&] { return slideshow_->MovingFrame(0)->Number > frame->Number; }));
}

// A standing animated GIF shows each of its frames in turn, and loops; between its frame
// changes nothing is drawn again.
TEST_F(SlideshowTest, AnAnimatedGifSlideShowsItsFramesInTurnAndLoops) {
    Make(1, [](PackageDescription& d) {
        d.Settings.Seconds = 60;
        const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        std::vector<GifFrame> frames;
        for (std::uint8_t colour : {0, 1, 2})
            frames.push_back({std::vector<std::uint8_t>(64 * 48, colour), 15, std::nullopt});
        d.Items[0].Record.Ext = ".gif";
        d.Items[0].Payload = RawPayload(MakeGif(64, 48, palette, frames));
    });
    slideshow_->Start();
    Settle();
    const auto centre = [&] {
        const TBitmap32* shown = slideshow_->DisplayBuffer(0);
        return shown ? shown->Pixel(32, 24).Argb : 0u;
    };
    for (const std::uint32_t colour : {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u})
        ASSERT_TRUE(PumpUntil([&] { return centre() == colour; }, 2000)) << std::hex << colour;
    EXPECT_EQ(slides_.size(), 1u);
}

TEST_F(SlideshowTest, EachSlideCanBecomeTheBackgroundOfTheNextAndResetsTheOverlays) {
    monitor_ = {96, 64};
    Make(2, [](PackageDescription& d) {
        d.Settings.CopyFrameToBackground = 1;
        d.Settings.Stretch = 2;  // pictures at their own size in the middle
        QImage small(32, 24, QImage::Format_RGB32);
        small.fill(kColours[1]);
        d.Items[1].Payload = RawPayload(SaveImage(small, "PNG"));
    });
    slideshow_->Start();
    Settle();
    const int afterFirst = resets_;
    EXPECT_GE(afterFirst, 1);
    Fire();
    EXPECT_GT(resets_, afterFirst);
    // The small green picture stands on the red one before it.
    const TBitmap32* shown = slideshow_->DisplayBuffer(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pixel(48, 32).Argb, kColours[1]);
    EXPECT_EQ(shown->Pixel(20, 10).Argb, kColours[0]);
    EXPECT_NE(shown->Pixel(2, 2).Argb, kColours[0]);
}

TEST_F(SlideshowTest, ADesktopStartShowsTheDesktopFirstThenTheFirstItem) {
    Make(2, [](PackageDescription& d) { d.Settings.DesktopStart = 1; });
    slideshow_->Start();
    EXPECT_EQ(Shown(), kDesktop);
    EXPECT_TRUE(slides_.empty());
    EXPECT_EQ(slideshow_->SlideTimer().interval(), 1);  // the first item follows at once
    ASSERT_TRUE(PumpUntil([&] { return !slides_.empty(); }));
    Settle();
    EXPECT_EQ(slides_[0], (Slide{0, 0}));
    EXPECT_EQ(Shown(), kColours[0]);
    EXPECT_EQ(slideshow_->SlideTimer().interval(), 1000);
}

TEST_F(SlideshowTest, BackShowsThePreviousItemAndPauseHoldsTheSlide) {
    presentation_ = true;
    Make(3);
    slideshow_->Start();
    Settle();
    Fire();
    Fire();  // items 0, 1, 2
    slideshow_->Back();
    ASSERT_TRUE(PumpUntil([&] { return slides_.size() == 4; }));
    Settle();
    EXPECT_EQ(slides_.back().Item, 1);
    EXPECT_EQ(Shown(), kColours[1]);

    slideshow_->Pause();
    EXPECT_FALSE(slideshow_->SlideTimer().isActive());
    PumpUntil([] { return false; }, 1300);  // longer than a slide stands
    EXPECT_EQ(slides_.size(), 4u);
    slideshow_->Play();
    ASSERT_TRUE(PumpUntil([&] { return slides_.size() == 5; }));
    EXPECT_EQ(slides_.back().Item, 2);
}

// The slide timer and an item change arrive while a transition draws: neither waits for it
// nor polls; the item change applies at once and the slide change follows the transition.
TEST_F(SlideshowTest, ATimerAndAnItemChangeDuringATransitionWaitForNothing) {
    ASSERT_TRUE(StartASlowCrossfadeToTheSecondItem());
    ASSERT_TRUE(slideshow_->Engine().TransitionRunning());
    const auto before = slides_.size();
    QElapsedTimer clock;
    clock.start();
    slideshow_->TimerTimer();
    bool changed = false;
    slideshow_->ChangeItems([&] { changed = true; });
    EXPECT_LT(clock.elapsed(), 1000);  // the GUI thread did not wait for the transition
    EXPECT_TRUE(changed);              // nothing was being prepared: the change applied
    EXPECT_EQ(slides_.size(), before);
    EXPECT_FALSE(slideshow_->SlideTimer().isActive());  // nothing looks again and again
    slideshow_->Engine().RequestAbort();
    // The transition ends; the next slide is prepared and comes in.
    ASSERT_TRUE(PumpUntil([&] { return slides_.size() > before; }));
    slideshow_->Engine().RequestAbort();
    Settle();
}

// The timer fires during a slow transition, so that a change is due when it ends; then the
// toolbar pauses the show, or the password check holds it. Either way the slide stays once the
// transition is over; the check's end lets the show go on.
TEST_F(SlideshowTest, PauseAndThePasswordCheckHoldTheSlideWithAChangeDue) {
    for (const bool pause : {true, false}) {
        presentation_ = pause;
        slides_.clear();
        ASSERT_TRUE(StartASlowCrossfadeToTheSecondItem()) << pause;
        EXPECT_EQ(slideshow_->Phase(), TShowPhase::Transition) << pause;
        slideshow_->TimerTimer();
        EXPECT_EQ(slideshow_->Phase(), TShowPhase::TransitionChangeDue) << pause;
        if (pause) {
            slideshow_->Pause();  // ends the transition too
        } else {
            slideshow_->SuspendTimer();
            slideshow_->Engine().RequestAbort();
        }
        Settle();
        EXPECT_EQ(slideshow_->Phase(), TShowPhase::Standing) << pause;
        EXPECT_FALSE(slideshow_->SlideTimer().isActive()) << pause;
        PumpUntil([] { return false; }, 1300);  // longer than a slide stands
        EXPECT_EQ(slides_.size(), 2u) << pause;
        if (!pause) {
            slideshow_->ResumeTimer();
            EXPECT_TRUE(slideshow_->SlideTimer().isActive());
            ASSERT_TRUE(PumpUntil([&] { return slides_.size() == 3; }));
            slideshow_->Engine().RequestAbort();
            Settle();
        }
        slideshow_.reset();
    }
}

// The show closes while the preloader prepares a slide: the job stops, nothing waits long.
TEST_F(SlideshowTest, ClosingWhileASlideIsPreparedStopsTheJob) {
    Make(3);
    slideshow_->Start();
    slideshow_->Engine().RequestAbort();
    Settle();  // the transition has ended: the next slide is being prepared
    QElapsedTimer clock;
    clock.start();
    slideshow_.reset();
    EXPECT_LT(clock.elapsed(), 5000);
}

// A preparation that throws: its result still comes to the GUI thread, marked not done, and
// the preloader takes the next job.
TEST(Preloader, APreparationThatThrowsIsHandedOverAsNotDone) {
    QObject gui;
    std::vector<TPreparedSlide> results;
    TImageLoaderThread loader(
        TPreparationContext{}, gui,
        [&](TPreparedSlide slide) { results.push_back(std::move(slide)); },
        [](const TPreparationContext&, const TSlideRequest& request) {
            if (request.Item == 1) throw std::runtime_error("no memory for the picture");
            TPreparedSlide slide;
            slide.Item = request.Item;
            slide.Done = true;
            return slide;
        });
    loader.RequestPreload({.Item = 1, .PreviousSlot = -1, .Backgrounds = {}});
    ASSERT_TRUE(PumpUntil([&] { return !loader.Busy(); }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Item, 1);
    EXPECT_FALSE(results[0].Done);
    // Two requests in a row: only the latest is handed over.
    loader.RequestPreload({.Item = 2, .PreviousSlot = -1, .Backgrounds = {}});
    loader.RequestPreload({.Item = 3, .PreviousSlot = -1, .Backgrounds = {}});
    ASSERT_TRUE(PumpUntil([&] { return !loader.Busy(); }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.back().Item, 3);
    EXPECT_TRUE(results.back().Done);
}

}  // namespace
}  // namespace lumivale::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests happens without a display: no window is ever shown here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
