/*
 * Plays a video or a Flash movie over a slide bitmap and asks for the next item through NextItem
 * when it ends. A video goes through LoadVideo, then VideoSize once the picture size is known,
 * then Tick, which puts each due picture into frame_ for the clock to fetch with Frame. A Flash
 * movie goes through LoadFlash and draws in its player's own panel, with flashSlide_ as the frame
 * beneath. StopVideo and CloseAndStopFlash hand the last bitmap to KeepLastFrame; StopAll does
 * not. An end reported after a stop is ignored, because videoPlaying_ or flashShown_ is false by
 * then.
 */
#include "slideshow/MediaItems.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

#include "base/AsciiCase.h"
#include "base/TempFolder.h"
#include "flash/SwfFrameWatch.h"
#include "flash/SwfHeader.h"
#include "platform/Clock.h"
#include "slideshow/ItemDuration.h"
#include "slideshow/MediaPanel.h"
#include "slideshow/Scheduler.h"

namespace lumivale {
namespace {

constexpr std::size_t kRowAlign = 64;  // what the renderer's fast paths want

// The pixels of the slide under a panel that lies inside it, row after row.
std::vector<std::uint8_t> PanelPixels(const TBitmap32& slide, const TRect& panel) {
    // The intersection equals the panel only when no edge lies outside the slide, which keeps the
    // row reads below in bounds. A panel 1921 pixels wide on a slide of 1920 gives an empty
    // result.
    if (panel.IsEmpty() || panel.Intersect(slide.BoundsRect()) != panel) return {};
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(panel.Width()) * std::size_t(panel.Height()) * 4);
    for (std::int32_t y = panel.Top; y < panel.Bottom; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(slide.Scanline(y) + panel.Left);
        // Rows are packed without padding, so a panel of 320 by 240 gives 320 * 240 * 4 = 307200
        // bytes.
        pixels.insert(pixels.end(), row, row + std::size_t(panel.Width()) * 4);
    }
    return pixels;
}

}  // namespace

bool ShowMayOpenWithFlash(const std::vector<TImgData>& items, std::int32_t displayOrder,
                          bool startWithFirstItem) {
    const auto flash = [](const TImgData& item) { return KindOfItem(item.Ext) == ItemKind::Flash; };
    // Has to come before front(), which is undefined on an empty vector.
    if (items.empty()) return false;
    if (startWithFirstItem || displayOrder == static_cast<std::int32_t>(TDisplayOrder::Sequential))
        return flash(items.front());
    return std::any_of(items.begin(), items.end(), flash);
}

// O_CLOEXEC keeps the descriptor out of programs this process starts. A failed open leaves a
// negative fd_, which IsOpen reports; nothing is thrown.
TOpenFile::TOpenFile(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}

TOpenFile::~TOpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

TOpenFile::TOpenFile(TOpenFile&& other) noexcept : fd_(other.fd_) {
    // The source gives up the descriptor, or its destructor would close the one now owned here.
    other.fd_ = -1;
}

TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then lose it. Assigning
    // an empty TOpenFile is how the media code closes a file early.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::filesystem::path TOpenFile::ProcPath() const {
    // Descriptor 12 gives "/proc/self/fd/12". The name works only inside this process and only
    // while this object holds the descriptor.
    return "/proc/self/fd/" + std::to_string(fd_);
}

void TMediaItems::TFreeAligned::operator()(std::uint32_t* p) const {
    // Memory from std::aligned_alloc must go back through std::free; the default delete[] would be
    // undefined.
    std::free(p);
}

TMediaItems::TMediaItems(TMediaSetup setup) : setup_(std::move(setup)) {
    if (setup_.Clock) setup_.Clock->Add(*this);
    flashTimer_.setInterval(kFlashTimerMs);
    connect(&flashTimer_, &QTimer::timeout, this, [this] { FlashTimerTimer(); });
}

TMediaItems::~TMediaItems() {
    // Leaving the clock comes first, so no Tick can arrive while the players are torn down.
    // StopAll then ends them while the members their callbacks use still exist.
    if (setup_.Clock) setup_.Clock->Remove(*this);
    StopAll();
}

