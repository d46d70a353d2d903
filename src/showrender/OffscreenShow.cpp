#include "showrender/OffscreenShow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/TempFolder.h"
#include "overlays/LogoPicture.h"
#include "package/ByteSource.h"
#include "render/PixelRows.h"

namespace lumivale {
namespace {

// How long a slide may take to prepare before the renderer gives up.
constexpr auto kPreparationLimit = std::chrono::seconds(120);
// A longer step between two frames is walked at the frame clock's own pace.
constexpr std::int64_t kLongestStepMs = 100;
// Long steps are walked at the pace of the running saver's frame clock.
constexpr std::int64_t kWalkStepMs = 16;

TPackage ReadPackageOf(const std::filesystem::path& file) {
    const FileByteSource source(file);
    return ReadPackage(source);
}

}  // namespace

TOffscreenShow::TOffscreenShow(TOffscreenShowSetup setup)
    : setup_(std::move(setup)),
      clock_(TVirtualClock::OriginForSeed(setup_.Seed)),
      startTime_(setup_.StartTime.isValid() ? setup_.StartTime : QDateTime::currentDateTime()),
      package_(ReadPackageOf(setup_.PackageFile)) {
    if (setup_.Width < 16 || setup_.Height < 16)
        throw std::invalid_argument("the frame is too small");
    const std::int32_t monitors = std::clamp(setup_.Monitors, 1, MaxMonitors);
    if (setup_.Width / monitors < 16)
        throw std::invalid_argument("the frame is too narrow for that many monitors");
    CheckBitmapSize(setup_.Width, setup_.Height);
    random_.Seed(setup_.Seed);
    preparationRandom_.Seed(setup_.Seed ^ 0x5DEECE66Dull);
    config_ = ConfigFromPackage(package_.Trailer, package_.Strings.Effect());
    {
        const FileByteSource source(setup_.PackageFile);
        logo_ = LoadLogo(package_, source);
    }
    frame_.SetSize(setup_.Width, setup_.Height);
    frame_.Clear(Color32FromWinColor(config_.BackgroundColor));

    const std::uint32_t origin = clock_.Origin();
    TStageSetup stage;
    stage.Package = &package_;
    stage.PackageFile = setup_.PackageFile;
    stage.Config = &config_;
    stage.Areas = SideBySide(setup_.Width, setup_.Height, monitors);
    stage.StopRequested = &stopRequested_;
    stage.Random = &random_;
    stage.PreparationRandom = &preparationRandom_;
    stage.Grab = [](std::int32_t) { return QImage(); };  // no desktop: the background shows
    stage.Logo = &logo_;
    stage.Now = [this, origin] {
        return startTime_.addMSecs(static_cast<qint64>(NowMs() - origin));
    };
    stage.Show = [this](int slot, bool frameChanged) { Present(slot, frameChanged); };
    stage.LoadEnterSound = setup_.LoadEnterSound;
    stage.SlideLoaded = [this](std::int32_t, std::int32_t) { ++slidesShown_; };
    for (const TStageArea& area : stage.Areas)
        stage.MonitorSizes[std::size_t(area.Monitor)] = {area.Rect.Width(), area.Rect.Height()};
    if (setup_.Present) stage.Show = setup_.Present;
    stage_ = std::make_unique<TStage>(std::move(stage));
    if (setup_.Present) return;
    for (std::int32_t slot = 0; slot < stage_->Monitors(); ++slot) {
        const TRect r = stage_->Area(slot).Rect;
        monitorImages_.emplace_back(r.Width(), r.Height(), QImage::Format_RGB32);
        auto compositor = std::make_unique<TMonitorCompositor>(bands_);
        compositor->SetContent(stage_->Content(slot));
        compositor->SetBackground(stage_->Background());
        compositors_.push_back(std::move(compositor));
    }
}

TOffscreenShow::~TOffscreenShow() {
    stopRequested_ = true;
    compositors_.clear();
    stage_.reset();
}

void TOffscreenShow::TakeOverSlideTimer() {
    QTimer& timer = stage_->Slideshow().SlideTimer();
    if (!timer.isActive()) return;
    timerDue_ = clock_.Elapsed() + std::max(timer.interval(), 0);
    timer.stop();
}

void TOffscreenShow::WaitForPreloader() {
    // The preloader hands its slide over through the GUI thread's queue: deliver those calls
    // (and only those: no timer runs) until the slide asked for has arrived.
    TImageLoaderThread& preloader = stage_->Slideshow().Preloader();
    const auto limit = std::chrono::steady_clock::now() + kPreparationLimit;
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!preloader.Busy()) return;
        if (std::chrono::steady_clock::now() > limit)
            throw std::runtime_error("the next slide was not prepared within two minutes");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

const TBitmap32& TOffscreenShow::FrameAt(std::int64_t elapsedMs) {
    if (!started_) {
        started_ = true;
        // Every monitor shows its background until its first slide.
        for (std::int32_t slot = 0; slot < stage_->Monitors(); ++slot)
            if (setup_.Present)
                setup_.Present(slot, true);
            else
                Present(slot, true);
        stage_->Slideshow().Start();
        TakeOverSlideTimer();
    }
    // What happens between two frames far apart (a transition ending, the slide timer set
    // after it) happens at the instants the running saver's clock would tick.
    if (elapsedMs - clock_.Elapsed() > kLongestStepMs)
        for (std::int64_t t = clock_.Elapsed() + kWalkStepMs; t < elapsedMs; t += kWalkStepMs)
            Advance(t);
    Advance(elapsedMs);
    return frame_;
}

void TOffscreenShow::Advance(std::int64_t elapsedMs) {
    while (timerDue_ && *timerDue_ <= elapsedMs) {
        clock_.Set(*timerDue_);
        timerDue_.reset();
        // A transition still drawing makes the timer look again later; the preloader waits for
        // it, so only a slide change that can happen now waits for the preloader.
        if (!stage_->Slideshow().Engine().TransitionRunning()) WaitForPreloader();
        stage_->Slideshow().TimerTimer();
        TakeOverSlideTimer();
    }
    clock_.Set(elapsedMs);
    stage_->Clock().Tick();
    TakeOverSlideTimer();
}

void TOffscreenShow::Present(int slot, bool frameChanged) {
    if (slot < 0 || slot >= static_cast<int>(compositors_.size())) return;
    const auto i = static_cast<std::size_t>(slot);
    QImage& image = monitorImages_[i];
    const QRegion composed = compositors_[i]->ComposeInto(image, frameChanged);
    if (composed.isEmpty()) return;
    // Copied into the whole frame as the screen shows it, opaque.
    const TRect area = stage_->Area(slot).Rect;
    const std::optional<TBitmap32> pixels = BorrowPixels(image);
    for (const QRect& r : composed)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::uint32_t* row = frame_.Scanline(area.Top + y) + area.Left + r.left();
            pixelrows::Copy(row, pixels->Scanline(y) + r.left(), std::size_t(r.width()));
            pixelrows::SetAlpha(row, std::size_t(r.width()), 255);
        }
}

}  // namespace lumivale
