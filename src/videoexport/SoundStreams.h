#pragma once
// A sound file read as a stream of stereo float samples at the video's sample rate: MIDI files
// synthesised by FluidSynth as fast as the machine allows, everything else decoded by FFmpeg.
#include <cstddef>
#include <filesystem>
#include <memory>

namespace lumivale {

class TSoundStream {
  public:
    virtual ~TSoundStream() = default;
    // Fills up to `frames` stereo frames (left, right ...) of `out`; fewer only at the end.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
};

// The stream of the file at `sampleRate`; nullptr when it cannot be read. A MIDI file is told
// by its header, not its name.
std::unique_ptr<TSoundStream> OpenSoundStream(const std::filesystem::path& file, int sampleRate);

}  // namespace lumivale