bool TMediaItems::LoadFlash(std::int32_t index, std::span<const std::uint8_t> movie,
                            const TImgData& item, std::int32_t sizeMode, bool takesNoInput,
                            TBitmap32 slide) {
    StopVideo();
    CloseAndStopFlash();
    // Set after CloseAndStopFlash, which clears it, and taken back only once a player exists. Each
    // early return below therefore leaves the item marked as passed over.
    passOver_ = true;
    const std::optional<TPoint> size = ReadSwfFrameSize(movie);
    if (!size || size->X <= 0 || size->Y <= 0) {
        std::cerr << "A Flash item without a stage size is passed over" << std::endl;
        return false;
    }
    if (!setup_.MediaParent) {
        NoFlashPlayer("no window to show them on");
        return false;
    }
    if (slide.Empty()) return false;
    const TPoint monitor{slide.Width(), slide.Height()};
    const TRect panel =
        PlaceMediaPanel(sizeMode, TRect::FromSize(size->X, size->Y), monitor, setup_.Random);
    slide.ResetAlpha(255);
    if (setup_.BuildStaticOverlays) setup_.BuildStaticOverlays(slide, index);
    // The second reset makes the slide opaque again whatever the overlay callback did to its
    // alpha.
    slide.ResetAlpha(255);
    flashSlide_ = std::move(slide);
    // A window of another process cannot let the slide show through: it is given what lies
    // under its panel.
    const bool transparent = item.FlashTransparent != 0;
    std::vector<std::uint8_t> backdrop;
    // Cut from the slide after the overlays are drawn, so the parts of them under the panel show
    // through the movie too. It stays empty for an opaque movie or a player inside this process.
    if (transparent && FlashInProcess()) backdrop = PanelPixels(flashSlide_, panel);

    TFlashRequest request;
    request.Parent = setup_.MediaParent;
    request.Panel = panel;
    // A movie whose root timeline says its frames is known to have stopped when it falls silent.
    if (std::optional<TWatchedMovie> watched = WatchRootFrames(movie)) {
        request.Movie = std::move(watched->Movie);
        request.StillMs = StillMsFor(watched->FramesPerSecond);
    } else {
        // Without a watched copy the movie's own bytes are copied into the request, and StillMs
        // keeps its default.
        request.Movie.assign(movie.begin(), movie.end());
    }
    request.Transparent = transparent;
    request.Backdrop = std::move(backdrop);
    request.ExactFit = sizeMode == 1;
    request.Mute = setup_.Mute;
    request.Disabled = takesNoInput;
    // Called by the player on this thread; the player is gone before this object is.
    request.ScriptCommand = [this](const std::string& command, const std::string&) {
        // "quit" ends the saver; no other command is answered. The saver's end takes the player
        // with it: it begins once the player's event is over.
        if (LowerAscii(command) == "quit" && setup_.FlashQuit)
            QTimer::singleShot(0, this, [this] { setup_.FlashQuit(); });
    };
    // The event is posted, not sent, so it is handled after the player's callback returns, and Qt
    // deletes it. A parent that has no native window yet drops the key.
    request.Key = [this](int key, bool down) {
        // As if pressed on the main window: the saver's exit rules meet it.
        if (QWindow* window = setup_.MediaParent->windowHandle())
            QCoreApplication::postEvent(
                window,
                new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier));
    };
    request.FirstFrame = [this, index] {
        if (setup_.FlashShown) setup_.FlashShown(index);
    };
    request.Failed = [this, index](const std::string& reason) {
        std::cerr << "Flash item " << index << " is passed over: " << reason << std::endl;
        FlashEnded();
    };
    std::string error;
    flashPlayer_ = MakeFlashPlayer(std::move(request), error);
    // An empty error means NoFlashPlayer has already dealt with the reason. A filled one concerns
    // this movie alone and is written each time.
    if (!flashPlayer_) {
        if (error.empty()) {
            flashSlide_ = TBitmap32();
            return false;  // no player at all: said once
        }
        std::cerr << "Flash item " << index << " is passed over: " << error << std::endl;
        flashSlide_ = TBitmap32();
        return false;
    }
    passOver_ = false;
    // From here on Frame returns flashSlide_, and an end or failure of the movie can bring the
    // next item.
    flashShown_ = true;
    // A movie that only the saver's end (or its own) ends: no timer looks.
    if (TItemDuration{item.Duration}.MovieEndWatched()) flashTimer_.start();
    if (setup_.Clock) setup_.Clock->Invalidate(setup_.Slot);
    return true;
}

bool TMediaItems::FlashInProcess() const {
    // "xcb" is Qt's platform name for X11. A true result also promises a MediaParent, which the
    // callers use without a further check.
    return setup_.MediaParent && QGuiApplication::platformName() == QLatin1String("xcb");
}

