#pragma once
// One audio player of the saver (the melody's, the enter sound's, the editor's preview): opens
// a file by name, choosing its decoder by the file, plays it to the desktop's sound server, and
// reports the end of the track on the GUI thread.
#include <filesystem>
#include <functional>
#include <memory>

namespace lumivale {

class TAudioPlayer {
  public:
    virtual ~TAudioPlayer() = default;
    // Closes what played before and starts the file; false when it cannot be started.
    virtual bool Play(const std::filesystem::path& file) = 0;
    // Stops and lets go of the file (no end is reported).
    virtual void Close() = 0;
    // 0 (silent) to 100.
    virtual void SetVolume(int volume) = 0;

    // The track ended by itself: `ok` when it played to its end, false when it failed.
    std::function<void(bool ok)> OnEnded;
    // No sound server answered when a track began (the libraries say nothing themselves).
    std::function<void()> OnNoSoundServer;
};

using TAudioPlayerFactory = std::function<std::unique_ptr<TAudioPlayer>()>;

// A player for every file kind: MIDI files through the synthesiser, everything else through the
// media player library. Throws nothing: a part that cannot start makes Play return false.
std::unique_ptr<TAudioPlayer> MakeSystemAudioPlayer();

}  // namespace lumivale
