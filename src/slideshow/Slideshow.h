#pragma once
// The running slideshow of the full-screen saver: the slide timer, the preloader, loading each
// prepared slide onto its monitor and the transition to it, whose frames the frame clock
// advances. Lives on the GUI thread; the saver window gives it what it needs and paints each
// monitor from its display buffer.
#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "platform/Random.h"
#include "render/FrameClock.h"
#include "settings/SaverConfig.h"
#include "slideshow/Backgrounds.h"
#include "slideshow/MediaItems.h"
#include "slideshow/MovingSlideFrame.h"
#include "slideshow/PanZoom.h"
#include "slideshow/Preloader.h"
#include "slideshow/Scheduler.h"
#include "slideshow/ShowPhase.h"
#include "slideshow/TransitionStats.h"
#include "transitions/TransitionEngine.h"
#include "transitions/TransitionFrame.h"

namespace lumivale {

struct TSlideshowSetup {
    const TPackage* Package = nullptr;
    std::filesystem::path PackageFile;  // where payloads are read
    // The configuration in force; the background colours drawn at random are stored back.
    TSaverConfig* Config = nullptr;
    std::int32_t MonitorCount = 1;  // monitor slots used
    std::int32_t MainMonitor = 0;
    std::array<TRect, MaxMonitors> SlotRects{};            // screen rectangle of each slot's window
    std::array<std::int32_t, MaxMonitors> SlotMonitors{};  // monitor number each slot shows
    std::array<TPoint, MaxMonitors> MonitorSizes{};
    bool PresentationMode = false;
    std::atomic<bool>* StopRequested = nullptr;
    TRandom* Random = nullptr;
    // The preloader's draws (placements, background colours); nullptr: Random. A renderer
    // gives it its own, so that the worker's draws never interleave with the GUI thread's.
    TRandom* PreparationRandom = nullptr;
    TDesktopGrabber Grab;
    TFrameClock* Clock = nullptr;  // the saver's frame clock: the slot's window shows changes
    std::function<void()> FinishScreenSaver;  // the saver is finishing
    std::function<void(std::int32_t item, std::int32_t slot)> SlideLoaded;  // a trace point
    // Where each finished transition's frame statistics are appended; empty for nowhere.
    std::filesystem::path StatsFile;
    // Randomly placed overlays move: before each slide change and when the timer restarts.
    std::function<void()> ResetOverlays;
    // The static overlays (logo, the item's label, the news band) drawn onto a new slide.
    std::function<void(TBitmap32& slide, std::int32_t item)> BuildStaticOverlays;
    // The same overlays, already built, drawn again onto each frame of a moving slide, or onto
    // the part `clip` of a frame composed in parts (only its pixels written).
    std::function<void(TBitmap32& frame)> DrawStaticOverlays;
    std::function<void(TBitmap32& frame, const TRect& clip)> DrawStaticOverlaysWithin;
    // The item's enter sound starts (items with one, when sounds are not muted).
    std::function<void(std::int32_t enterSoundIndex)> LoadEnterSound;
    // The main monitor's window (the Flash player's panel goes on it; nullptr: Flash items are
    // passed over), a trace point for the first frame of a Flash item on screen, and a movie's
    // script command "quit", which ends the saver.
    QWidget* MediaParent = nullptr;
    std::function<void(std::int32_t item)> FlashShown;
    std::function<void()> FlashQuit;
};

// A moving slide's frame as the windows compose it: its number, counted across slides (it jumps
// where a new slide starts moving), and the part of it changed from the frame numbered one less.
struct TMovingFrame {
    std::uint64_t Number = 0;
    TRect Damage;
};

class TSlideshow final : public QObject, private TAnimation {
    Q_OBJECT
  public:
    explicit TSlideshow(TSlideshowSetup setup);
    // Stops the timer, ends a running transition and the preloader (joined) before the
    // bitmaps go.
    ~TSlideshow() override;

    // Start-up: the first item, the preloader, the first slide, the timer.
    void Start();
    void TimerTimer();
    void RestartTimer();
    // The completion of every slide change's transition: its statistics, then RestartTimer.
    void TransitionEnded();

    // What the slot's window shows under the animated overlays: the running transition's frame
    // on the slot whose slide changes, else the slot's slide; nullptr before its first slide.
    const TBitmap32* DisplayBuffer(std::int32_t slot) const;
    TTransitionEngine& Engine() { return *engine_; }
    TImageLoaderThread& Preloader() { return *preloader_; }
    TSlideScheduler& Scheduler() { return scheduler_; }
    QTimer& SlideTimer() { return timer_; }
    std::int32_t SlideSlot() const { return slideSlot_; }
    std::int32_t ShownItem() const { return shownItem_; }

    TShowPhase Phase() const { return phase_; }

    // The password check holds the slides still: the slide timer starts again on resuming,
    // when it ran or a transition ended meanwhile.
    void SuspendTimer();
    void ResumeTimer();

    // Changes the package's item list (media updates append items) while no preparation reads
    // it: at once when the preloader is idle, else as soon as its result arrives. A show that
    // stood still for want of a second item starts moving.
    void ChangeItems(std::function<void()> change);

