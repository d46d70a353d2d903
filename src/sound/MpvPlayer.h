#pragma once
// A media player of the system's mpv library, on the GUI thread. Audio goes to the desktop's
// sound server (the library chooses the output); a video player also renders its frames into
// memory the caller owns, when the frame clock asks. The library's callbacks come on its own
// threads: they only set a flag or queue a call onto this object's thread.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct mpv_handle;
struct mpv_render_context;

namespace lumivale {

class TMpvPlayer final : public QObject {
    Q_OBJECT
  public:
    enum class TKind { Audio, Video };
    // Throws std::runtime_error when the library cannot make a player.
    explicit TMpvPlayer(TKind kind);
    ~TMpvPlayer() override;
    TMpvPlayer(const TMpvPlayer&) = delete;
    TMpvPlayer& operator=(const TMpvPlayer&) = delete;

    // Replaces what played with the file (by absolute path, never read as an address).
    bool Open(const std::filesystem::path& file);
    void Stop();
    void SetVolume(int volume);  // 0..100
    void SetMute(bool mute);
    void SetLoop(bool loop);  // the file starts again at its end
    // Video: the picture covers the render size, cropped (true), or is stretched over it.
    void SetCover(bool cover);

    // The file ended: ok when it played to its end, false when it could not be played.
    std::function<void(bool ok)> OnEnded;
    // The file could not be played because no sound server answered (just before OnEnded).
    std::function<void()> OnNoSoundServer;
    // A video's frame size became known; 0 x 0 once loaded when the file has no picture track.
    std::function<void(int width, int height)> OnVideoSize;

    // Video players: true when the library has a new frame since the last call.
    bool TakeFrameDue() { return frameDue_.exchange(false); }
    // Renders the current frame scaled to width x height into 32-bit pixels (blue in the
    // lowest byte, the top byte undefined), `stride` bytes a row. False without a frame.
    bool Render(void* pixels, int width, int height, std::size_t stride);
    // Frames the library dropped or showed late since the file started.
    std::int64_t DroppedFrames() const;
    double FramesPerSecond() const;

  private:
    void DrainEvents();
    void SetOption(const char* name, const char* value);

    struct TDestroyPlayer {
        void operator()(mpv_handle* mpv) const;
    };
    struct TFreeRender {
        void operator()(mpv_render_context* render) const;
    };

    TKind kind_;
    std::unique_ptr<mpv_handle, TDestroyPlayer> mpv_;
    std::unique_ptr<mpv_render_context, TFreeRender> render_;  // goes before the player
    std::atomic<bool> frameDue_{false};
    // The entry of the file asked for last, once the library started it (0: none, or a file
    // that was stopped): only its end is reported.
    std::int64_t current_ = 0;
    bool awaitingStart_ = false;
};

}  // namespace lumivale
