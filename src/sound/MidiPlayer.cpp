/*
 * Renders a MIDI file with a synthesiser that feeds an audio driver, and polls for the end with a
 * timer. Play closes what came before, gets the synth, player and driver in that order, then
 * starts the timer. Close drops the driver and player but keeps the synth with its loaded font.
 * SetVolume may come first, as the gain is stored and handed to the synth when it is made.
 */
#include "sound/MidiPlayer.h"
#include "sound/MediaLibraries.h"

#include <fluidsynth.h>

#include <iostream>
#include <system_error>

namespace lumivale {
namespace {

constexpr int kEndCheckMs = 50;
constexpr const char* kFallbackSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

}  // namespace

void TMidiPlayer::TDelete::operator()(fluid_settings_t* settings) const {
    Fluid().delete_fluid_settings(settings);
}
void TMidiPlayer::TDelete::operator()(fluid_synth_t* synth) const {
    Fluid().delete_fluid_synth(synth);
}
void TMidiPlayer::TDelete::operator()(fluid_player_t* player) const {
    Fluid().fluid_player_stop(player);
    Fluid().delete_fluid_player(player);
}
void TMidiPlayer::TDelete::operator()(fluid_audio_driver_t* driver) const {
    Fluid().delete_fluid_audio_driver(driver);
}

std::filesystem::path SystemSoundFont() {
    std::error_code error;
    std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(
        Fluid().new_fluid_settings(), Fluid().delete_fluid_settings);
    if (settings) {
        char* name = nullptr;
        if (Fluid().fluid_settings_dupstr(settings.get(), "synth.default-soundfont", &name) ==
                FLUID_OK &&
            name) {
            std::filesystem::path path(name);
            // The string is the library's allocation: it is copied into path, then freed by the
            // library's own function.
            Fluid().fluid_free(name);
            // With the error_code overload a lookup that fails counts as no file and leads to the
            // fallback instead of throwing.
            if (std::filesystem::is_regular_file(path, error)) return path;
        }
    }
    return kFallbackSoundFont;
}

TMidiPlayer::TMidiPlayer() {
    endCheck_.setInterval(kEndCheckMs);
    QObject::connect(&endCheck_, &QTimer::timeout, [this] {
        if (!player_ || Fluid().fluid_player_get_status(player_.get()) != FLUID_PLAYER_DONE) return;
        // Closed before the handler runs, since the handler may call Play for the next file and a
        // later Close would stop it.
        Close();
        if (OnEnded) OnEnded(true);
    });
}

TMidiPlayer::~TMidiPlayer() {
    Close();
}

bool TMidiPlayer::MakeSynth() {
    if (synth_) return true;
    settings_.reset(Fluid().new_fluid_settings());
    if (!settings_) return false;
    // The sound server's protocol; the server picks the device.
    Fluid().fluid_settings_setstr(settings_.get(), "audio.driver", "pulseaudio");
    Fluid().fluid_settings_setstr(settings_.get(), "audio.pulseaudio.media-role", "music");
    Fluid().fluid_settings_setnum(settings_.get(), "synth.gain", gain_);
    synth_.reset(Fluid().new_fluid_synth(settings_.get()));
    if (!synth_) return false;
    const std::string font = SystemSoundFont().string();
    if (Fluid().fluid_synth_sfload(synth_.get(), font.c_str(), 1) == FLUID_FAILED) {
        std::cerr << "The MIDI sound font " << font << " could not be loaded" << std::endl;
        // Dropped so that the next Play tries the font again; a kept synth would pass the check at
        // the top and play without one.
        synth_.reset();
        return false;
    }
    return true;
}

bool TMidiPlayer::Play(const std::filesystem::path& file) {
    Close();
    const std::string name = file.string();
    // The file is tested first, so one that is not MIDI does not cost a synth and a font load.
    if (!Fluid().fluid_is_midifile(name.c_str()) || !MakeSynth()) return false;
    player_.reset(Fluid().new_fluid_player(synth_.get()));
    if (!player_ || Fluid().fluid_player_add(player_.get(), name.c_str()) != FLUID_OK) {
        player_.reset();
        return false;
    }
    if (!output_) {
        output_.reset(Fluid().new_fluid_audio_driver(settings_.get(), synth_.get()));
        if (!output_ && OnNoSoundServer) OnNoSoundServer();
    }
    if (!output_ || Fluid().fluid_player_play(player_.get()) != FLUID_OK) {
        Close();
        return false;
    }
    endCheck_.start();
    return true;
}

void TMidiPlayer::Close() {
    endCheck_.stop();
    // The driver goes first, as it pulls sound from the synth that the player drives.
    output_.reset();
    player_.reset();
    // Silences notes still held when a file is cut short, which could otherwise sound into the
    // next one.
    if (synth_) Fluid().fluid_synth_system_reset(synth_.get());
}

void TMidiPlayer::SetVolume(int volume) {
    // Clamped to 0..100, then scaled: 100 gives 0.6 and 50 gives 0.3.
    gain_ = 0.6f * float(volume < 0 ? 0 : volume > 100 ? 100 : volume) / 100.0f;
    if (synth_) Fluid().fluid_synth_set_gain(synth_.get(), gain_);
}

}  // namespace lumivale
