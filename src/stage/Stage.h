#pragma once
// The show, assembled once for a list of monitor areas from the package and the configuration in
// force: the frame clock, the slideshow with its transitions, the overlays and the music. It
// knows no window. Whoever shows it (the saver's windows, a display hack's window, the video
// renderer) owns one, says where each monitor's frame goes, and composes each frame with a
// monitor compositor from the monitor's content.
#include <QDateTime>
#include <QWidget>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "overlays/SaverOverlays.h"
#include "package/PackageReader.h"
#include "platform/Random.h"
#include "render/FrameClock.h"
#include "settings/SaverConfig.h"
#include "slideshow/Slideshow.h"
#include "sound/SaverMusic.h"
#include "stage/MonitorCompositor.h"

namespace lumivale {

// One monitor the show covers: its rectangle on the screen (its size is the frame's) and the
// number of the system's monitor it is.
struct TStageArea {
    TRect Rect;
    std::int32_t Monitor = 0;
};

struct TStageSetup {
    const TPackage* Package = nullptr;
    std::filesystem::path PackageFile;  // where payloads and named data are read
    // The configuration in force; the background colours drawn at random are stored back.
    TSaverConfig* Config = nullptr;
    // The monitors the show covers, one slot each, the main one first (at most MaxMonitors).
    std::vector<TStageArea> Areas;
    std::int32_t MainMonitor = 0;
    // The sizes of all the system's monitors, by number (for pictures placed on another one).
    std::array<TPoint, MaxMonitors> MonitorSizes{};
    bool PresentationMode = false;
    std::atomic<bool>* StopRequested = nullptr;
    TRandom* Random = nullptr;
    // The preloader's own generator (a renderer's), or nullptr for Random.
    TRandom* PreparationRandom = nullptr;
    TDesktopGrabber Grab;
    const TBitmap32* Logo = nullptr;  // the package's logo; outlives the stage
    std::function<TRssItemSource*()> RssItems;
    TLocalClock Now;         // the overlays' wall clock; empty: the system's local time
    double RefreshRate = 0;  // of the display; 0: 60 Hz
    // Where the frames go: the slot's frame is to be shown now; `frameChanged` when the frame
    // itself changed, else only its animated overlays.
    std::function<void(int slot, bool frameChanged)> Show;
    // The music of the saver, started first; none without it (then enter sounds go to
    // LoadEnterSound).
    std::optional<TSaverMusicSetup> Music;
    std::function<void(std::int32_t enterSoundIndex)> LoadEnterSound;
    // Hooks and trace points of the slideshow.
    std::function<void()> FinishScreenSaver;
    std::function<void(std::int32_t item, std::int32_t slot)> SlideLoaded;
    std::filesystem::path StatsFile;
    QWidget* MediaParent = nullptr;
    std::function<void(std::int32_t item)> FlashShown;
    // A movie's script command "quit".
    std::function<void()> FlashQuit;
};

class TStage {
  public:
    // Throws what the slideshow's set-up throws; a failing music is reported and left out.
    explicit TStage(TStageSetup setup);
    // The music first, then the slideshow, the overlays it draws and the clock it ticks on.
    ~TStage();
    TStage(const TStage&) = delete;
    TStage& operator=(const TStage&) = delete;

    std::int32_t Monitors() const { return static_cast<std::int32_t>(setup_.Areas.size()); }
    const TStageArea& Area(std::int32_t slot) const { return setup_.Areas.at(std::size_t(slot)); }
    // What the slot's monitor shows, for its compositor.
    TMonitorContent Content(std::int32_t slot);
    // The slot's background colour (until the first slide).
    QColor Background() const;

    TFrameClock& Clock() { return *clock_; }
    TSaverOverlays& Overlays() { return *overlays_; }
    TSlideshow& Slideshow() { return *slideshow_; }
    TSaverMusic* Music() { return music_.get(); }

  private:
    void StartMusic();

    TStageSetup setup_;
    std::unique_ptr<TSaverMusic> music_;
    std::unique_ptr<TFrameClock> clock_;
    std::unique_ptr<TSaverOverlays> overlays_;
    std::unique_ptr<TSlideshow> slideshow_;
};

// The slide areas of a frame shared by `monitors` monitors side by side, each an equal share of
// its width (the last one takes what is left).
std::vector<TStageArea> SideBySide(std::int32_t width, std::int32_t height, std::int32_t monitors);

}  // namespace lumivale
