#pragma once
// The saver's sounds without a sound server: players that read their files as sample streams,
// and a mixer that adds what every open player sounds during each video frame. A track that
// ends reports its end after the frame's mix, as the running saver's player reports it, so the
// saver's own music logic picks the next melody.
#include <cstddef>
#include <memory>
#include <vector>

#include "sound/AudioPlayer.h"
#include "videoexport/SoundStreams.h"

namespace lumivale {

class TSoundMixer {
  public:
    explicit TSoundMixer(int sampleRate) : rate_(sampleRate) {}
    ~TSoundMixer();
    TSoundMixer(const TSoundMixer&) = delete;
    TSoundMixer& operator=(const TSoundMixer&) = delete;

    // A player that sounds through this mixer; the mixer outlives it.
    std::unique_ptr<TAudioPlayer> MakePlayer();
    // The next `frames` stereo frames of every playing track together, then the ends.
    std::vector<float> Mix(std::size_t frames);
    // Some player has a track open.
    bool Sounding() const;

    class TPlayer;

  private:
    friend class TPlayer;
    int rate_;
    std::vector<TPlayer*> players_;  // not owned: each leaves the list when it goes
};

}  // namespace lumivale