    void StopGif();
    // Video and Flash items on the main monitor.
    TMediaItems& Media() { return *media_; }
    bool SlideMoving() const { return motionSlot_ >= 0; }
    const TPanZoomMotion& Motion() const { return movingFrame_.Motion(); }
    // The windows compose the moving slide themselves (ComposeMovingSlide): its frames are not
    // drawn into a bitmap at each tick, but for the last one, which the next transition starts
    // from, and when a window asks for one it cannot compose.
    void SetMovingSlideComposedByCaller(bool composed) {
        movingFrame_.SetComposedByCaller(composed);
    }
    // What the slot's window shows under the animated overlays, as a frame source: the video
    // frame, the moving slide, the running transition or the standing slide; nullptr before
    // the slot's first slide. Valid until the slideshow next changes.
    TFrameSource* Source(std::int32_t slot);
    // The frames are composed where they are shown (every monitor's, through Source): the
    // transition's and the moving slide's are then not drawn whole at each frame.
    void SetComposedByCaller(bool composed);
    // Composes the part `rect` of the slot's moving slide and its static overlays straight into
    // dest, a bitmap of the slide's size. False when the slot shows no moving slide that way or
    // dest has another size: then DisplayBuffer(slot) holds the current frame.
    bool ComposeMovingSlide(std::int32_t slot, TBitmap32& dest, const TRect& rect);
    // The frame ComposeMovingSlide composes on the slot now; nullopt without one.
    std::optional<TMovingFrame> MovingFrame(std::int32_t slot) const;

    // Presentation toolbar actions.
    void Play();
    void Pause();
    void Next();
    void Back();
    bool Playing() const { return playing_; }

  private:
    bool Tick(TFrameClock& clock, std::uint32_t now) override;
    // Aborts a running transition and shows its final frame at once.
    void EndTransitionNow();
    // The moving slide: AnimateGif sets up the motion (and GIF playback) of the slide just
    // shown on the slot changed last; StopGif draws its last frame, which stays as the slot's
    // slide for the next transition to start from.
    void AnimateGif();
    bool MovingFrameShown(std::int32_t slot) const;
    void WriteGifStats(TGifStats stats);
    void LoadImage(std::int32_t index, bool desktopStart);
    void LoadMediaItem(std::int32_t index, ItemKind kind, TPreparedSlide& prepared);
    // Paints the slot's shown slide over its background (the package's CopyFrameToBackground).
    void CopyFrameToBackground(std::int32_t slot);
    void StartSlideTimer(std::int32_t interval);
    void ChooseNext();
    // Asks the preloader for the item chosen next, once no transition draws.
    void RequestNextSlide();
    // The preloader's result has arrived on this thread.
    void SlidePrepared(TPreparedSlide slide);
    TSlideRequest RequestFor(std::int32_t item, std::int32_t previousSlot) const;
    void ApplyItemChanges();
    std::int32_t ItemCount() const;
    std::int32_t MediaInterval(std::int32_t interval, const TImgData* shown) const;

    TSlideshowSetup setup_;
    std::shared_ptr<FileByteSource> source_;
    TMonitorBackgrounds backgrounds_;
    std::unique_ptr<TGraphic> backgroundPicture_;
    TSlideScheduler scheduler_;
    std::string effectSelection_;
    QTimer timer_;
    std::int32_t interval_ = 10000;
    TShowPhase phase_ = TShowPhase::Standing;
    bool preloadDue_ = false;  // the next slide is asked for when the transition ends
    std::vector<std::function<void()>> itemChanges_;  // waiting for the preloader's result
    // Held by the password check: the interval the timer starts with on resuming, if any.
    bool suspended_ = false;
    std::optional<std::int32_t> resumeInterval_;
    bool playing_ = true;  // the presentation toolbar's play and pause
    std::int32_t slideSlot_ = -1;
    std::int32_t shownItem_ = -1;
    std::array<TBitmap32, MaxMonitors> cleanFrames_;
    std::int32_t transitionSlot_ = -1;
    // The slide prepared last, as handed over (its item stays when the slide has been shown).
    TPreparedSlide next_;
    // The shown slide's background and its picture as placed (for pan-and-zoom).
    std::shared_ptr<const TBitmap32> background_;
    TBitmap32 imageFrame_;
    TRect imageRect_;
    // The animated GIF of the slide on screen, its first frame read, until it starts moving.
    std::unique_ptr<TGifDecoder> gifDecoder_;
    TGifFrameLayout gifLayout_;
    std::int32_t gifFirstDelayMs_ = 100;
    // The moving slide as its frames are shown, and the slot it moves on.
    TMovingSlideFrame movingFrame_;
    std::int32_t motionSlot_ = -1;
    // Frame statistics of the running transition (with a statistics file only).
    TTransitionStats stats_;
    bool statsTickPending_ = false;
    std::uint64_t statsFramesAtStart_ = 0;
    std::uint32_t statsStartMs_ = 0;
    std::unique_ptr<TTransitionEngine> engine_;
    // The frame sources the slots show.
    std::array<TStillFrame, MaxMonitors> stills_;
    TTransitionFrame transitionFrame_{*engine_};
    std::unique_ptr<TImageLoaderThread> preloader_;
    std::unique_ptr<TMediaItems> media_;  // last: its player stops first
};

}  // namespace lumivale
