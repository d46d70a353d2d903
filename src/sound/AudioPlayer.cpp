/*
 * Plays a file through one of two inner players, picked by its extension. Each is created at its
 * first file, kept for later ones, and has its events forwarded to the outer OnEnded and
 * OnNoSoundServer. Play closes both before starting, so a change of kind does not leave the
 * earlier track sounding.
 */
#include "sound/AudioPlayer.h"

#include <iostream>

#include "base/AsciiCase.h"
#include "sound/MidiPlayer.h"
#include "sound/MpvPlayer.h"

namespace lumivale {
namespace {

bool IsMidiFile(const std::filesystem::path& file) {
    // Case is ignored and just the last extension counts: "a.mid.mp3" is not taken for MIDI.
    const std::string ext = UpperAscii(file.extension().string());
    return ext == ".MID" || ext == ".MIDI" || ext == ".RMI";
}

// Hands each file to the player of its kind, made when first needed.
class TSystemAudioPlayer final : public TAudioPlayer {
  public:
    bool Play(const std::filesystem::path& file) override {
        Close();
        try {
            if (IsMidiFile(file)) {
                if (!midi_) {
                    midi_ = std::make_unique<TMidiPlayer>();
                    // Ended looks up the handler when the event comes, so OnEnded may be set or
                    // replaced after this player is made.
                    midi_->OnEnded = [this](bool ok) { Ended(ok); };
                    midi_->OnNoSoundServer = [this] { NoSoundServer(); };
                }
                // Passes on a volume that was set before this player existed.
                midi_->SetVolume(volume_);
                return midi_->Play(file);
            }
            if (!media_) {
                media_ = std::make_unique<TMpvPlayer>(TMpvPlayer::TKind::Audio);
                media_->OnEnded = [this](bool ok) { Ended(ok); };
                media_->OnNoSoundServer = [this] { NoSoundServer(); };
            }
            media_->SetVolume(volume_);
            return media_->Open(file);
        } catch (const std::exception& e) {
            // A constructor that throws, as when its library cannot be opened, leaves the pointer
            // null, so the next Play tries again.
            std::cerr << "No player for " << file << ": " << e.what() << std::endl;
            return false;
        }
    }
    void Close() override {
        if (midi_) midi_->Close();
        if (media_) media_->Stop();
    }
    void SetVolume(int volume) override {
        volume_ = volume;
        if (midi_) midi_->SetVolume(volume);
        if (media_) media_->SetVolume(volume);
    }

  private:
    void Ended(bool ok) {
        if (OnEnded) OnEnded(ok);
    }
    void NoSoundServer() {
        if (OnNoSoundServer) OnNoSoundServer();
    }
    int volume_ = 100;
    std::unique_ptr<TMidiPlayer> midi_;
    std::unique_ptr<TMpvPlayer> media_;
};

}  // namespace

std::unique_ptr<TAudioPlayer> MakeSystemAudioPlayer() {
    return std::make_unique<TSystemAudioPlayer>();
}

}  // namespace lumivale
