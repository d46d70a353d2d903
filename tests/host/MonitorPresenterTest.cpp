// A monitor's window shows its frame composed straight into the window's image, with the
// overlays over it, repainting only what changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <QApplication>

#include "PresentedWindow.h"
#include "host/MonitorPresenter.h"
#include "platform/Clock.h"
#include "transitions/TransitionFrame.h"

namespace lumivale {
namespace {

using test::PresentedWindow;
using test::WaitExposed;

TBitmap32 Filled(std::int32_t w, std::int32_t h, std::uint32_t argb) {
    TBitmap32 b(w, h);
    b.Clear(TColor32(argb));
    return b;
}

// A monitor that shows a standing frame, or whatever transition the function gives; nothing
// drawn over it unless a test adds it.
TMonitorSources FrameSources(const TBitmap32& frame) {
    auto still = std::make_shared<TStillFrame>(&frame);
    return {.Source = [still] { return still.get(); },
            .DrawOverlays = {},
            .DrawOver = {},
            .DrawsOver = {}};
}

TMonitorSources TransitionSources(std::function<TTransitionEngine*()> transition) {
    auto frame = std::make_shared<std::optional<TTransitionFrame>>();
    return {.Source = [transition = std::move(transition), frame]() -> TFrameSource* {
                TTransitionEngine* engine = transition();
                if (!engine) return nullptr;
                if (!*frame) frame->emplace(*engine);
                return &**frame;
            },
            .DrawOverlays = {},
            .DrawOver = {},
            .DrawsOver = {}};
}

// A source that draws its frames itself: a 10-pixel box at BoxX on grey, writing only the part
// asked for; its numbers and damage are the test's.
struct BoxSource final : TFrameSource {
    std::uint64_t number = 7;
    int boxX = 10, composedPixels = 0;
    TRect damage;
    TBitmap32 stale{120, 80};  // never drawn: shown only scaled
    TPoint Size() const override { return {120, 80}; }
    TFrameId Current() const override { return {this, number}; }
    TRect Damage() const override { return damage; }
    void Compose(TBitmap32& dest, const TRect& rect, TBandWorkers*, bool) override {
        for (std::int32_t y = rect.Top; y < rect.Bottom; ++y)
            for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
                const bool box = x >= boxX && x < boxX + 10 && y >= 30 && y < 40;
                dest.SetPixel(x, y, TColor32(box ? 0xFFFF0000u : 0xFF808080u));
                ++composedPixels;
            }
    }
    const TBitmap32& Pixels() override { return stale; }
};

// A window whose transitions the test drives on a clock of its own, the frames composed by
// the presenter.
struct TransitionRig {
    TransitionRig() { engine.SetComposedByCaller(true); }
    std::uint32_t now = 100000;
    const ScopedClock clock{[this] { return now; }};
    std::atomic<bool> stop{false};
    TRandom random;
    TTransitionEngine engine{stop, random};
    TBandWorkers bands;
    PresentedWindow window{bands};
};

TEST(MonitorPresenter, ComposesIntoTheWindowImageAndRepaintsOnlyWhereOverlaysWereAndAre) {
    TBandWorkers bands;
    PresentedWindow window(bands);
    const TBitmap32 frame = Filled(120, 80, 0xFF204060);
    const TBitmap32 spot = Filled(10, 10, 0xFFFF0000);
    int spotX = 20;
    TMonitorSources sources = FrameSources(frame);
    sources.DrawOverlays = [&](TOverlayCanvas& canvas) { canvas.Blend(spot, spotX, 10); };
    window.presenter.SetSources(std::move(sources));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(window.rect()));
    ASSERT_GT(window.presenter.DirectPaints(), 0u) << "the offscreen image is not an RGB32 one";
    EXPECT_EQ(window.presenter.PainterPaints(), 0u);
    EXPECT_EQ(window.Shown(25, 15), 0xFF0000u);
    EXPECT_EQ(window.Shown(60, 50), 0x204060u);

    // The overlay moves: where it was and where it is are repainted (close together, as one
    // rectangle), nothing else.
    spotX = 50;
    window.presenter.Show(false);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(20, 10, 40, 10));
    EXPECT_EQ(window.Shown(25, 15), 0x204060u);
    EXPECT_EQ(window.Shown(55, 15), 0xFF0000u);
}

