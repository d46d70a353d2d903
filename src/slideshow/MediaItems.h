#pragma once
// Video and Flash items on the main monitor. A video plays through the media library, which
// renders each new frame into our memory; the frame clock then composes it over the item's
// slide with the static overlays and shows it. The slide timer stays off while a video plays;
// its end (or a failure to play it) brings the next item. A Flash movie plays in a panel of its
// player over the item's slide: on X11 a process of its own (FlashProcess.h), started while the
// slide before the item shows and ended with the item; elsewhere the player's shared object,
// opened only then (FlashPlayer.h). The slide timer ends it, or its own end: its root timeline
// stops, or it cannot be played; its script command "quit" ends the saver. Without the player,
// or without a window to show them on (a display hack), Flash items are passed over.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "flash/FlashPlayer.h"
#include "flash/FlashProcess.h"
#include "package/Records.h"
#include "render/Bitmap32.h"
#include "render/FrameClock.h"
#include "slideshow/RandomSource.h"
#include "sound/MpvPlayer.h"

namespace lumivale {

struct TMediaSetup {
    TFrameClock* Clock = nullptr;
    std::int32_t Slot = 0;  // the main window's
    bool MuteVideo = false;
    bool Mute = false;  // the "Mute" setting: Flash movies play without sound
    TRandomInt Random;
    // Builds the item's static overlays and draws them onto the slide.
    std::function<void(TBitmap32& slide, std::int32_t item)> BuildStaticOverlays;
    // Draws the overlays built last onto a frame.
    std::function<void(TBitmap32& frame)> DrawStaticOverlays;
    // The video's last frame stays on the monitor (the next transition starts from it).
    std::function<void(TBitmap32&& lastFrame)> KeepLastFrame;
    // The next item should come at once (slide timer 1 ms).
    std::function<void()> NextItem;
    // Where each video's frame statistics are appended as a JSON line; empty for nowhere.
    std::filesystem::path StatsFile;
    // The main monitor's window, which the Flash player's panel is a child of.
    QWidget* MediaParent = nullptr;
    // The first frame of the Flash item is on screen (a trace point).
    std::function<void(std::int32_t item)> FlashShown;
    // A movie's script command "quit": the saver finishes (called once the player's event is
    // over, so the player may go meanwhile).
    std::function<void()> FlashQuit;
};

// Whether the show may open with a Flash item (always item 0 when the first item is fixed or the
// order sequential, any item otherwise): its player then starts with the show, not with the item.
bool ShowMayOpenWithFlash(const std::vector<TImgData>& items, std::int32_t displayOrder,
                          bool startWithFirstItem);

// A file descriptor closed with its owner.
class TOpenFile {
  public:
    TOpenFile() = default;
    explicit TOpenFile(const std::filesystem::path& file);
    ~TOpenFile();
    TOpenFile(TOpenFile&& other) noexcept;
    TOpenFile& operator=(TOpenFile&& other) noexcept;
    bool IsOpen() const { return fd_ >= 0; }
    // A name that opens this same file, even once its own name is gone.
    std::filesystem::path ProcPath() const;

  private:
    int fd_ = -1;
};

class TMediaItems final : public QObject, private TAnimation {
    Q_OBJECT
  public:
    // How soon the item after a passed-over Flash item comes.
    static constexpr std::int32_t kPassOverMs = 50;
    // How long a video may take from opening to its picture's size before it counts as one
    // without a picture.
    static constexpr std::uint32_t kPictureSizeWaitMs = 5000;

    explicit TMediaItems(TMediaSetup setup);
    ~TMediaItems() override;

