#include "slideshow/Slideshow.h"

#include <QCoreApplication>
#include <chrono>
#include <iostream>

#include "base/Report.h"
#include "base/TempFolder.h"
#include "platform/Clock.h"
#include "slideshow/ItemDuration.h"
#include "transitions/EffectChoice.h"

namespace lumivale {
TSlideshow::TSlideshow(TSlideshowSetup setup)
    : setup_(std::move(setup)),
      engine_(std::make_unique<TTransitionEngine>(*setup_.StopRequested, *setup_.Random)) {
    const TPackage& package = *setup_.Package;
    TSaverConfig& config = *setup_.Config;
    effectSelection_ = config.Effect;
    source_ = std::make_shared<FileByteSource>(setup_.PackageFile);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { TimerTimer(); });

    // The backgrounds of every slot, with the package's background picture over them.
    TBackgroundSettings background = TBackgroundSettings::FromTrailer(package.Trailer);
    TBackgroundLayout layout;
    layout.Count = setup_.MonitorCount;
    for (std::int32_t i = 0; i < setup_.MonitorCount; ++i) {
        layout.Sizes[i] = {setup_.SlotRects[i].Width(), setup_.SlotRects[i].Height()};
        layout.Monitors[i] = setup_.SlotMonitors[i];
    }
    try {
        backgroundPicture_ = LoadBackgroundPicture(package, *source_);
    } catch (const std::exception& e) {
        // An unreadable picture leaves the colours alone.
        ReportFailure("The background picture cannot be read", e);
        backgroundPicture_.reset();
    }
    const TRandomInt random = RandomIntOf(*setup_.Random);
    backgrounds_ =
        PaintStartupBackgrounds(background, layout, random, backgroundPicture_.get(), setup_.Grab);
    // Colours drawn at random are the saver's from now on: the window's, the key colour of
    // GIF pictures and the first transition's background.
    config.BackgroundColor = background.BackgroundColor;
    config.BackgroundColor2 = background.BackgroundColor2;

    TPreparationContext context;
    context.Package = setup_.Package;
    context.Source = source_.get();
    context.SharedSource = source_;
    context.Settings = config;
    context.BackgroundSettings = background;
    context.BackgroundPicture = backgroundPicture_.get();
    context.MonitorCount = setup_.MonitorCount;
    context.MainMonitor = setup_.MainMonitor;
    context.SlotSizes = layout.Sizes;
    context.MonitorSizes = setup_.MonitorSizes;
    context.TempFolder = TempFolder();
    context.Random = setup_.PreparationRandom ? RandomIntOf(*setup_.PreparationRandom) : random;
    preloader_ = std::make_unique<TImageLoaderThread>(
        std::move(context), *this,
        [this](TPreparedSlide slide) { SlidePrepared(std::move(slide)); });
    movingFrame_.SetStaticOverlays(
        {.Whole = setup_.DrawStaticOverlays, .Within = setup_.DrawStaticOverlaysWithin});
    if (setup_.Clock) setup_.Clock->Add(*this);
    media_ =
        std::make_unique<TMediaItems>(TMediaSetup{.Clock = setup_.Clock,
                                                  .Slot = 0,
                                                  .MuteVideo = package.Trailer.MuteVideo != 0,
                                                  .Mute = config.Mute,
                                                  .Random = random,
                                                  .BuildStaticOverlays = setup_.BuildStaticOverlays,
                                                  .DrawStaticOverlays = setup_.DrawStaticOverlays,
                                                  .KeepLastFrame =
                                                      [this](TBitmap32&& last) {
                                                          cleanFrames_[0] = std::move(last);
                                                          if (setup_.Clock)
                                                              setup_.Clock->Invalidate(0);
                                                      },
                                                  .NextItem = [this] { StartSlideTimer(1); },
                                                  .StatsFile = setup_.StatsFile,
                                                  .MediaParent = setup_.MediaParent,
                                                  .FlashShown = setup_.FlashShown,
                                                  .FlashQuit = setup_.FlashQuit});
    if (ShowMayOpenWithFlash(package.Items, config.DisplayOrder, config.StartWithFirstItem))
        media_->PrepareFlash();
}