std::filesystem::path TMediaItems::FlashProgram() const {
    return FlashPlayerFolder() / kFlashProcessFile;
}

void TMediaItems::PrepareFlash() {
    // A process that is still running is kept, so repeated calls start nothing new; one that has
    // exited is replaced.
    if (!FlashInProcess() || (flashNext_ && flashNext_->Running())) return;
    std::error_code ignored;
    // A missing program is passed over silently here, because MakeFlashPlayer reports it when an
    // item needs it. The error_code overload returns false where the other would throw.
    if (!std::filesystem::is_regular_file(FlashProgram(), ignored)) return;
    flashNext_ = std::make_unique<TFlashProcess>(FlashProgram(), setup_.MediaParent->winId());
}

void TMediaItems::NoFlashPlayer(const std::string& why) {
    // The flag is set and its former value tested in one step, so only the first reason is
    // written, even if a later one differs.
    if (!std::exchange(toldNoPlayer_, true))
        std::cerr << "Flash items are passed over: " << why << std::endl;
}

std::unique_ptr<TFlashPlayer> TMediaItems::MakeFlashPlayer(TFlashRequest&& request,
                                                           std::string& error) {
    const auto noPlayer = [this](const std::string& why) {
        NoFlashPlayer("no Flash player (" + why + ")");
    };
    if (FlashInProcess()) {
        // Moving the process out leaves flashNext_ null, so the next PrepareFlash makes a new one.
        // If none was made ahead, or it has died, one is started now.
        std::unique_ptr<TFlashProcess> process = std::move(flashNext_);
        if (!process || !process->Running()) {
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(FlashProgram(), ignored)) {
                noPlayer(FlashProgram().string() + " is missing");
                return nullptr;
            }
            process = std::make_unique<TFlashProcess>(FlashProgram(), setup_.MediaParent->winId());
        }
        process->Start(std::move(request));
        return process;
    }
    std::string why;
    const TMakeFlashPlayer make = FlashPlayerFactory(why);
    if (!make) {
        noPlayer(why);
        return nullptr;
    }
    std::unique_ptr<TFlashPlayer> player;
    make(std::move(request), player, error);
    // An empty error is kept for the case that there is no player at all, so a factory that fails
    // without a reason gets one here.
    if (!player && error.empty()) error = "the player could not be made";
    return player;
}

void TMediaItems::FlashTimerTimer() {
    if (!flashShown_) return;
    // A missing player counts as ended too.
    if (flashPlayer_ && flashPlayer_->IsPlaying()) return;
    FlashEnded();
}

void TMediaItems::FlashEnded() {
    // The player is left alive here, since its own Failed callback may be the caller and must not
    // destroy it. CloseAndStopFlash does that later.
    if (!flashShown_) return;
    flashTimer_.stop();
    if (setup_.NextItem) setup_.NextItem();
}

void TMediaItems::CloseAndStopFlash() {
    passOver_ = false;
    flashTimer_.stop();
    // With no movie up there is no slide to hand on and nothing to redraw.
    if (!flashShown_ && !flashPlayer_) return;
    flashShown_ = false;
    flashPlayer_.reset();  // its panel, its page and its profile go
    // The slide under the movie stays: the next transition starts from it.
    if (setup_.KeepLastFrame && !flashSlide_.Empty()) setup_.KeepLastFrame(std::move(flashSlide_));
    flashSlide_ = TBitmap32();
    if (setup_.Clock) setup_.Clock->Invalidate(setup_.Slot);
}

