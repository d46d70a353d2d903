#include "slideshow/Slideshow.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "package/TempFolder.h"
#include "platform/Clock.h"
#include "render/Bitmap32Qt.h"
#include "transitions/EffectChoice.h"

namespace lumivale {
namespace {

// How soon the timer looks again when the slide cannot change yet (a transition draws, the
// preloader is still busy): the GUI thread never waits for them.
constexpr std::int32_t kRetryMs = 20;

}  // namespace

TSlideshow::TSlideshow(TSlideshowSetup setup) : setup_(std::move(setup)) {
    const TPackage& package = *setup_.Package;
    effectSelection_ = setup_.EffectSelection;
    source_ = std::make_unique<FileByteSource>(setup_.PackageFile);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { TimerTimer(); });

    // The backgrounds of every slot, with the package's background picture over them.
    TBackgroundSettings background = TBackgroundSettings::FromTrailer(package.Trailer);
    TBackgroundLayout layout;
    layout.Count = setup_.MonitorCount;
    for (std::int32_t i = 0; i < setup_.MonitorCount; ++i) {
        layout.Sizes[i] = {setup_.SlotRects[i].Width(), setup_.SlotRects[i].Height()};
        layout.Monitors[i] = setup_.SlotRects[i];
    }
    try {
        backgroundPicture_ = LoadBackgroundPicture(package, *source_);
    } catch (const std::exception&) {
        backgroundPicture_.reset();  // an unreadable picture leaves the colours alone
    }
    const TRandomInt random = RandomIntOf(*setup_.Random);
    PaintStartupBackgrounds(background, backgrounds_, layout, random, backgroundPicture_.get(),
                            setup_.Grab);

    waiting_ = std::make_unique<TWaitingAnimation>(GraphicsUnit(), waitingAnimationLock_);
    TTransitionSetup transitions;
    // The transition's pictures are ready: the overlays move with it from now on.
    transitions.StopWaitingAnimation = [this] { StopWaitingAnimation(); };
    transitions.PostToGui = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    engine_ = std::make_unique<TTransitionEngine>(*setup_.StopRequested, *setup_.Random,
                                                  std::move(transitions));
    for (std::int32_t slot = 0; slot < setup_.MonitorCount; ++slot)
        targets_[slot] = std::make_shared<TFrameTarget>([this, slot](const TBitmap32& frame) {
            displayBuffers_[slot] = frame;
            if (setup_.Repaint) setup_.Repaint(slot);
        });

    TPreparationContext context;
    context.Package = setup_.Package;
    context.Source = source_.get();
    context.Settings = package.Trailer;
    context.BackgroundSettings = background;
    context.Backgrounds = &backgrounds_;
    context.BackgroundPicture = backgroundPicture_.get();
    context.MonitorCount = setup_.MonitorCount;
    context.MainMonitor = setup_.MainMonitor;
    context.SlotSizes = layout.Sizes;
    context.MonitorSizes = setup_.MonitorSizes;
    context.TempFolder = TempFolder();
    context.Random = random;
    preloader_ = std::make_unique<TImageLoaderThread>(
        std::move(context), waitingAnimationLock_, [this] { return engine_->TransitionRunning(); });
}

TSlideshow::~TSlideshow() {
    timer_.stop();
    for (auto& target : targets_)
        if (target) target->Invalidate();
    // A waiting animation holds its lock until told to end; the preloader may wait for it.
    StopWaitingAnimation();
    // The preloader asks the engine whether a transition runs: it goes first.
    preloader_.reset();  // stops the job, joins the thread
    engine_.reset();     // ends a running transition, joins its thread
    waiting_.reset();    // joins the animations told to end
}

void TSlideshow::StopWaitingAnimation() {
    const TGraphicsLockGuard graphics(GraphicsUnit());
    waiting_->Stop();
}

std::int32_t TSlideshow::ItemCount() const {
    return static_cast<std::int32_t>(setup_.Package->Items.size());
}

const TBitmap32* TSlideshow::DisplayBuffer(std::int32_t slot) const {
    if (slot < 0 || slot >= MaxMonitors || displayBuffers_[slot].Empty()) return nullptr;
    return &displayBuffers_[slot];
}

void TSlideshow::ChooseNext() {
    const auto& t = setup_.Package->Trailer;
    if (scheduler_.ChooseNextCounter(ItemCount(), t.DisplayOrder, t.StartWithFirstItem != 0,
                                     *setup_.Random))
        effectSelection_.clear();
}

