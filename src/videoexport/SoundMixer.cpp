/*
 * Sums the sound of the open tracks into one stereo block for each call of Mix. A player puts its
 * address on the mixer's list when it is made and takes it off when it is destroyed; Play gives it
 * a stream at the mixer's rate. Mix first lets the players add their samples and only then runs
 * the end handlers, so a track started by a handler is heard from the next call on.
 */
#include "videoexport/SoundMixer.h"

#include <algorithm>
#include <functional>

namespace lumivale {

class TSoundMixer::TPlayer final : public TAudioPlayer {
  public:
    explicit TPlayer(TSoundMixer& mixer) : mixer_(mixer) { mixer_.players_.push_back(this); }
    ~TPlayer() override { std::erase(mixer_.players_, this); }

    bool Play(const std::filesystem::path& file) override {
        stream_ = OpenSoundStream(file, mixer_.rate_);
        return stream_ != nullptr;
    }
    void Close() override { stream_.reset(); }
    void SetVolume(int volume) override { volume_ = float(std::clamp(volume, 0, 100)) / 100.0f; }

    // Adds the next frames to `mix`; true when the track ended in them.
    bool AddTo(std::vector<float>& mix, std::vector<float>& scratch) {
        if (!stream_) return false;
        const std::size_t frames = mix.size() / 2;
        scratch.assign(mix.size(), 0.0f);
        const std::size_t got = stream_->Read(scratch.data(), frames);
        for (std::size_t i = 0; i < got * 2; ++i) mix[i] += scratch[i] * volume_;
        // A short read marks the end of the track; a full one leaves it open.
        if (got == frames) return false;
        stream_.reset();
        return true;
    }
    bool Open() const { return stream_ != nullptr; }

  private:
    TSoundMixer& mixer_;
    std::unique_ptr<TSoundStream> stream_;
    float volume_ = 1.0f;
};

TSoundMixer::~TSoundMixer() = default;

std::unique_ptr<TAudioPlayer> TSoundMixer::MakePlayer() {
    return std::make_unique<TPlayer>(*this);
}

bool TSoundMixer::Sounding() const {
    return std::any_of(players_.begin(), players_.end(),
                       [](const TPlayer* p) { return p->Open(); });
}

std::vector<float> TSoundMixer::Mix(std::size_t frames) {
    std::vector<float> mix(frames * 2, 0.0f), scratch;
    std::vector<TPlayer*> ended;
    for (TPlayer* p : players_)
        if (p->AddTo(mix, scratch)) ended.push_back(p);
    // An end handler may close, replay or even destroy players: each is looked up again.
    for (TPlayer* p : ended) {
        if (std::find(players_.begin(), players_.end(), p) == players_.end()) continue;
        // The handler is copied before the call, because it may destroy the player that holds the
        // original.
        if (const auto onEnded = p->OnEnded) onEnded(true);
    }
    return mix;
}

}  // namespace lumivale