    // A video item: `preparedFile` (the preloader's copy) is renamed to `videoFile`, which the
    // player keeps open until it is done. `slide` is the prepared canvas of the main monitor
    // (its background); `sizeMode` the item's mode in force. False when it cannot start (the
    // item is then passed over).
    bool LoadVideo(std::int32_t index, std::int32_t sizeMode, bool loopSingleVideo,
                   const std::filesystem::path& preparedFile,
                   const std::filesystem::path& videoFile, TBitmap32 slide);
    // A Flash item: its player shows the movie in a panel placed for `sizeMode` over `slide`
    // (the prepared canvas of the main monitor). False when it cannot start (the item is then
    // passed over).
    bool LoadFlash(std::int32_t index, std::span<const std::uint8_t> movie, const TImgData& item,
                   std::int32_t sizeMode, bool takesNoInput, TBitmap32 slide);
    // The next item is (or the first may be) a Flash item: its player gets ready meanwhile (on
    // X11).
    void PrepareFlash();
    // Whether the last media item asked to be passed over.
    bool PassingOver() const { return passOver_; }
    void ClearPassOver() { passOver_ = false; }
    // The Flash movie on screen stops and its player goes (the slide under it stays).
    void CloseAndStopFlash();
    bool FlashShown() const { return flashShown_; }
    static constexpr int kFlashTimerMs = 100;

    bool VideoPlaying() const { return videoPlaying_; }
    // The main monitor's frame while a video is shown, else nullptr.
    const TBitmap32* Frame(std::int32_t slot) const;
    // Stops a playing video: its last frame stays (KeepLastFrame), its file goes.
    void StopVideo();
    // The saver finishes: every player stops, the video's file goes.
    void StopAll();

    TMpvPlayer* Player() { return player_.get(); }
    std::uint64_t FramesShown() const { return framesShown_; }
    TRect Panel() const { return panel_; }

  private:
    bool Tick(TFrameClock& clock, std::uint32_t now) override;
    void VideoSize(int width, int height);
    void VideoEnded();
    void PassOverWithoutPicture();
    // Every 100 ms while a movie is shown: a movie that no longer plays brings the next item.
    void FlashTimerTimer();
    void FlashEnded();
    // Whether Flash items play in a process of their own (X11), and the program that plays them.
    bool FlashInProcess() const;
    std::filesystem::path FlashProgram() const;
    // The player of the movie: the process made ahead, a new one, or the shared object's.
    std::unique_ptr<TFlashPlayer> MakeFlashPlayer(TFlashRequest&& request, std::string& error);
    // Says once why Flash items are passed over.
    void NoFlashPlayer(const std::string& why);
    void Compose();
    void WriteStats();

    struct TFreeAligned {
        void operator()(std::uint32_t* p) const;
    };

    TMediaSetup setup_;
    std::unique_ptr<TMpvPlayer> player_;
    TOpenFile videoOpen_;
    std::filesystem::path videoTempFile_;
    bool videoPlaying_ = false;
    bool passOver_ = false;
    std::int32_t sizeMode_ = 0;
    TBitmap32 base_;   // the slide under the video, without overlays
    TBitmap32 frame_;  // what the monitor shows
    TRect panel_;      // where the video goes on the frame
    TRect target_;     // the part of the frame the video is rendered into
    std::unique_ptr<std::uint32_t[], TFreeAligned> pixels_;
    std::size_t stride_ = 0;  // bytes a row of pixels_
    bool hasFrame_ = false;
    std::uint64_t framesShown_ = 0;
    std::uint64_t framesAtStart_ = 0;
    std::uint32_t startMs_ = 0;
    std::int64_t dropped_ = 0;  // the player's count, read while the file plays
    double fps_ = 0;
    // The Flash item on screen: its player, the slide under its panel, its timer.
    std::unique_ptr<TFlashPlayer> flashPlayer_;
    std::unique_ptr<TFlashProcess> flashNext_;  // made ahead for the next item
    TBitmap32 flashSlide_;
    bool flashShown_ = false;
    bool toldNoPlayer_ = false;  // every later Flash item is passed over for the same reason
    QTimer flashTimer_;
};

}  // namespace lumivale
