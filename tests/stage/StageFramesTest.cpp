// One show, one seed, the same virtual instants: the frames the renderer writes, the frames the
// saver's windows show and the frames a display hack puts into its window are the same pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <memory>
#include <ostream>
#include <vector>

#include "host/PresentedWindow.h"
#include "render/TestPictures.h"
#include "showrender/OffscreenShow.h"
#include "showrender/ShowPackages.h"

namespace lumivale::test {
namespace {

constexpr std::int32_t kWidth = 320, kHeight = 180;

// Slides of a pattern (so that a moving slide and a spinning one show it), changed by a
// crossfade, a growing box and a spin, with a clock over them; `moving`: the slides pan and zoom
// and turn while they stand.
PackageDescription MixedShow(bool moving) {
    PackageDescription d = CrossfadeShow({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 160, 0)});
    d.Settings.Seconds = 2;
    d.Settings.Stretch = 0;  // fitted: the background shows beside the slides
    d.Strings.S[17] = {char(115), char(69), char(135)};
    d.Settings.EffectSlideZoom = moving ? 1 : 0;
    d.Settings.EffectRotateZoom = moving ? 1 : 0;
    d.Settings.ZoomStrength = 10;
    for (std::size_t i = 0; i < d.Items.size(); ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 5, int((x ^ y) * 4 + i * 60) & 255));
        d.Items[i].Payload = RawPayload(SaveImage(image, "PNG"));
    }
    AddClock(d);
    return d;
}

// The instants the frames are taken at: every 40 ms of the first nine seconds (slides stand,
// move and change three times).
std::vector<std::int64_t> Instants() {
    std::vector<std::int64_t> at;
    for (std::int64_t ms = 0; ms < 9000; ms += 40) at.push_back(ms);
    return at;
}

TOffscreenShowSetup Setup(const std::filesystem::path& file, int monitors) {
    TOffscreenShowSetup setup;
    setup.PackageFile = file;
    setup.Width = kWidth;
    setup.Height = kHeight;
    setup.Monitors = monitors;
    setup.Seed = 11;
    setup.StartTime = QDateTime(QDate(2026, 12, 24), QTime(17, 45));
    return setup;
}

// The renderer's frames.
std::vector<QImage> Rendered(const std::filesystem::path& file, int monitors) {
    TOffscreenShow show(Setup(file, monitors));
    std::vector<QImage> frames;
    for (const std::int64_t ms : Instants()) {
        const TBitmap32& f = show.FrameAt(ms);
        frames.push_back(QImage(reinterpret_cast<const uchar*>(f.Bits()), f.Width(), f.Height(),
                                QImage::Format_RGB32)
                             .copy());
    }
    return frames;
}

// Each monitor's image placed side by side into one frame, as the renderer places them.
void Place(QImage& frame, const QImage& monitor, const TRect& area) {
    for (int y = 0; y < monitor.height(); ++y)
        for (int x = 0; x < monitor.width(); ++x)
            frame.setPixel(area.Left + x, area.Top + y, monitor.pixel(x, y) | 0xFF000000u);
}

// The frames of the saver's windows, one a monitor, each presented by its monitor presenter.
std::vector<QImage> Presented(const std::filesystem::path& file, int monitors) {
    TBandWorkers bands;
    std::vector<std::unique_ptr<PresentedWindow>> windows;
    TOffscreenShowSetup setup = Setup(file, monitors);
    setup.Present = [&](int slot, bool frameChanged) {
        if (slot < int(windows.size())) windows[std::size_t(slot)]->presenter.Show(frameChanged);
    };
    TOffscreenShow show(setup);
    for (int slot = 0; slot < show.Stage().Monitors(); ++slot) {
        const TRect r = show.Stage().Area(slot).Rect;
        auto window = std::make_unique<PresentedWindow>(bands, QSize(r.Width(), r.Height()));
        const TMonitorContent content = show.Stage().Content(slot);
        window->presenter.SetSources({.Source = content.Source,
                                      .DrawOverlays = content.DrawOverlays,
                                      .DrawOver = {},
                                      .DrawsOver = {}});
        window->presenter.SetBackground(show.Stage().Background());
        window->show();
        EXPECT_TRUE(WaitExposed(*window));
        windows.push_back(std::move(window));
    }
    std::vector<QImage> frames;
    for (const std::int64_t ms : Instants()) {
        show.FrameAt(ms);
        QImage frame(kWidth, kHeight, QImage::Format_RGB32);
        for (int slot = 0; slot < show.Stage().Monitors(); ++slot) {
            QWidget& w = *windows[std::size_t(slot)];
            const auto* image = static_cast<const QImage*>(w.backingStore()->paintDevice());
            Place(frame, *image, show.Stage().Area(slot).Rect);
        }
        frames.push_back(frame);
    }
    return frames;
}

