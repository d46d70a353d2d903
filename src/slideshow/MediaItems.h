#pragma once
// Video and Flash items on the main monitor. A video plays through the media library, which
// renders each new frame into our memory; the frame clock then composes it over the item's
// slide with the static overlays and shows it. The slide timer stays off while a video plays;
// its end (or a failure to play it) brings the next item. No Flash player exists here: a Flash
// item's header is read, and the item is passed over.
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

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
};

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
    // A Flash item: the header is read; there is no player, so it always passes over.
    void LoadFlash(std::span<const std::uint8_t> movie);
    // Whether the last media item asked to be passed over.
    bool PassingOver() const { return passOver_; }
    void ClearPassOver() { passOver_ = false; }
    void CloseAndStopFlash() { passOver_ = false; }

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
};

}  // namespace lumivale