TSlideshow::~TSlideshow() {
    timer_.stop();
    if (setup_.Clock) setup_.Clock->Remove(*this);
    media_.reset();
    preloader_.reset();  // stops the job, joins the thread
    engine_.reset();     // drops a running transition
}

std::int32_t TSlideshow::MediaInterval(std::int32_t interval, const TImgData* shown) const {
    return media_->FlashShown() && shown && TItemDuration{shown->Duration}.HeldByMovie()
               ? kMovieHoldMs
               : interval;
}

std::int32_t TSlideshow::ItemCount() const {
    return static_cast<std::int32_t>(setup_.Package->Items.size());
}

bool TSlideshow::Tick(TFrameClock& clock, std::uint32_t now) {
    // The frame drawn at the previous tick has been shown since: that tick's length is what
    // the frame cost.
    if (statsTickPending_) stats_.FrameMs.push_back(clock.LastTickMs());
    statsTickPending_ = false;
    if (!engine_->Active()) {
        if (motionSlot_ < 0) return false;
        // The clock read now, not at the tick's start: a GIF frame due meanwhile is drawn.
        if (movingFrame_.Step(NowMs())) clock.Invalidate(motionSlot_);
        return true;
    }
    const std::uint64_t shown = engine_->FramesShown();
    engine_->Advance(now);
    statsTickPending_ = !setup_.StatsFile.empty() && engine_->FramesShown() > shown;
    return engine_->Active() || motionSlot_ >= 0;
}

void TSlideshow::TransitionEnded() {
    if (!setup_.StatsFile.empty()) {
        stats_.Effect = engine_->LastEffect();
        stats_.Slot = transitionSlot_;
        stats_.Frames = static_cast<int>(engine_->FramesShown() - statsFramesAtStart_);
        stats_.Ms = static_cast<std::uint32_t>(NowMs() - statsStartMs_);
        // The final frame is shown when the clock's tick ends: written once that has happened.
        QMetaObject::invokeMethod(
            this,
            [this, stats = std::move(stats_), pending = statsTickPending_]() mutable {
                if (pending && setup_.Clock) stats.FrameMs.push_back(setup_.Clock->LastTickMs());
                std::string error;
                if (!AppendStatsLine(setup_.StatsFile, StatsJsonLine(stats), &error))
                    std::cerr << "The frame statistics could not be written: " << error
                              << std::endl;
            },
            Qt::QueuedConnection);
        stats_ = {};
        statsTickPending_ = false;
    }
    transitionSlot_ = -1;
    const bool changeDue = phase_ == TShowPhase::TransitionChangeDue;
    if (phase_ == TShowPhase::Transition || changeDue) phase_ = TShowPhase::Standing;
    RestartTimer();
    if (preloadDue_) RequestNextSlide();
    if (changeDue && !setup_.StopRequested->load()) StartSlideTimer(1);
}

TSlideRequest TSlideshow::RequestFor(std::int32_t item, std::int32_t previousSlot) const {
    return {.Item = item, .PreviousSlot = previousSlot, .Backgrounds = backgrounds_};
}

void TSlideshow::RequestNextSlide() {
    preloadDue_ = engine_->TransitionRunning();
    if (preloadDue_) return;
    preloader_->RequestPreload(RequestFor(scheduler_.ItemCounter, slideSlot_));
    // A Flash item's player gets ready while the slide before it shows.
    const std::int32_t next = scheduler_.ItemCounter;
    if (next >= 0 && next < ItemCount() &&
        KindOfItem(setup_.Package->Items[next].Ext) == ItemKind::Flash)
        media_->PrepareFlash();
}

