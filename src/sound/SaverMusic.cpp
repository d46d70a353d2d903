/*
 * Plays a show's melodies one after another, with enter sounds on a second player. The constructor
 * fixes the playlist; Start then begins the first melody, and each end reported by the player
 * comes back through SndPlayNotify, which asks the order for the next index and hands it to
 * PlayFrom. Both players are made on first use and share the package source and the flag that no
 * sound server answers. Wherever a sound is replaced or stopped, its player is closed before its
 * unpacked file is removed.
 */
#include "sound/SaverMusic.h"

#include <iostream>
#include <system_error>

#include "base/TempFolder.h"
#include "package/BlockExtractor.h"

namespace lumivale {

bool IsSafeSoundExtension(const std::string& ext) {
    // The length counts the dot: ".mp3" passes with 4, "." alone is too short and nine characters
    // are too many. A second dot or a path separator fails the loop below, so the name stays a
    // single file in the temporary folder.
    if (ext.size() < 2 || ext.size() > 8 || ext[0] != '.') return false;
    for (std::size_t i = 1; i < ext.size(); ++i) {
        const char c = ext[i];
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

// source_ reads the path from setup_, not from the moved parameter; this relies on setup_ being
// declared before source_.
TSaverMusic::TSaverMusic(TSaverMusicSetup setup)
    : setup_(std::move(setup)), source_(std::make_unique<FileByteSource>(setup_.PackageFile)) {
    const TSaverConfig& c = setup_.Config;
    custom_ = c.UseCustomPlaylist;
    if (custom_) {
        melodies_ = setup_.UserPlaylist;
    } else {
        for (std::size_t i = 0; i < setup_.Package->Melodies.size(); ++i) {
            melodyRecords_.push_back(std::int32_t(i));
            melodies_.push_back(setup_.Package->Melodies[i].Ext);
        }
    }
    if (c.PlayOneRandom) {
        const std::int32_t s = ChooseOneRandomMelody(MelodyCount(), *setup_.Random);
        // Both lists shrink together so that index 0 still finds its record: with s = 3,
        // melodyRecords_ becomes {3} and LoadMelody(0) unpacks Melodies[3]. A negative choice
        // leaves the lists as they were.
        if (s >= 0) {
            melodies_ = {melodies_[std::size_t(s)]};
            if (!custom_) melodyRecords_ = {melodyRecords_[std::size_t(s)]};
        }
    }
    order_.CurrentMelody = 0;
}

TSaverMusic::~TSaverMusic() {
    StopAll();
}

void TSaverMusic::Start() {
    if (setup_.Config.Mute) return;
    if (setup_.Config.ShuffleMelody)
        SndPlayNotify();  // picks the first melody of a shuffled round
    else
        PlayFrom(order_.CurrentMelody);
}

void TSaverMusic::SayNoSoundServer() {
    if (noSoundServerSaid_) return;
    noSoundServerSaid_ = true;
    std::cerr << "No sound server answers (PulseAudio, or PipeWire's PulseAudio service): the "
                 "music and sounds are not heard"
              << std::endl;
}

void TSaverMusic::RemoveMelodyFile() {
    if (melodyUnpacked_) RemoveTemporaryFile(melodyFile_);
    melodyFile_.clear();
    melodyUnpacked_ = false;
}

bool TSaverMusic::LoadMelody(std::int32_t index) {
    if (index < 0 || index >= MelodyCount()) return false;
    if (!sndPlay_) {
        sndPlay_ = setup_.MakePlayer ? setup_.MakePlayer() : MakeSystemAudioPlayer();
        sndPlay_->OnEnded = [this](bool) { SndPlayNotify(); };
        // This comes just before OnEnded, so the flag is already set when SndPlayNotify decides
        // whether to go on.
        sndPlay_->OnNoSoundServer = [this] { SayNoSoundServer(); };
    }
    sndPlay_->Close();
    RemoveMelodyFile();
    std::filesystem::path file;
    if (custom_) {
        file = melodies_[std::size_t(index)];
        std::error_code error;
        // The error_code overload reports an unreadable path as false instead of throwing, so the
        // entry is simply passed over.
        if (file.empty() || !std::filesystem::is_regular_file(file, error)) return false;
    } else {
        const TImgData& melody = setup_.Package->Melodies[std::size_t(melodyRecords_[index])];
        if (!IsSafeSoundExtension(melody.Ext)) return false;
        file = setup_.TempFolder / ("SSSND" + melody.Ext);
        if (!ExtractBlockToFile(*source_, file, MelodyBlock(*setup_.Package, melody))) return false;
        // Set only once the file is unpacked, this marks it as ours to delete; a user's file
        // leaves it false, and RemoveMelodyFile then merely forgets the path.
        melodyUnpacked_ = true;
    }
    melodyFile_ = file;
    if (!sndPlay_->Play(file)) {
        RemoveMelodyFile();
        return false;
    }
    return true;
}

void TSaverMusic::PlayFrom(std::int32_t index) {
    const std::int32_t count = MelodyCount();
    const TSaverConfig& c = setup_.Config;
    // Each melody tried at most once in a row without one playing.
    for (std::int32_t tried = 0; index >= 0 && tried < count; ++tried) {
        if (LoadMelody(index)) return;
        // With three melodies that all fail, the order is asked three times and the loop ends,
        // even when looping would go on giving indexes.
        index = order_.Next(count, c.Loop, c.ShuffleMelody, *setup_.Random);
    }
    // Nothing left that plays: the music ends.
    if (sndPlay_) sndPlay_->Close();
    RemoveMelodyFile();
}

void TSaverMusic::SndPlayNotify() {
    try {
        if (sndPlay_) sndPlay_->Close();
        RemoveMelodyFile();
        // Without a sound server no melody would be heard: the music ends.
        if (noSoundServerSaid_) return;
        const TSaverConfig& c = setup_.Config;
        const std::int32_t next =
            order_.Next(MelodyCount(), c.Loop, c.ShuffleMelody, *setup_.Random);
        // A negative index means the order is finished; the player is closed and melodyFile_ empty
        // by then.
        if (next >= 0) PlayFrom(next);
    } catch (const std::exception& e) {
        std::cerr << "The next melody could not be started: " << e.what() << std::endl;
    }
}

void TSaverMusic::LoadEnterSound(std::int32_t index) {
    if (setup_.Config.Mute) return;
    const auto& sounds = setup_.Package->EnterSounds;
    if (index < 0 || index >= std::int32_t(sounds.size())) return;
    try {
        if (!enterSndPlay_) {
            enterSndPlay_ = setup_.MakePlayer ? setup_.MakePlayer() : MakeSystemAudioPlayer();
            // No OnEnded is set here: an enter sound leads to nothing further, and its file stays
            // until the next one or StopAll.
            enterSndPlay_->OnNoSoundServer = [this] { SayNoSoundServer(); };
        }
        enterSndPlay_->Close();
        RemoveTemporaryFile(enterSoundFile_);
        enterSoundFile_.clear();
        const TEnterSoundData& sound = sounds[std::size_t(index)];
        if (!IsSafeSoundExtension(sound.Ext)) return;
        const std::filesystem::path file = setup_.TempFolder / ("SSSnd" + sound.Ext);
        RemoveTemporaryFile(file);
        if (!ExtractBlockToFile(*source_, file, EnterSoundBlock(*setup_.Package, sound))) return;
        enterSoundFile_ = file;
        enterSndPlay_->Play(file);
    } catch (const std::exception& e) {
        std::cerr << "The enter sound could not be played: " << e.what() << std::endl;
    }
}

void TSaverMusic::StopAll() {
    if (sndPlay_) sndPlay_->Close();
    if (enterSndPlay_) enterSndPlay_->Close();
    RemoveMelodyFile();
    RemoveTemporaryFile(enterSoundFile_);
    enterSoundFile_.clear();
}

}  // namespace lumivale
