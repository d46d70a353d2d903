/*
 * Joins the parts that put overlays on a saver's slides: static_ draws into the slide picture
 * itself, while table_ draws the live overlays of each monitor over it on request. The constructor
 * connects the table to its data provider and, given a clock, to an animator. These links are
 * plain pointers and references back into this object, so the destructor undoes them in order.
 */
#include "overlays/SaverOverlays.h"

#include "overlays/LocalClock.h"
#include "overlays/MovingThings.h"
#include "package/ByteSource.h"
#include "platform/Clock.h"

namespace lumivale {

TSaverOverlays::TSaverOverlays(const TSaverOverlaySetup& setup)
    : static_(TStaticOverlaySetup{.Logo = setup.Logo,
                                  .Trailer = setup.Package ? &setup.Package->Trailer : nullptr,
                                  .HideLabels = setup.HideLabels,
                                  .RssItems = setup.RssItems}) {
    // The opener holds its own copy of the path, so it can open the package file after setup is
    // gone.
    const std::filesystem::path file = setup.PackageFile;
    provider_ = std::make_unique<TSaverDataProvider>(
        setup.Package ? setup.Package->Named : TNamedDataDirectory{},
        [file]() -> std::unique_ptr<ByteSource> { return std::make_unique<FileByteSource>(file); });
    TLocalClock now = setup.Now ? setup.Now : SystemLocalClock();
    TOverlayDataProvider* provider = provider_.get();
    // Captured by reference in the factory below, so a generator passed in setup has to live as
    // long as the table can make moving things.
    TRandom& random = setup.Random ? *setup.Random : GlobalRandom();
    table_.Build({.Provider = provider_.get(),
                  .MonitorCount = setup.MonitorCount,
                  .HideClock = setup.HideClock,
                  .HideCalendar = setup.HideCalendar,
                  .Random = setup.Random,
                  .Now = now,
                  .Locale = QLocale::system(),
                  // Each monitor gets its own objects, with their own particles.
                  .MakeMovingThing = [provider, &random](int classIndex, int /*slot*/) {
                      return MakeMovingThing(classIndex, provider, random);
                  }});
    table_.StopRequested = setup.StopRequested;
    // The handler holds this, so the object must stay at its address while the handler is set.
    provider_->SetResetHandler([this](bool flag) { table_.ResetOverlays(flag); });
    if (setup.Clock) animator_ = std::make_unique<TOverlayAnimator>(table_, *setup.Clock, now);
}

TSaverOverlays::~TSaverOverlays() {
    // The animator was given table_, so it goes while the table is still whole. Clearing the
    // handler next keeps the provider from calling into a table that is being destroyed.
    animator_.reset();
    provider_->SetResetHandler({});
}

void TSaverOverlays::BuildStaticOverlays(TBitmap32& slide, const TImgData* item) {
    static_.BuildStaticOverlays(slide, item);
}

void TSaverOverlays::DrawMonitor(QPainter& painter, QSize size, int monitor) {
    // Leaves the painter untouched when the monitor has nothing to show.
    if (!table_.AnyOverlay(monitor)) return;
    TPainterCanvas canvas(painter, size);
    table_.DrawMonitorOverlays(canvas, monitor, NowMs());
}

void TSaverOverlays::DrawMonitor(TOverlayCanvas& canvas, int monitor) {
    if (!table_.AnyOverlay(monitor)) return;
    table_.DrawMonitorOverlays(canvas, monitor, NowMs());
}

}  // namespace lumivale