void TSlideshow::SlidePrepared(TPreparedSlide slide) {
    next_ = std::move(slide);
    ApplyItemChanges();
    if (phase_ == TShowPhase::WaitingForSlide && !setup_.StopRequested->load()) StartSlideTimer(1);
}

void TSlideshow::ChooseNext() {
    const TSaverConfig& t = *setup_.Config;
    if (scheduler_.ChooseNextCounter(ItemCount(), t.DisplayOrder, t.StartWithFirstItem,
                                     *setup_.Random))
        effectSelection_.clear();
}

void TSlideshow::StartSlideTimer(std::int32_t interval) {
    if (suspended_)
        resumeInterval_ = interval;
    else
        timer_.start(interval);
}

void TSlideshow::Start() {
    const TSaverConfig& t = *setup_.Config;
    const std::int32_t n = ItemCount();
    if (scheduler_.ChooseFirst(n, t.DisplayOrder, t.StartWithFirstItem, *setup_.Random))
        effectSelection_.clear();
    const bool desktopStart = t.DesktopStart;
    // The first slide is prepared here: there is nothing to show before it.
    if (!desktopStart) next_ = preloader_->PrepareNow(RequestFor(scheduler_.ItemCounter, -1));
    LoadImage(scheduler_.ItemCounter, desktopStart);
    if (!desktopStart) ChooseNext();
    RequestNextSlide();

    const TImgData* shown =
        shownItem_ >= 0 && shownItem_ < n ? &setup_.Package->Items[shownItem_] : nullptr;
    interval_ = desktopStart ? 1 : MediaInterval(SlideInterval(t.Seconds, shown), shown);
    if (media_->VideoPlaying()) return;  // its end brings the next item
    if (media_->PassingOver() && n > 1) return StartSlideTimer(TMediaItems::kPassOverMs);
    // A single Flash item keeps the timer: it is loaded again at each display interval.
    const bool single = n == 1 && !desktopStart && !media_->FlashShown();
    if (n < 1 || single || (setup_.PresentationMode && !playing_)) return;
    // With one item and desktop start, the first real slide still follows the desktop.
    if (engine_->TransitionRunning()) return;  // RestartTimer starts it when the change ends
    StartSlideTimer(interval_);
}

void TSlideshow::TimerTimer() {
    if (phase_ == TShowPhase::Changing) return;
    phase_ = TShowPhase::Changing;
    timer_.stop();
    try {
        if (setup_.StopRequested->load()) {
            phase_ = TShowPhase::Closing;
            if (setup_.FinishScreenSaver) setup_.FinishScreenSaver();
        } else if (engine_->TransitionRunning()) {
            // Never wait for a transition here: it needs this thread to present its frames.
            // The change follows when it ends.
            phase_ = TShowPhase::TransitionChangeDue;
        } else if (preloader_->Busy() || preloadDue_ || next_.Item != scheduler_.ItemCounter) {
            // The slide is still being prepared, or another was asked for since (Back, Next):
            // the change follows when it arrives, rather than show the one prepared before.
            phase_ = TShowPhase::WaitingForSlide;
            if (!preloader_->Busy()) RequestNextSlide();
        } else {
            StopGif();
            {
                LoadImage(scheduler_.ItemCounter, false);
                ChooseNext();
                RequestNextSlide();
                const std::int32_t n = ItemCount();
                const TImgData* shown = shownItem_ >= 0 && shownItem_ < n
                                            ? &setup_.Package->Items[shownItem_]
                                            : nullptr;
                interval_ = MediaInterval(SlideInterval(setup_.Config->Seconds, shown), shown);
                const bool stay = (n < 2 && !media_->FlashShown()) ||
                                  engine_->TransitionRunning() ||
                                  (setup_.PresentationMode && !playing_);
                if (media_->VideoPlaying()) {
                    // The video's end brings the next item.
                } else if (media_->PassingOver() && n > 1) {
                    StartSlideTimer(TMediaItems::kPassOverMs);
                } else if (!stay) {
                    StartSlideTimer(interval_);
                }
            }
        }
    } catch (const std::exception& e) {
        // The slide timer's error boundary: the slide stays, the next change is tried later.
        ReportFailure(
            "The slide change to item " + std::to_string(scheduler_.ItemCounter) + " failed", e);
        if (!timer_.isActive() && !setup_.StopRequested->load()) StartSlideTimer(interval_);
    }
    if (phase_ == TShowPhase::Changing) phase_ = TShowPhase::Standing;
}