TEST(MonitorPresenter, RepaintsWithoutAPaintEventBlendStandingOverlaysOnce) {
    TBandWorkers bands;
    PresentedWindow window(bands);
    const TBitmap32 frame = Filled(120, 80, 0xFF204060);
    const TBitmap32 glass = Filled(20, 20, 0x80FFFFFF);  // half see-through, standing
    const TBitmap32 spot = Filled(10, 10, 0xFFFF0000);
    int spotX = 5;
    TMonitorSources sources = FrameSources(frame);
    sources.DrawOverlays = [&](TOverlayCanvas& canvas) {
        canvas.Blend(glass, 80, 50);
        canvas.Blend(spot, spotX, 5);
    };
    window.presenter.SetSources(std::move(sources));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    window.presenter.Show(true);
    const QRgb glassShown = window.Shown(90, 60);
    EXPECT_NE(glassShown, 0x204060u);
    for (int tick = 0; tick < 6; ++tick) {
        spotX += 7;
        window.presenter.Show(false);
        EXPECT_EQ(window.Shown(90, 60), glassShown) << tick;
        EXPECT_EQ(window.Shown(spotX + 5, 10), 0xFF0000u) << tick;
        EXPECT_EQ(window.Shown(spotX - 3, 10), 0x204060u) << tick;
    }
    EXPECT_GT(window.presenter.DirectShows(), 0u);
}

TEST(MonitorPresenter, CoversMovedPicturesByTheirOwnRectanglesNotTheirBounds) {
    // Snow: 120 flakes of 32 pixels scattered over a 1080p screen, each moved a few pixels.
    std::vector<TRect> rects;
    for (int i = 0; i < 120; ++i) {
        const std::int32_t x = (i * 397) % 1880, y = (i * 211) % 1040;
        rects.push_back({x, y, x + 32, y + 32});
        rects.push_back({x + 2, y + 5, x + 34, y + 37});
    }
    const QRegion region = CoverRegion(rects);
    for (const TRect& r : rects)
        EXPECT_TRUE(region.contains(QRect(r.Left, r.Top, r.Width(), r.Height())));
    std::int64_t area = 0;
    for (const QRect& r : region) area += std::int64_t{r.width()} * r.height();
    EXPECT_LT(area, 120 * 34 * 37 * 2) << "the flakes are covered by far more than their places";

    // Far apart, two rectangles stay two; mostly covering their bounds, they become one.
    EXPECT_EQ(CoverRegion({{0, 0, 40, 40}, {500, 500, 540, 540}}).rectCount(), 2);
    EXPECT_EQ(CoverRegion({{0, 0, 40, 40}, {0, 30, 40, 70}}), QRegion(0, 0, 40, 70));
    EXPECT_TRUE(CoverRegion({}).isEmpty());
}

TEST(MonitorPresenter, AStandingFrameWithoutOverlaysIsNotRepainted) {
    TBandWorkers bands;
    PresentedWindow window(bands);
    const TBitmap32 frame = Filled(120, 80, 0xFF102030);
    window.presenter.SetSources(FrameSources(frame));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    window.presenter.Show(false);
    EXPECT_TRUE(window.presenter.LastShown().isEmpty());
}