bool TMediaItems::LoadVideo(std::int32_t index, std::int32_t sizeMode, bool loopSingleVideo,
                            const std::filesystem::path& preparedFile,
                            const std::filesystem::path& videoFile, TBitmap32 slide) {
    // Must come before the rename: it deletes videoTempFile_, which may bear the same name as the
    // new file.
    StopVideo();
    passOver_ = false;
    try {
        if (slide.Empty()) throw std::runtime_error("no slide to show the video on");
        // The video file gets its own name, which the next preparation leaves alone, and stays
        // open here until its player is done with it, whatever happens to the name.
        RemoveTemporaryFile(videoFile);
        std::filesystem::rename(preparedFile, videoFile);
        videoTempFile_ = videoFile;
        videoOpen_ = TOpenFile(videoFile);
        if (!videoOpen_.IsOpen()) throw std::runtime_error("the video file cannot be opened");
        // The player is made for the first video and reused for later ones until StopAll drops it.
        if (!player_) {
            player_ = std::make_unique<TMpvPlayer>(TMpvPlayer::TKind::Video);
            player_->OnEnded = [this](bool) { VideoEnded(); };
            player_->OnVideoSize = [this](int w, int h) { VideoSize(w, h); };
        }
        sizeMode_ = sizeMode;
        player_->SetLoop(loopSingleVideo);
        player_->SetMute(setup_.MuteVideo);
        // Cover mode fills the monitor by cropping; every other mode stretches the picture
        // over its panel.
        player_->SetCover(sizeMode == 6);
        slide.ResetAlpha(255);
        // Copied before the overlays are drawn, so VideoSize and Compose can restore the bare
        // slide and draw the overlays on it just once.
        base_ = slide;
        if (setup_.BuildStaticOverlays) setup_.BuildStaticOverlays(slide, index);
        frame_ = std::move(slide);
        frame_.ResetAlpha(255);
        // An empty panel_ keeps VideoSize from taking the new video's first size for an unchanged
        // one.
        panel_ = {};
        target_ = {};
        hasFrame_ = false;
        if (!player_->Open(videoOpen_.ProcPath()))
            throw std::runtime_error("the player refused the video file");
        videoPlaying_ = true;
        // framesShown_ runs on from video to video; this mark lets WriteStats count one video
        // alone.
        framesAtStart_ = framesShown_;
        dropped_ = 0;
        startMs_ = NowMs();
        // The clock is woken before any picture exists, because Tick also counts the wait for the
        // picture size.
        if (setup_.Clock) {
            setup_.Clock->Invalidate(setup_.Slot);
            setup_.Clock->Wake();
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << "Video item " << index << " is passed over: " << e.what() << std::endl;
        // The failure may come before or after the rename, so both names are removed.
        videoOpen_ = TOpenFile();
        RemoveTemporaryFile(videoTempFile_);
        RemoveTemporaryFile(preparedFile);
        videoTempFile_.clear();
        passOver_ = true;
        return false;
    }
}

void TMediaItems::VideoSize(int width, int height) {
    if (!videoPlaying_) return;
    const TPoint monitor{frame_.Width(), frame_.Height()};
    const TRect panel =
        PlaceMediaPanel(sizeMode_, TRect::FromSize(width, height), monitor, setup_.Random);
    // A file without a picture track counts as ended.
    if (panel.IsEmpty()) return PassOverWithoutPicture();
    // A size change of the same panel keeps the placement (a random place stays put).
    if (panel_.Width() == panel.Width() && panel_.Height() == panel.Height()) return;
    panel_ = panel;
    // The panel may stand a pixel beyond the monitor; a covering picture fills it whole.
    target_ = sizeMode_ == 6 ? TRect::FromSize(monitor.X, monitor.Y)
                             : panel.Intersect(TRect::FromSize(monitor.X, monitor.Y));
    if (target_.IsEmpty()) {
        VideoEnded();
        return;
    }
    // Rounds the row up to a multiple of 64 bytes: 1366 pixels take 5464 bytes and get 5504, while
    // 1920 pixels take 7680 and stay.
    stride_ = (std::size_t(target_.Width()) * 4 + kRowAlign - 1) / kRowAlign * kRowAlign;
    // Both terms are multiples of 64, as std::aligned_alloc wants of its size.
    const std::size_t bytes = stride_ * std::size_t(target_.Height()) + kRowAlign;
    // A non-null pixels_ is also how Tick knows that the picture size has arrived.
    pixels_.reset(static_cast<std::uint32_t*>(std::aligned_alloc(kRowAlign, bytes)));
    if (!pixels_) {
        VideoEnded();
        return;
    }
    // What lies outside the panel shows the slide again.
    frame_.Assign(base_);
    if (setup_.DrawStaticOverlays) setup_.DrawStaticOverlays(frame_);
    if (setup_.Clock) setup_.Clock->Invalidate(setup_.Slot);
}

void TMediaItems::PassOverWithoutPicture() {
    std::cerr << "A video without a picture size is passed over" << std::endl;
    VideoEnded();
}

bool TMediaItems::Tick(TFrameClock& clock, std::uint32_t now) {
    if (!videoPlaying_) return false;
    if (!pixels_) {
        // The size comes with the first decoded frame; a frame due before it waits for it.
        if (now - startMs_ > kPictureSizeWaitMs) PassOverWithoutPicture();
        return videoPlaying_;
    }
    if (player_ && !target_.IsEmpty() && player_->TakeFrameDue()) {
        // A picture over the whole monitor goes straight into the frame when its rows suit
        // the renderer; the frame is shown without its alpha.
        const bool direct = target_ == frame_.BoundsRect() &&
                            (std::size_t(frame_.Width()) * 4) % kRowAlign == 0 &&
                            reinterpret_cast<std::uintptr_t>(frame_.Bits()) % kRowAlign == 0;
        // A monitor 1920 pixels wide can render directly, as its rows are 7680 bytes; one of 1366
        // has rows of 5464 and goes through pixels_ and Compose.
        const bool rendered =
            direct ? player_->Render(frame_.Bits(), frame_.Width(), frame_.Height(),
                                     std::size_t(frame_.Width()) * 4)
                   : player_->Render(pixels_.get(), target_.Width(), target_.Height(), stride_);
        if (rendered) {
            if (direct) {
                // The new picture has overwritten the overlays, so they are drawn again for each
                // frame.
                if (setup_.DrawStaticOverlays) setup_.DrawStaticOverlays(frame_);
            } else {
                Compose();
            }
            ++framesShown_;
            if (!setup_.StatsFile.empty()) {
                dropped_ = player_->DroppedFrames();
                fps_ = player_->FramesPerSecond();
            }
            clock.Invalidate(setup_.Slot);
        }
    }
    return true;
}

void TMediaItems::Compose() {
    const bool whole = target_ == frame_.BoundsRect();
    // Restoring the slide keeps overlays from being blended over their own last drawing. A target
    // covering the whole frame needs no restoring, since every pixel is replaced below.
    if (!whole) frame_.Assign(base_);
    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels_.get());
    for (std::int32_t y = 0; y < target_.Height(); ++y) {
        // stride_ counts bytes and may exceed the width times 4, so rows are found by byte offset
        // before the cast.
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + stride_ * std::size_t(y));
        std::uint32_t* out = frame_.Scanline(target_.Top + y) + target_.Left;
        // The renderer leaves the top byte undefined: the frame is opaque.
        for (std::int32_t x = 0; x < target_.Width(); ++x) out[x] = in[x] | 0xFF000000u;
    }
    hasFrame_ = true;
    if (setup_.DrawStaticOverlays) setup_.DrawStaticOverlays(frame_);
}