void TSlideshow::RestartTimer() {
    if (setup_.StopRequested->load()) {
        phase_ = TShowPhase::Closing;
        if (setup_.FinishScreenSaver) setup_.FinishScreenSaver();
        return;
    }
    if (setup_.ResetOverlays) setup_.ResetOverlays();
    // With one item too: it is loaded again (without an effect) at every display interval.
    if (!setup_.PresentationMode || playing_) StartSlideTimer(interval_);
    AnimateGif();
}

void TSlideshow::LoadImage(std::int32_t index, bool desktopStart) {
    StopGif();
    media_->StopVideo();
    media_->CloseAndStopFlash();
    if (preloader_->Busy()) return;  // what the preparer holds is not this thread's yet
    bool started = false;
    try {
        if (desktopStart) {
            for (std::int32_t slot = 0; slot < setup_.MonitorCount; ++slot) {
                TBitmap32& buffer = cleanFrames_[slot];
                const TRect r = setup_.SlotRects[slot];
                buffer.SetSize(r.Width(), r.Height());
                CaptureDesktop(buffer, setup_.SlotMonitors[slot], setup_.Grab);
                buffer.ResetAlpha(255);
                if (setup_.Clock) setup_.Clock->Invalidate(slot);
            }
            return;
        }
        if (index < 0) return;
        if (!next_.Done || next_.Slide.Empty()) return;
        // The slide is this thread's now; only its item stays behind.
        TPreparedSlide prepared = std::exchange(next_, {});
        next_.Item = prepared.Item;
        if (prepared.NewBackgrounds) backgrounds_ = std::move(*prepared.NewBackgrounds);
        if (const ItemKind kind = KindOfItem(setup_.Package->Items[index].Ext);
            kind != ItemKind::Picture) {
            LoadMediaItem(index, kind, prepared);
            return;
        }
        slideSlot_ = (slideSlot_ + 1) % std::max(1, setup_.MonitorCount);
        shownItem_ = index;
        background_ = std::move(prepared.Background);
        gifDecoder_ = std::move(prepared.GifDecoder);
        gifLayout_ = prepared.GifLayout;
        gifFirstDelayMs_ = prepared.GifFirstDelayMs;
        imageRect_ = prepared.ImageRect;
        imageFrame_ = std::move(prepared.ImageFrame);
        TBitmap32 slide = std::move(prepared.Slide);
        if (setup_.BuildStaticOverlays) setup_.BuildStaticOverlays(slide, index);
        slide.ResetAlpha(255);

        const TImgData& item = setup_.Package->Items[index];
        if (item.EnterSoundIndex >= 0 && setup_.LoadEnterSound)
            setup_.LoadEnterSound(item.EnterSoundIndex);
        const EffectChoice choice =
            ChooseEffectFor(item, effectSelection_, setup_.Config->EffectSpeed);
        const int effect = RandomEffect(choice.Selection, *setup_.Random);
        if (setup_.ResetOverlays) setup_.ResetOverlays();
        const std::int32_t slot = slideSlot_;
        // The clean frame being replaced goes to the transition; the new slide becomes it.
        TBitmap32 outgoing = std::move(cleanFrames_[slot]);
        cleanFrames_[slot] = slide;
        // The package may have each slide become its monitor's background, under the next one.
        if (setup_.Package->Trailer.CopyFrameToBackground) CopyFrameToBackground(slot);
        transitionSlot_ = slot;
        stats_ = {};
        statsFramesAtStart_ = engine_->FramesShown();
        statsStartMs_ = NowMs();
        const auto drawStarted = std::chrono::steady_clock::now();
        started = engine_->StartTransition(
            [this, slot](const TBitmap32&) {
                if (setup_.Clock) setup_.Clock->Invalidate(slot);
            },
            std::move(slide), effect, DurationBySpeed(choice.Speed), std::move(outgoing),
            [this] { TransitionEnded(); }, Color32FromWinColor(setup_.Config->BackgroundColor));
        // The first frame was drawn and shown at once, outside a tick of the clock.
        stats_.FrameMs.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - drawStarted)
                                     .count());
        if (started) phase_ = TShowPhase::Transition;
        if (started && setup_.Clock) setup_.Clock->Wake();
        if (setup_.SlideLoaded) setup_.SlideLoaded(index, slot);
        // The picture is decoded: its extracted file is no longer needed.
        std::error_code ignored;
        if (!prepared.TempFile.empty()) std::filesystem::remove(prepared.TempFile, ignored);
        if (!started) {
            transitionSlot_ = -1;
            RestartTimer();
        }
    } catch (const std::exception& e) {
        ReportFailure("Item " + std::to_string(index) + " could not be shown", e);
    }
}

