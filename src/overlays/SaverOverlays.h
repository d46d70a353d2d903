#pragma once
// Everything of the overlays that a full-screen saver window holds: the data provider over the
// package's named data, the table of animated overlays with its place on the frame clock, and
// the static overlays drawn into each new slide.
#include <QPainter>
#include <QSize>
#include <atomic>
#include <filesystem>
#include <memory>

#include "overlays/OverlayAnimator.h"
#include "overlays/OverlayTable.h"
#include "overlays/StaticOverlays.h"
#include "package/DataProvider.h"
#include "package/PackageReader.h"

namespace lumivale {

struct TSaverOverlaySetup {
    const TPackage* Package = nullptr;
    std::filesystem::path PackageFile;  // where named data are read
    std::int32_t MonitorCount = 1;
    bool HideClock = false;
    bool HideCalendar = false;
    bool HideLabels = false;
    const TBitmap32* Logo = nullptr;
    std::function<TRssItemSource*()> RssItems;
    TFrameClock* Clock = nullptr;
    const std::atomic<bool>* StopRequested = nullptr;
    TRandom* Random = nullptr;
    TLocalClock Now;  // empty: the system's local time
};

class TSaverOverlays {
  public:
    explicit TSaverOverlays(const TSaverOverlaySetup& setup);
    ~TSaverOverlays();

    // A new slide: its logo, label and band (the item may be nullptr).
    void BuildStaticOverlays(TBitmap32& slide, const TImgData* item);
    // The same logo, label and band over a frame of a moving slide.
    void DrawStaticOverlays(TBitmap32& frame) const { static_.DrawStaticOverlays(frame); }
    void DrawStaticOverlays(TBitmap32& frame, const TRect& clip) const {
        static_.DrawStaticOverlays(frame, clip);
    }
    // The slide changes: randomly placed overlays move.
    void ResetOverlays() { provider_->ResetOverlays(false); }
    // The animated overlays of one monitor over its frame, just painted by `painter`.
    void DrawMonitor(QPainter& painter, QSize size, int monitor);
    // The same pass onto any canvas (a recording one keeps it for the window's repaint).
    void DrawMonitor(TOverlayCanvas& canvas, int monitor);

    TOverlayTable& Table() { return table_; }
    TOverlayDataProvider& Provider() { return *provider_; }

  private:
    std::unique_ptr<TSaverDataProvider> provider_;
    TOverlayTable table_;
    TStaticOverlays static_;
    std::unique_ptr<TOverlayAnimator> animator_;
};

}  // namespace lumivale