TEST(MonitorPresenter, ASourceThatComposesItselfRepaintsOnlyItsNextFramesDamage) {
    TBandWorkers bands;
    PresentedWindow window(bands);
    BoxSource source;
    std::uint64_t& number = source.number;
    int& boxX = source.boxX;
    int& composedPixels = source.composedPixels;
    TRect& damage = source.damage;
    TMonitorSources sources{
        .Source = [&] { return &source; }, .DrawOverlays = {}, .DrawOver = {}, .DrawsOver = {}};
    bool notice = false;
    sources.DrawOver = [&](QPainter& painter) {
        if (notice) painter.fillRect(100, 0, 20, 10, Qt::blue);
        return notice;
    };
    window.presenter.SetSources(std::move(sources));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(window.rect()));
    EXPECT_EQ(window.Shown(15, 35), 0xFF0000u);
    EXPECT_EQ(window.Shown(60, 60), 0x808080u);

    // The next frame: only its damage is composed and repainted.
    ++number;
    boxX += 4;
    damage = {10, 30, 24, 40};
    composedPixels = 0;
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(10, 30, 14, 10));
    EXPECT_EQ(composedPixels, 14 * 10);
    EXPECT_EQ(window.Shown(11, 35), 0x808080u);
    EXPECT_EQ(window.Shown(23, 35), 0xFF0000u);
    // A frame that changed nothing on screen repaints nothing, and the next one follows it.
    ++number;
    damage = {130, 0, 150, 10};
    window.presenter.Show(true);
    EXPECT_TRUE(window.presenter.LastShown().isEmpty());
    ++number;
    boxX += 4;
    damage = {14, 30, 28, 40};
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(14, 30, 14, 10));
    // A frame that does not follow the one in the window is repainted whole.
    number += 2;
    boxX += 4;
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(window.rect()));
    EXPECT_EQ(window.Shown(15, 35), 0x808080u);
    EXPECT_EQ(window.Shown(31, 35), 0xFF0000u);
    EXPECT_EQ(window.Shown(0, 0), 0x808080u) << "the stale bitmap was shown";
    // A notice drawn over a frame and gone from the next leaves nothing behind.
    notice = true;
    ++number;
    damage = {};
    window.presenter.Show(true);
    window.repaint();
    EXPECT_EQ(window.Shown(110, 5), 0x0000FFu);
    notice = false;
    ++number;
    window.presenter.Show(true);
    EXPECT_EQ(window.Shown(110, 5), 0x808080u) << "the notice stayed";
    // Painted elsewhere (a grab), the window shows the composed frame too.
    const QImage grabbed = window.grab().toImage();
    EXPECT_EQ(grabbed.pixel(31, 35) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(grabbed.pixel(0, 0) & 0xFFFFFF, 0x808080u);
}

TEST(MonitorPresenter, ATransitionRepaintsWhatItsFrameChangedAndShowsItAsDrawn) {
    TransitionRig rig;
    std::uint32_t& now = rig.now;
    TTransitionEngine& engine = rig.engine;
    PresentedWindow& window = rig.window;
    bool running = true;
    window.presenter.SetSources(TransitionSources([&] { return running ? &engine : nullptr; }));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    // Effect 69: a box of the incoming picture grows from the middle.
    ASSERT_TRUE(engine.StartTransition([&](const TBitmap32&) {}, Filled(120, 80, 0xFF00FF00), 69,
                                       1600, Filled(120, 80, 0xFF0000FF)));
    window.presenter.Show(true);
    EXPECT_EQ(window.presenter.LastShown(), QRegion(window.rect()));
    for (int tick = 0; tick < 40; ++tick) {
        now += 16;
        engine.Advance(now);
        window.presenter.Show(true);
        EXPECT_NE(window.presenter.LastShown(), QRegion(window.rect())) << tick;
    }
    const TBitmap32& drawn = *engine.CurrentFrame();
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 120; x += 3)
            ASSERT_EQ(window.Shown(x, y), drawn.Pixel(x, y).Argb & 0xFFFFFF) << x << "," << y;
    running = false;
}

TEST(MonitorPresenter, ACrossfadeFrameWhoseLevelStandsRepaintsNothing) {
    TransitionRig rig;
    std::uint32_t& now = rig.now;
    TTransitionEngine& engine = rig.engine;
    PresentedWindow& window = rig.window;
    window.presenter.SetSources(TransitionSources([&] { return &engine; }));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    // Effect 115 over 15 s: the level (of 255) moves about every fourth frame.
    ASSERT_TRUE(engine.StartTransition([&](const TBitmap32&) {}, Filled(120, 80, 0xFF00FF00), 115,
                                       15000, Filled(120, 80, 0xFF0000FF)));
    window.presenter.Show(true);
    int standing = 0, changed = 0;
    for (int tick = 0; tick < 60; ++tick) {
        now += 16;
        engine.Advance(now);
        window.presenter.Show(true);
        const QRegion& shown = window.presenter.LastShown();
        if (shown.isEmpty())
            ++standing;
        else if (shown == QRegion(window.rect()))
            ++changed;
        const TBitmap32& drawn = *engine.CurrentFrame();
        ASSERT_EQ(window.Shown(60, 40), drawn.Pixel(60, 40).Argb & 0xFFFFFF) << tick;
    }
    EXPECT_EQ(standing + changed, 60);
    EXPECT_GT(standing, 30);
    EXPECT_GT(changed, 10);
    engine.RequestAbort();
    engine.Advance(now + 16);
}

// A spinning picture's frames are written over the frame before (only what its pieces left is
// restored), unless something was drawn over that frame: an overlay or a notice gone leaves
// nothing behind, and the window shows every frame as drawn.
TEST(MonitorPresenter, ASpinningPictureLeavesNothingOfWhatWasDrawnOverItsFrames) {
    TransitionRig rig;
    std::uint32_t& now = rig.now;
    TTransitionEngine& engine = rig.engine;
    PresentedWindow& window = rig.window;
    const TBitmap32 spot = Filled(10, 10, 0xFFFF0000);
    int tick = 0;
    TMonitorSources sources = TransitionSources([&] { return &engine; });
    sources.DrawOverlays = [&](TOverlayCanvas& canvas) {
        if (tick < 4) canvas.Blend(spot, 0, 0);
    };
    sources.DrawOver = [&](QPainter& painter) {
        if (tick >= 8) return false;
        painter.fillRect(110, 70, 10, 10, Qt::white);
        return true;
    };
    sources.DrawsOver = [&] { return tick < 8; };
    window.presenter.SetSources(std::move(sources));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    // Effect 135: the incoming picture spins out of the middle over the outgoing one.
    ASSERT_TRUE(engine.StartTransition([&](const TBitmap32&) {}, Filled(120, 80, 0xFF00FF00), 135,
                                       1600, Filled(120, 80, 0xFF0000FF)));
    window.presenter.Show(true);
    for (tick = 0; tick < 30; ++tick) {
        now += 16;
        engine.Advance(now);
        window.presenter.Show(true);
        if (tick < 4) continue;
        ASSERT_EQ(window.Shown(3, 3), 0x0000FFu) << tick;
        if (tick < 8) continue;
        ASSERT_EQ(window.Shown(115, 75), 0x0000FFu) << tick;
        const TBitmap32& drawn = *engine.CurrentFrame();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(window.Shown(x, y), drawn.Pixel(x, y).Argb & 0xFFFFFF)
                    << tick << ": " << x << "," << y;
    }
    engine.RequestAbort();
    engine.Advance(now + 16);
}

TEST(MonitorPresenter, AShrinkingSpinningPictureRepaintsWhereItWasAndIsOnly) {
    TransitionRig rig;
    TTransitionEngine& engine = rig.engine;
    PresentedWindow& window = rig.window;
    window.presenter.SetSources(TransitionSources([&] { return &engine; }));
    window.show();
    ASSERT_TRUE(WaitExposed(window));
    // Effect 137: the outgoing picture spins into the middle over the incoming one.
    ASSERT_TRUE(engine.StartTransition([&](const TBitmap32&) {}, Filled(120, 80, 0xFF00FF00), 137,
                                       1600, Filled(120, 80, 0xFF0000FF)));
    window.presenter.Show(true);
    const std::uint64_t painted = window.presenter.PainterPaints();
    QRect largest;
    TBitmap32 before;
    for (int tick = 0; tick < 90; ++tick) {
        rig.now += 16;
        engine.Advance(rig.now);
        window.presenter.Show(true);
        const QRect shown = window.presenter.LastShown().boundingRect();
        if (tick >= 75) largest = largest.united(shown);
        const TBitmap32& drawn = *engine.CurrentFrame();
        // The window's image holds the frame, and every pixel that changed was repainted (so
        // sent to the screen).
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                ASSERT_EQ(window.Shown(x, y), drawn.Pixel(x, y).Argb & 0xFFFFFF)
                    << tick << ": " << x << "," << y;
                if (!before.Empty() && before.Pixel(x, y).Argb != drawn.Pixel(x, y).Argb) {
                    ASSERT_TRUE(window.presenter.LastShown().contains(QPoint(x, y)))
                        << tick << ": " << x << "," << y;
                }
            }
        before = drawn;
    }
    // While the picture is small, its old and new places are all that is repainted.
    EXPECT_TRUE(QRect(30, 15, 60, 50).contains(largest))
        << largest.x() << "," << largest.y() << " " << largest.width() << "x" << largest.height();
    EXPECT_EQ(window.presenter.PainterPaints(), painted) << "composed into the window's image";
    engine.RequestAbort();
    engine.Advance(rig.now + 16);
}

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