// The frames a display hack composes into its window's shared images, which the window's
// exposures make it compose whole now and then.
std::vector<QImage> Hacked(const std::filesystem::path& file, int monitors) {
    TBandWorkers bands;
    std::vector<std::unique_ptr<TMonitorCompositor>> compositors;
    std::vector<QImage> images;
    TOffscreenShowSetup setup = Setup(file, monitors);
    int presents = 0;
    setup.Present = [&](int slot, bool frameChanged) {
        if (slot >= int(compositors.size())) return;
        const bool exposed = ++presents % 37 == 0;
        compositors[std::size_t(slot)]->ComposeInto(images[std::size_t(slot)], frameChanged,
                                                    exposed);
    };
    TOffscreenShow show(setup);
    for (int slot = 0; slot < show.Stage().Monitors(); ++slot) {
        const TRect r = show.Stage().Area(slot).Rect;
        images.emplace_back(r.Width(), r.Height(), QImage::Format_RGB32);
        compositors.push_back(std::make_unique<TMonitorCompositor>(bands));
        compositors.back()->SetContent(show.Stage().Content(slot));
        compositors.back()->SetBackground(show.Stage().Background());
    }
    std::vector<QImage> frames;
    for (const std::int64_t ms : Instants()) {
        show.FrameAt(ms);
        QImage frame(kWidth, kHeight, QImage::Format_RGB32);
        for (int slot = 0; slot < show.Stage().Monitors(); ++slot)
            Place(frame, images[std::size_t(slot)], show.Stage().Area(slot).Rect);
        frames.push_back(frame);
    }
    return frames;
}

// The first pixel where two runs differ, or success.
::testing::AssertionResult SameFrames(const std::vector<QImage>& a, const std::vector<QImage>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "frame counts differ";
    const std::vector<std::int64_t> at = Instants();
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((a[i].pixel(x, y) & 0xFFFFFF) != (b[i].pixel(x, y) & 0xFFFFFF))
                    return ::testing::AssertionFailure()
                           << "at " << at[i] << " ms, pixel " << x << "," << y << ": " << std::hex
                           << (a[i].pixel(x, y) & 0xFFFFFF) << " against "
                           << (b[i].pixel(x, y) & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}

struct StageCase {
    int monitors;
    bool moving;
    friend void PrintTo(const StageCase& c, std::ostream* out) {
        *out << c.monitors << " monitors, " << (c.moving ? "moving" : "standing");
    }
};

class StageFrames : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageFrames, TheRendererTheWindowsAndTheHackShowTheSamePixels) {
    ScratchDir dir;
    const auto file = WriteShow(dir, "show.pkg", MixedShow(GetParam().moving));
    const std::vector<QImage> rendered = Rendered(file, GetParam().monitors);
    // The show does change: three transitions, and a moving slide between them.
    int changes = 0;
    for (std::size_t i = 1; i < rendered.size(); ++i) changes += rendered[i] != rendered[i - 1];
    EXPECT_GT(changes, GetParam().moving ? 180 : 50);
    EXPECT_TRUE(SameFrames(rendered, Presented(file, GetParam().monitors)));
    EXPECT_TRUE(SameFrames(rendered, Hacked(file, GetParam().monitors)));
}

INSTANTIATE_TEST_SUITE_P(Shows, StageFrames,
                         ::testing::Values(StageCase{1, false}, StageCase{1, true},
                                           StageCase{2, false}, StageCase{2, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.monitors) + "Monitors" +
                                    (info.param.moving ? "Moving" : "Standing");
                         });

}  // namespace
}  // namespace lumivale::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
