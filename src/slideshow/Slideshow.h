#pragma once
// The running slideshow of the full-screen saver: the slide timer, the preloader, loading each
// prepared slide onto its monitor and the transition to it. Lives on the GUI thread; the saver
// window gives it what it needs and paints each monitor from its display buffer.
#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "platform/Random.h"
#include "slideshow/Backgrounds.h"
#include "slideshow/Preloader.h"
#include "slideshow/Scheduler.h"
#include "slideshow/WaitingAnimation.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {

struct TSlideshowSetup {
    const TPackage* Package = nullptr;  // with the settings in force in its trailer
    std::filesystem::path PackageFile;  // where payloads are read
    std::string EffectSelection;        // the global "Effect" in force
    std::int32_t MonitorCount = 1;      // monitor slots used
    std::int32_t MainMonitor = 0;
    std::array<TRect, MaxMonitors> SlotRects{};  // screen rectangle of each slot's window
    std::array<TPoint, MaxMonitors> MonitorSizes{};
    bool PresentationMode = false;
    std::atomic<bool>* StopRequested = nullptr;
    TRandom* Random = nullptr;
    TDesktopGrabber Grab;
    std::function<void(std::int32_t slot)> Repaint;  // the slot's window shows its buffer again
    std::function<void()> FinishScreenSaver;         // the saver is finishing
    std::function<void(std::int32_t item, std::int32_t slot)> SlideLoaded;  // a trace point
    // Draws the overlays over a frame (the waiting animation and transitions); may be empty.
    TFrameHook TransitionFrameHook;
    // The static overlays (logo, the item's label, the news band) drawn onto a new slide.
    std::function<void(TBitmap32& slide, std::int32_t item)> BuildStaticOverlays;
    // The item's enter sound starts (items with one, when sounds are not muted).
    std::function<void(std::int32_t enterSoundIndex)> LoadEnterSound;
};

class TSlideshow final : public QObject {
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

    // What the slot's window shows; nullptr before its first slide.
    const TBitmap32* DisplayBuffer(std::int32_t slot) const;
    TTransitionEngine& Engine() { return *engine_; }
    TSlideScheduler& Scheduler() { return scheduler_; }
    QTimer& SlideTimer() { return timer_; }
    std::int32_t SlideSlot() const { return slideSlot_; }
    // The shown slide's background and its picture as placed (for pan-and-zoom), taken over
    // from the preloader, which gets the previous pair back for its next job.
    const TBitmap32& BackgroundBitmap() const { return *backgroundBitmap_; }
    const TBitmap32& ImageFrameBitmap() const { return *imageFrameBitmap_; }
    TRect ImageRect() const { return imageRect_; }
    const TGifFrameSet& GifFrames() const { return gifFrames_; }
    std::int32_t ShownItem() const { return shownItem_; }

    // StopWaitingAnimation: ends the animation over the frozen slide, if one runs.
    void StopWaitingAnimation();
    bool WaitingAnimationRunning() const { return waiting_->Running(); }

    // The password check holds the slides still.
    void SuspendTimer();
    void ResumeTimer();

    // Changes the package's item list (media updates append items) under the image-loading
    // lock, so that the preloader never reads a list being resized; a show that stood still for
    // want of a second item starts moving. Never waits: while the preloader holds the lock,
    // the change is tried again shortly.
    void ChangeItems(std::function<void()> change);

    // Presentation toolbar actions.
    void Play();
    void Pause();
    void Next();
    void Back();
    bool Playing() const { return playing_; }

  private:
    void LoadImage(std::int32_t index, bool desktopStart);
    void StartWaitingAnimation();
    void StartSlideTimer(std::int32_t interval);
    void ChooseNext();
    std::int32_t ItemCount() const;

    TSlideshowSetup setup_;
    std::unique_ptr<FileByteSource> source_;
    TMonitorBackgrounds backgrounds_;
    std::unique_ptr<TGraphic> backgroundPicture_;
    TSlideScheduler scheduler_;
    std::string effectSelection_;
    QTimer timer_;
    std::int32_t interval_ = 10000;
    bool timerBusy_ = false;
    bool timerWasActive_ = false;
    bool playing_ = true;
    std::int32_t slideSlot_ = -1;
    std::int32_t shownItem_ = -1;
    std::array<TBitmap32, MaxMonitors> displayBuffers_;
    std::array<TBitmap32, MaxMonitors> cleanFrames_;
    std::unique_ptr<TBitmap32> backgroundBitmap_ = std::make_unique<TBitmap32>();
    std::unique_ptr<TBitmap32> imageFrameBitmap_ = std::make_unique<TBitmap32>();
    TRect imageRect_;
    TGifFrameSet gifFrames_;
    std::int32_t gifFrameIndex_ = 0;
    std::uint32_t gifFrameClock_ = 0;
    std::array<std::shared_ptr<TFrameTarget>, MaxMonitors> targets_;
    // The preloader takes it before the image-loading lock; the waiting animation holds it.
    std::mutex waitingAnimationLock_;
    std::unique_ptr<TWaitingAnimation> waiting_;
    std::unique_ptr<TTransitionEngine> engine_;
    std::unique_ptr<TImageLoaderThread> preloader_;
};

}  // namespace lumivale