void TSlideshow::StartSlideTimer(std::int32_t interval) {
    timer_.start(interval);
}

void TSlideshow::Start() {
    const auto& t = setup_.Package->Trailer;
    const std::int32_t n = ItemCount();
    if (scheduler_.ChooseFirst(n, t.DisplayOrder, t.StartWithFirstItem != 0, *setup_.Random))
        effectSelection_.clear();
    const bool desktopStart = t.DesktopStart != 0;
    preloader_->RequestPreload(scheduler_.ItemCounter, -1);
    while (!preloader_->JobStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LoadImage(scheduler_.ItemCounter, desktopStart);
    if (!desktopStart) ChooseNext();
    preloader_->RequestPreload(scheduler_.ItemCounter, slideSlot_);

    const TImgData* shown =
        shownItem_ >= 0 && shownItem_ < n ? &setup_.Package->Items[shownItem_] : nullptr;
    interval_ = desktopStart ? 1 : SlideInterval(t.Seconds, shown);
    if (n < 1 || (n == 1 && !desktopStart) || (setup_.PresentationMode && !playing_)) return;
    // With one item and desktop start, the first real slide still follows the desktop.
    if (engine_->TransitionRunning()) return;  // RestartTimer starts it when the change ends
    StartSlideTimer(interval_);
}

void TSlideshow::TimerTimer() {
    if (timerBusy_) return;
    timerBusy_ = true;
    timer_.stop();
    try {
        if (setup_.StopRequested->load()) {
            if (setup_.FinishScreenSaver) setup_.FinishScreenSaver();
        } else if (engine_->TransitionRunning()) {
            // Never wait for a transition here: it needs this thread to present its frames.
            StartSlideTimer(kRetryMs);
        } else if (!preloader_->JobStarted()) {
            // The slide asked for last is not being prepared yet (Back, Next): look again
            // rather than show the one prepared before.
            StartSlideTimer(kRetryMs);
        } else {
            StartWaitingAnimation();
            if (!preloader_->ImageLoadingLock().try_lock()) {
                StartSlideTimer(kRetryMs);  // the preloader is still preparing the slide
            } else {
                preloader_->ImageLoadingLock().unlock();
                LoadImage(scheduler_.ItemCounter, false);
                ChooseNext();
                preloader_->RequestPreload(scheduler_.ItemCounter, slideSlot_);
                const std::int32_t n = ItemCount();
                const TImgData* shown = shownItem_ >= 0 && shownItem_ < n
                                            ? &setup_.Package->Items[shownItem_]
                                            : nullptr;
                interval_ = SlideInterval(setup_.Package->Trailer.Seconds, shown);
                const bool stay =
                    n < 2 || engine_->TransitionRunning() || (setup_.PresentationMode && !playing_);
                if (!stay) StartSlideTimer(interval_);
            }
        }
    } catch (const std::exception&) {
    }
    timerBusy_ = false;
}

void TSlideshow::StartWaitingAnimation() {
    // Over the slide changed last, from now until the next transition has its pictures.
    if (slideSlot_ < 0 || waiting_->Running()) return;
    waiting_->Start(cleanFrames_[slideSlot_], slideSlot_, setup_.TransitionFrameHook);
}

void TSlideshow::RestartTimer() {
    if (setup_.StopRequested->load()) {
        if (setup_.FinishScreenSaver) setup_.FinishScreenSaver();
        return;
    }
    if (setup_.PresentationMode && !playing_) return;
    if (ItemCount() >= 2 || interval_ == 1) StartSlideTimer(interval_);
}

void TSlideshow::LoadImage(std::int32_t index, bool desktopStart) {
    std::unique_lock lock(preloader_->ImageLoadingLock());
    bool started = false;
    try {
        if (desktopStart) {
            for (std::int32_t slot = 0; slot < setup_.MonitorCount; ++slot) {
                TBitmap32& buffer = displayBuffers_[slot];
                const TRect r = setup_.SlotRects[slot];
                buffer.SetSize(r.Width(), r.Height());
                CaptureDesktop(buffer, r, setup_.Grab);
                buffer.ResetAlpha(255);
                cleanFrames_[slot] = buffer;
                if (setup_.Repaint) setup_.Repaint(slot);
            }
            return;
        }
        if (index < 0) return;
        TSlidePreparer& prepared = preloader_->Preparer();
        if (!prepared.Done || !prepared.SlideBitmap || prepared.SlideBitmap->Empty()) return;
        if (KindOfItem(setup_.Package->Items[index].Ext) != ItemKind::Picture) return;
        slideSlot_ = (slideSlot_ + 1) % std::max(1, setup_.MonitorCount);
        shownItem_ = index;
        // The background and image-frame pairs are exchanged, never copied.
        std::swap(backgroundBitmap_, prepared.BackgroundBitmap);
        if (prepared.AnimatedGif) {
            std::swap(gifFrames_, prepared.GifFrames);
            gifFrameIndex_ = 0;
            gifFrameClock_ = NowMs();
        }
        imageRect_ = prepared.ImageRect;
        std::swap(imageFrameBitmap_, prepared.ImageFrameBitmap);
        TBitmap32 slide = std::move(*prepared.SlideBitmap);
        prepared.SlideBitmap.reset();
        if (setup_.BuildStaticOverlays) setup_.BuildStaticOverlays(slide, index);
        slide.ResetAlpha(255);

        const TImgData& item = setup_.Package->Items[index];
        if (item.EnterSoundIndex >= 0 && setup_.LoadEnterSound)
            setup_.LoadEnterSound(item.EnterSoundIndex);
        const EffectChoice choice =
            ChooseEffectFor(item, effectSelection_, setup_.Package->Trailer.EffectSpeed);
        const int effect = RandomEffect(choice.Selection, *setup_.Random);
        const std::int32_t slot = slideSlot_;
        // The clean frame being replaced goes to the transition; the new slide becomes it.
        TBitmap32 outgoing = std::move(cleanFrames_[slot]);
        cleanFrames_[slot] = slide;
        started = engine_->StartTransition(
            targets_[slot], std::move(slide), effect, DurationBySpeed(choice.Speed),
            setup_.TransitionFrameHook, std::move(outgoing), [this] { RestartTimer(); },
            Color32FromWinColor(setup_.Package->Trailer.BackgroundColor));
        if (setup_.SlideLoaded) setup_.SlideLoaded(index, slot);
        // The picture is decoded: its extracted file is no longer needed.
        std::error_code ignored;
        if (!prepared.TempFile.empty()) std::filesystem::remove(prepared.TempFile, ignored);
        if (!started) {
            lock.unlock();
            RestartTimer();
        }
    } catch (const std::exception&) {
    }
    // No transition takes over from the waiting animation.
    if (!started) StopWaitingAnimation();
}

void TSlideshow::ChangeItems(std::function<void()> change) {
    if (!preloader_->ImageLoadingLock().try_lock()) {
        // The preparing job may wait for a transition that presents through this thread.
        QTimer::singleShot(kRetryMs, this, [this, change = std::move(change)]() mutable {
            ChangeItems(std::move(change));
        });
        return;
    }
    {
        const std::lock_guard lock(preloader_->ImageLoadingLock(), std::adopt_lock);
        change();
    }
    const bool still = !timer_.isActive() && !timerBusy_ && !engine_->TransitionRunning() &&
                       shownItem_ >= 0 && !(setup_.PresentationMode && !playing_);
    if (still && ItemCount() >= 2 && !setup_.StopRequested->load()) StartSlideTimer(interval_);
}

void TSlideshow::SuspendTimer() {
    timerWasActive_ = timer_.isActive();
    timer_.stop();
}

void TSlideshow::ResumeTimer() {
    if (timerWasActive_) StartSlideTimer(interval_);
    timerWasActive_ = false;
}

void TSlideshow::Play() {
    playing_ = true;
    if (!engine_->TransitionRunning()) StartSlideTimer(1);
}

void TSlideshow::Pause() {
    playing_ = false;
    timer_.stop();
    engine_->RequestAbort();
}

void TSlideshow::Next() {
    for (int i = 0; i < 10 && engine_->TransitionRunning(); ++i) {
        engine_->RequestAbort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    StartSlideTimer(1);
}

void TSlideshow::Back() {
    if (engine_->TransitionRunning()) {
        engine_->RequestAbort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    scheduler_.ItemCounter = scheduler_.PreviousCounter;
    scheduler_.BackRequested = true;
    ChooseNext();
    preloader_->RequestPreload(scheduler_.ItemCounter, slideSlot_);
    StartSlideTimer(1);
}

}  // namespace lumivale
