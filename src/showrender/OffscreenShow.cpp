#include "showrender/OffscreenShow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/TempFolder.h"
#include "overlays/LogoPicture.h"
#include "package/ByteSource.h"
#include "render/Bitmap32Qt.h"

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

    TSlideshowSetup show;
    show.Package = &package_;
    show.PackageFile = setup_.PackageFile;
    show.Config = &config_;
    show.MonitorCount = monitors;
    show.MainMonitor = 0;
    const std::int32_t width = setup_.Width / monitors;
    for (std::int32_t m = 0; m < monitors; ++m) {
        const std::int32_t left = m * width;
        const std::int32_t right = m + 1 == monitors ? setup_.Width : left + width;
        slots_[m] = TRect{left, 0, right, setup_.Height};
        show.SlotRects[m] = slots_[m];
        show.SlotMonitors[m] = m;
        show.MonitorSizes[m] = {right - left, setup_.Height};
    }
    show.StopRequested = &stopRequested_;
    show.Random = &random_;
    show.PreparationRandom = &preparationRandom_;
    show.Grab = [](std::int32_t) { return QImage(); };  // no desktop: the background shows
    frameClock_ = std::make_unique<TFrameClock>([this](int slot) {
        if (slot >= 0 && slot < TFrameClock::kMaxMonitors) changed_.set(std::size_t(slot));
    });
    show.Clock = frameClock_.get();
    const std::uint32_t origin = clock_.Origin();
    overlays_ = std::make_unique<TSaverOverlays>(
        TSaverOverlaySetup{.Package = &package_,
                           .PackageFile = setup_.PackageFile,
                           .MonitorCount = monitors,
                           .HideClock = config_.HideClock,
                           .HideCalendar = config_.HideCalendar,
                           .HideLabels = config_.HideLabels,
                           .Logo = &logo_,
                           .RssItems = {},
                           .Clock = frameClock_.get(),
                           .StopRequested = &stopRequested_,
                           .Random = &random_,
                           .Now = [this, origin] {
                               return startTime_.addMSecs(static_cast<qint64>(NowMs() - origin));
                           }});
    show.ResetOverlays = [this] { overlays_->ResetOverlays(); };
    show.DrawStaticOverlays = [this](TBitmap32& frame) { overlays_->DrawStaticOverlays(frame); };
    show.BuildStaticOverlays = [this](TBitmap32& slide, std::int32_t item) {
        const auto& items = package_.Items;
        overlays_->BuildStaticOverlays(
            slide, item >= 0 && item < std::int32_t(items.size()) ? &items[item] : nullptr);
    };
    show.SlideLoaded = [this](std::int32_t, std::int32_t) { ++slidesShown_; };
    show.LoadEnterSound = setup_.LoadEnterSound;
    slideshow_ = std::make_unique<TSlideshow>(std::move(show));
}

TOffscreenShow::~TOffscreenShow() {
    stopRequested_ = true;
    slideshow_.reset();
    overlays_.reset();
    frameClock_.reset();
}

void TOffscreenShow::TakeOverSlideTimer() {
    QTimer& timer = slideshow_->SlideTimer();
    if (!timer.isActive()) return;
    timerDue_ = clock_.Elapsed() + std::max(timer.interval(), 0);
    timer.stop();
}

void TOffscreenShow::WaitForPreloader() {
    // The preloader hands its slide over through the GUI thread's queue: deliver those calls
    // (and only those: no timer runs) until the slide asked for has arrived.
    TImageLoaderThread& preloader = slideshow_->Preloader();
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
        changed_.set();
        slideshow_->Start();
        TakeOverSlideTimer();
    }
    // What happens between two frames far apart (a transition ending, the slide timer set
    // after it) happens at the instants the running saver's clock would tick.
    if (elapsedMs - clock_.Elapsed() > kLongestStepMs)
        for (std::int64_t t = clock_.Elapsed() + kWalkStepMs; t < elapsedMs;
             t += kWalkStepMs)
            Advance(t);
    Advance(elapsedMs);
    Compose();
    return frame_;
}

void TOffscreenShow::Advance(std::int64_t elapsedMs) {
    while (timerDue_ && *timerDue_ <= elapsedMs) {
        clock_.Set(*timerDue_);
        timerDue_.reset();
        // A transition still drawing makes the timer look again later; the preloader waits for
        // it, so only a slide change that can happen now waits for the preloader.
        if (!slideshow_->Engine().TransitionRunning()) WaitForPreloader();
        slideshow_->TimerTimer();
        TakeOverSlideTimer();
    }
    clock_.Set(elapsedMs);
    frameClock_->Tick();
    TakeOverSlideTimer();
}

void TOffscreenShow::Compose() {
    // As the saver's windows paint a monitor: its frame copied without alpha, then the
    // animated overlays over it, drawn by the same painter.
    QImage target(reinterpret_cast<uchar*>(frame_.Bits()), frame_.Width(), frame_.Height(),
                  frame_.Width() * 4, QImage::Format_RGB32);
    const QColor background(QRgb(Color32FromWinColor(config_.BackgroundColor).Argb));
    for (std::int32_t slot = 0; slot < MaxMonitors; ++slot) {
        const TRect r = slots_[slot];
        if (r.IsEmpty()) continue;
        const TOverlayTable& overlays = overlays_->Table();
        // A monitor whose picture and overlays stand still keeps its last composition.
        if (!changed_.test(std::size_t(slot)) && !overlays.AnyOverlay(slot)) continue;
        changed_.reset(std::size_t(slot));
        QPainter painter(&target);
        painter.translate(r.Left, r.Top);
        const QRect area(0, 0, r.Width(), r.Height());
        painter.setClipRect(area);
        const TBitmap32* shown = slideshow_->DisplayBuffer(slot);
        if (!shown) {
            painter.fillRect(area, background);
            continue;
        }
        const QImage image = AsOpaqueQImage(*shown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (image.size() == area.size())
            painter.drawImage(0, 0, image);
        else
            painter.drawImage(area, image);
        overlays_->DrawMonitor(painter, area.size(), slot);
    }
}

}  // namespace lumivale
