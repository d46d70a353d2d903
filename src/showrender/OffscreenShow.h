#pragma once
// A saver's show without a window: the same slideshow, transitions and overlays as the running
// saver, on a virtual clock that moves only when asked, composed frame by frame into one
// bitmap. The monitors stand side by side in it, each an equal share of its width. The video
// renderer and the application tests draw their frames with it; no user settings are read.
#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "package/PackageReader.h"
#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "render/ParallelBands.h"
#include "settings/SaverConfig.h"
#include "showrender/VirtualClock.h"
#include "stage/MonitorCompositor.h"
#include "stage/Stage.h"

namespace lumivale {

struct TOffscreenShowSetup {
    std::filesystem::path PackageFile;  // a saver, or a file holding only a package
    std::int32_t Width = 1920;          // of the whole frame
    std::int32_t Height = 1080;
    std::int32_t Monitors = 1;  // 1 .. MaxMonitors, side by side
    std::uint64_t Seed = 0;     // the random generator's, and the virtual clock's origin
    QDateTime StartTime;        // the wall clock at elapsed time 0; invalid: now
    // An item's enter sound starts (the index of the package's enter sounds).
    std::function<void(std::int32_t enterSoundIndex)> LoadEnterSound;
    // Where each monitor's frame goes when it is to be shown (`frameChanged`: the frame itself
    // changed, else only its overlays); empty: into FrameAt's bitmap. Given, FrameAt's bitmap
    // keeps the background and whoever shows the frames composes them from Stage().Content.
    std::function<void(int slot, bool frameChanged)> Present;
};

class TOffscreenShow {
  public:
    // Reads the package; throws with a readable message when it cannot be read.
    explicit TOffscreenShow(TOffscreenShowSetup setup);
    ~TOffscreenShow();
    TOffscreenShow(const TOffscreenShow&) = delete;
    TOffscreenShow& operator=(const TOffscreenShow&) = delete;

    // Moves the show on to `elapsedMs` after its start (never backwards) and composes the frame
    // on screen then: slide timers due before it fire at their own instants first, then the
    // frame clock ticks once. The bitmap stays valid until the next call.
    const TBitmap32& FrameAt(std::int64_t elapsedMs);
    // Slides loaded so far on any monitor (the first one counts).
    std::int64_t SlidesShown() const { return slidesShown_; }
    // The slide timer's next firing, in elapsed ms, when one is set.
    std::optional<std::int64_t> NextSlideChange() const { return timerDue_; }

    const TPackage& Package() const { return package_; }
    const TSaverConfig& Config() const { return config_; }
    TSlideshow& Slideshow() { return stage_->Slideshow(); }
    TStage& Stage() { return *stage_; }

  private:
    // A slide timer the slideshow started becomes a deadline on the virtual clock. The
    // renderer never runs the event loop, so the timer itself never fires.
    void TakeOverSlideTimer();
    // The slide asked for is prepared on the preloader's thread: wait (in real time) until it
    // is, so that the slide change happens at its virtual instant whatever the machine's speed.
    void WaitForPreloader();
    // Fires the slide timers due until `elapsedMs`, then ticks the frame clock there.
    void Advance(std::int64_t elapsedMs);
    // Composes what changed of a monitor's frame into its part of the whole frame.
    void Present(int slot, bool frameChanged);

    TOffscreenShowSetup setup_;
    TVirtualClock clock_;  // first: outlives everything that reads it
    QDateTime startTime_;
    TPackage package_;
    TSaverConfig config_;
    TBitmap32 logo_;
    TRandom random_;
    TRandom preparationRandom_;
    std::atomic<bool> stopRequested_{false};
    bool started_ = false;
    std::optional<std::int64_t> timerDue_;
    std::int64_t slidesShown_ = 0;
    TBitmap32 frame_;
    // Each monitor's frame as its compositor keeps it, copied into frame_ where it changed.
    TBandWorkers bands_{0};
    std::vector<QImage> monitorImages_;
    std::vector<std::unique_ptr<TMonitorCompositor>> compositors_;
    std::unique_ptr<TStage> stage_;
};

}  // namespace lumivale