void TSlideshow::LoadMediaItem(std::int32_t index, ItemKind kind, TPreparedSlide& prepared) {
    const TImgData& item = setup_.Package->Items[index];
    shownItem_ = index;
    const std::int32_t mode = item.SizeMode != -1 ? item.SizeMode : setup_.Config->Stretch;
    TBitmap32 slide = std::move(prepared.Slide);
    if (kind == ItemKind::Flash) {
        media_->LoadFlash(index, prepared.Stream, item, mode, setup_.Config->ExitMouseMove,
                          std::move(slide));
        if (setup_.SlideLoaded) setup_.SlideLoaded(index, 0);
        return;
    }
    if (item.EnterSoundIndex >= 0 && setup_.LoadEnterSound)
        setup_.LoadEnterSound(item.EnterSoundIndex);
    media_->LoadVideo(index, mode, ItemCount() == 1, prepared.TempFile, prepared.TempFile2,
                      std::move(slide));
    if (setup_.SlideLoaded) setup_.SlideLoaded(index, 0);
}

void TSlideshow::CopyFrameToBackground(std::int32_t slot) {
    // Preparations may still read the slot's background: it is replaced, not drawn into.
    auto& shared = backgrounds_[static_cast<std::size_t>(slot)];
    const TBitmap32& frame = cleanFrames_[static_cast<std::size_t>(slot)];
    if (!shared || shared->Empty() || frame.Empty()) return;
    auto background = std::make_shared<TBitmap32>(shared->Width(), shared->Height());
    if (frame.Width() < background->Width() || frame.Height() < background->Height())
        shared->DrawTo(*background, 0, 0);
    DrawBitmap(*background, frame.BoundsRect(), frame, TFloatRect(frame.BoundsRect()),
               TDrawMode::Opaque, 255, TResampler::Nearest);
    shared = std::move(background);
}

void TSlideshow::ChangeItems(std::function<void()> change) {
    itemChanges_.push_back(std::move(change));
    ApplyItemChanges();
}

void TSlideshow::ApplyItemChanges() {
    // A preparation reads the item list: it changes only while none runs.
    if (itemChanges_.empty() || preloader_->Busy()) return;
    for (auto& change : std::exchange(itemChanges_, {})) change();
    const bool still = !timer_.isActive() && phase_ == TShowPhase::Standing &&
                       !engine_->TransitionRunning() && !media_->VideoPlaying() &&
                       shownItem_ >= 0 && !(setup_.PresentationMode && !playing_);
    if (still && ItemCount() >= 2 && !setup_.StopRequested->load()) StartSlideTimer(interval_);
}

}  // namespace lumivale
