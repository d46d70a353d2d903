/*
 * Builds the show's parts in the order they depend on each other: music, frame clock, overlays,
 * slideshow. They are tied together by raw pointers and by callbacks that reach the members
 * through the stage, so the order of building and of tearing down both matter. A clock tick calls
 * the Show hook with a slot; whoever shows it composes the frame from what Content returned for
 * that slot, which asks the slideshow for the picture and the overlays for their pass at that
 * moment. The music runs beside this and also takes the enter sounds.
 */
#include "stage/Stage.h"

#include <algorithm>
#include <iostream>

namespace lumivale {

TStage::TStage(TStageSetup setup) : setup_(std::move(setup)) {
    // Without areas the show still gets one slot, with a default rectangle and monitor 0.
    if (setup_.Areas.empty()) setup_.Areas.push_back({});
    // Surplus areas are dropped from the end before the count is taken, so Monitors(), the
    // overlays and the slideshow agree on the number of slots.
    if (setup_.Areas.size() > std::size_t(MaxMonitors)) setup_.Areas.resize(MaxMonitors);
    const auto monitors = static_cast<std::int32_t>(setup_.Areas.size());
    StartMusic();
    // Each monitor's frame is composed and shown at once, so that the clock's tick measures it.
    clock_ = std::make_unique<TFrameClock>([this](int slot) {
        // clock_ is read when the callback runs, not when it is made: it is still null while the
        // TFrameClock is being constructed, so no tick may come before the assignment is done.
        if (setup_.Show) setup_.Show(slot, clock_->FrameChanged(slot));
    });
    // A rate of zero or less is not passed on; the clock then keeps its own default.
    if (setup_.RefreshRate > 0) clock_->SetRefreshRate(setup_.RefreshRate);
    const TSaverConfig& config = *setup_.Config;
    // The overlays keep a plain pointer to the clock, so the clock is made before them and
    // destroyed after them.
    overlays_ =
        std::make_unique<TSaverOverlays>(TSaverOverlaySetup{.Package = setup_.Package,
                                                            .PackageFile = setup_.PackageFile,
                                                            .MonitorCount = monitors,
                                                            .HideClock = config.HideClock,
                                                            .HideCalendar = config.HideCalendar,
                                                            .HideLabels = config.HideLabels,
                                                            .Logo = setup_.Logo,
                                                            .RssItems = setup_.RssItems,
                                                            .Clock = clock_.get(),
                                                            .StopRequested = setup_.StopRequested,
                                                            .Random = setup_.Random,
                                                            .Now = setup_.Now});

    TSlideshowSetup show;
    show.Package = setup_.Package;
    show.PackageFile = setup_.PackageFile;
    show.Config = setup_.Config;
    show.MonitorCount = monitors;
    show.MainMonitor = setup_.MainMonitor;
    for (std::int32_t slot = 0; slot < monitors; ++slot) {
        // A slot is a position in Areas, not a system monitor number: slot 0 may well stand for
        // monitor 2, and SlotMonitors holds that link.
        show.SlotRects[slot] = setup_.Areas[std::size_t(slot)].Rect;
        show.SlotMonitors[slot] = setup_.Areas[std::size_t(slot)].Monitor;
    }
    show.MonitorSizes = setup_.MonitorSizes;
    show.PresentationMode = setup_.PresentationMode;
    show.StopRequested = setup_.StopRequested;
    show.Random = setup_.Random;
    show.PreparationRandom = setup_.PreparationRandom;
    show.Grab = setup_.Grab;
    show.Clock = clock_.get();
    show.FinishScreenSaver = setup_.FinishScreenSaver;
    show.SlideLoaded = setup_.SlideLoaded;
    show.StatsFile = setup_.StatsFile;
    show.ResetOverlays = [this] { overlays_->ResetOverlays(); };
    show.BuildStaticOverlays = [this](TBitmap32& slide, std::int32_t item) {
        // An index outside the package's items becomes nullptr: with 5 items, 0 to 4 give an item,
        // while -1 and 5 give none.
        const auto& items = setup_.Package->Items;
        overlays_->BuildStaticOverlays(
            slide, item >= 0 && item < std::int32_t(items.size()) ? &items[item] : nullptr);
    };
    show.DrawStaticOverlays = [this](TBitmap32& frame) { overlays_->DrawStaticOverlays(frame); };
    show.DrawStaticOverlaysWithin = [this](TBitmap32& frame, const TRect& clip) {
        overlays_->DrawStaticOverlays(frame, clip);
    };
    show.LoadEnterSound = [this](std::int32_t index) {
        // The hook of the set-up is the fallback for a stage without music, which includes one
        // whose music failed to start.
        if (music_)
            music_->LoadEnterSound(index);
        else if (setup_.LoadEnterSound)
            setup_.LoadEnterSound(index);
    };
    show.MediaParent = setup_.MediaParent;
    show.FlashShown = setup_.FlashShown;
    show.FlashQuit = setup_.FlashQuit;
    // Made last, because its callbacks use overlays_ and its set-up holds the clock's pointer.
    slideshow_ = std::make_unique<TSlideshow>(std::move(show));
    // Every monitor composes its frames where they are shown.
    slideshow_->SetComposedByCaller(true);
}

TStage::~TStage() {
    // Left to the reverse order of declaration, the music would be destroyed last; the explicit
    // resets put it first and keep the clock until its users are gone.
    music_.reset();
    slideshow_.reset();
    overlays_.reset();
    clock_.reset();
}

void TStage::StartMusic() {
    if (!setup_.Music) return;
    try {
        // The set-up is moved from, so the music can be started only once for a stage.
        music_ = std::make_unique<TSaverMusic>(std::move(*setup_.Music));
        music_->Start();
    } catch (const std::exception& e) {
        std::cerr << "The music could not be started: " << e.what() << std::endl;
        // Start may throw after the object was made; dropping it keeps music_ either started or
        // null, which the enter sound callback relies on.
        music_.reset();
    }
    // A moved-from optional still counts as filled, so it is emptied by hand.
    setup_.Music.reset();
}

// The returned functions hold the stage's address and must not be called once the stage is gone.
// The picture source is looked up at each call, but whether there is an overlay pass at all is
// settled here, once.
TMonitorContent TStage::Content(std::int32_t slot) {
    TMonitorContent content;
    content.Source = [this, slot] { return slideshow_ ? slideshow_->Source(slot) : nullptr; };
    if (overlays_ && overlays_->Table().AnyOverlay(slot))
        content.DrawOverlays = [this, slot](TOverlayCanvas& canvas) {
            if (overlays_) overlays_->DrawMonitor(canvas, slot);
        };
    return content;
}

QColor TStage::Background() const {
    const TColor32 c = Color32FromWinColor(setup_.Config->BackgroundColor);
    // QColor built from a QRgb ignores the alpha byte, so the background is opaque.
    return QColor(QRgb(c.Argb));
}

std::vector<TStageArea> SideBySide(std::int32_t width, std::int32_t height, std::int32_t monitors) {
    std::vector<TStageArea> areas;
    // The lower bound of 1 avoids a division by zero; with no monitors the loop does not run and
    // the list stays empty.
    const std::int32_t share = width / std::max(monitors, 1);
    for (std::int32_t m = 0; m < monitors; ++m) {
        const std::int32_t left = m * share;
        // The last area takes the rounding remainder: a width of 1000 for 3 monitors gives a share
        // of 333 and the spans 0 to 333, 333 to 666 and 666 to 1000.
        const std::int32_t right = m + 1 == monitors ? width : left + share;
        areas.push_back({TRect{left, 0, right, height}, m});
    }
    return areas;
}

}  // namespace lumivale