const TBitmap32* TMediaItems::Frame(std::int32_t slot) const {
    if (slot != setup_.Slot) return nullptr;
    if (videoPlaying_ && !frame_.Empty()) return &frame_;
    if (flashShown_ && !flashSlide_.Empty()) return &flashSlide_;
    return nullptr;
}

void TMediaItems::WriteStats() {
    if (setup_.StatsFile.empty() || !player_) return;
    std::ofstream out(setup_.StatsFile, std::ios::app);
    out << "{\"video_frames\": " << framesShown_ - framesAtStart_ << ", \"dropped\": " << dropped_
        << ", \"fps\": " << fps_ << ", \"ms\": " << NowMs() - startMs_ << "}\n";
    if (!out) std::cerr << "The video statistics could not be written" << std::endl;
}

void TMediaItems::StopVideo() {
    if (!videoPlaying_) return;
    WriteStats();
    // Cleared before the player stops, so an end it reports while stopping finds VideoEnded idle
    // and brings no extra item.
    videoPlaying_ = false;
    if (player_) player_->Stop();
    videoOpen_ = TOpenFile();
    RemoveTemporaryFile(videoTempFile_);
    videoTempFile_.clear();
    pixels_.reset();
    // Direct rendering leaves the top byte undefined, so the alpha is set before the frame is
    // handed on.
    frame_.ResetAlpha(255);
    if (setup_.KeepLastFrame && !frame_.Empty()) setup_.KeepLastFrame(std::move(frame_));
    frame_ = TBitmap32();
    base_ = TBitmap32();
}

void TMediaItems::VideoEnded() {
    if (!videoPlaying_) return;
    // The last frame is handed over and the file deleted before NextItem runs, so the callback
    // finds no video playing.
    StopVideo();
    if (setup_.NextItem) setup_.NextItem();
}

void TMediaItems::StopAll() {
    flashTimer_.stop();
    flashShown_ = false;
    flashPlayer_.reset();
    flashNext_.reset();
    // Has to come before player_ is reset, as WriteStats writes nothing without a player.
    if (videoPlaying_) WriteStats();
    videoPlaying_ = false;
    player_.reset();
    videoOpen_ = TOpenFile();
    RemoveTemporaryFile(videoTempFile_);
    videoTempFile_.clear();
    passOver_ = false;
}

}  // namespace lumivale
