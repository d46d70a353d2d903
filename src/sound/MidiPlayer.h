#pragma once
// MIDI files played by the FluidSynth synthesiser with the system's General MIDI sound font,
// to the desktop's sound server. The synthesiser is made at the first file and kept; the sound
// output exists only while a file plays. The end of a file is noticed on the GUI thread.
#include <QTimer>
#include <filesystem>
#include <memory>

#include "sound/AudioPlayer.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_audio_driver_t;

namespace lumivale {

class TMidiPlayer final : public TAudioPlayer {
  public:
    TMidiPlayer();
    ~TMidiPlayer() override;

    bool Play(const std::filesystem::path& file) override;
    void Close() override;
    void SetVolume(int volume) override;

  private:
    bool MakeSynth();

    struct TDelete {
        void operator()(_fluid_hashtable_t* settings) const;
        void operator()(_fluid_synth_t* synth) const;
        void operator()(_fluid_player_t* player) const;
        void operator()(_fluid_audio_driver_t* driver) const;
    };
    // Destroyed bottom up: the output, the file's player, then the synthesiser and settings.
    std::unique_ptr<_fluid_hashtable_t, TDelete> settings_;
    std::unique_ptr<_fluid_synth_t, TDelete> synth_;
    std::unique_ptr<_fluid_player_t, TDelete> player_;
    std::unique_ptr<_fluid_audio_driver_t, TDelete> output_;
    QTimer endCheck_;
    float gain_ = 0.6f;
};

// The General MIDI sound font the system offers.
std::filesystem::path SystemSoundFont();

}  // namespace lumivale
