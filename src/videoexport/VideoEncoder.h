#pragma once
// Frames and sound into a video file through FFmpeg's libraries: H.264 (libx264) with AAC in
// an .mp4 file, or VP9 with Opus in a .webm file, chosen by the file's extension.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "render/Bitmap32.h"

namespace lumivale {

struct TVideoSettings {
    std::int32_t Width = 1920;
    std::int32_t Height = 1080;
    std::int32_t Fps = 30;
    bool Sound = false;  // a stereo track at kSampleRate follows the frames
    // The x264 speed preset (H.264 only): "ultrafast" .. "veryslow".
    std::string Preset = "ultrafast";
};

class TVideoEncoder {
  public:
    static constexpr int kSampleRate = 48000;

    // True for the extensions a video can be written to (.mp4, .webm, any case).
    static bool KnownExtension(const std::filesystem::path& file);

    // Opens the file (replacing one that exists); throws with FFmpeg's reason on failure.
    TVideoEncoder(const std::filesystem::path& file, const TVideoSettings& settings);
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // The next frame, of the settings' size; its alpha is ignored.
    void AddFrame(const TBitmap32& frame);
    // Stereo samples (left, right, left ...) in -1 .. 1, continuing the sound so far.
    void AddSamples(std::span<const float> interleaved);
    // Drains the encoders and writes the file's index. Without it the file is left unfinished.
    void Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumivale
