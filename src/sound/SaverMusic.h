#pragma once
// The full-screen saver's sounds: the melodies of the built-in playlist or of "My Playlist"
// (SndPlay) and each item's enter sound (EnterSndPlay), playing side by side on the GUI thread.
// The built-in melody and the enter sound are unpacked into the temporary folder, and go when
// they are done or when the saver finishes; a file of "My Playlist" is never touched.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "platform/Random.h"
#include "settings/SaverConfig.h"
#include "sound/AudioPlayer.h"
#include "sound/MelodyOrder.h"

namespace lumivale {

struct TSaverMusicSetup {
    const TPackage* Package = nullptr;
    std::filesystem::path PackageFile;  // where the melodies and enter sounds are read
    TSaverConfig Config;
    std::vector<std::string> UserPlaylist;  // "My Playlist" as read at start, empty entries kept
    std::filesystem::path TempFolder;
    TRandom* Random = nullptr;
    TAudioPlayerFactory MakePlayer;  // the system's players unless a test gives its own
};

class TSaverMusic {
  public:
    // The playlist set-up: the built-in melodies or "My Playlist", cut to one random melody
    // with "PlayOneRandom".
    explicit TSaverMusic(TSaverMusicSetup setup);
    ~TSaverMusic();
    TSaverMusic(const TSaverMusic&) = delete;
    TSaverMusic& operator=(const TSaverMusic&) = delete;

    // The music's start at full-screen start; nothing when muted.
    void Start();
    // Starts melody `index`; false when it cannot be played (missing file, extraction or
    // player failure).
    bool LoadMelody(std::int32_t index);
    // The melody player's end: the next melody by the order. A melody that cannot be played, or
    // fails while playing, is passed over; the music ends when a whole pass of the playlist
    // found nothing to play.
    void SndPlayNotify();
    // Plays enter sound `index` once beside the music; nothing when muted or out of range.
    void LoadEnterSound(std::int32_t index);
    // The saver finishes: every player stops, the unpacked sounds go.
    void StopAll();

    std::int32_t MelodyCount() const { return std::int32_t(melodies_.size()); }
    const TMelodyOrder& Order() const { return order_; }
    bool UsesCustomPlaylist() const { return custom_; }
    // The file the melody player plays now; empty when the music has ended.
    const std::filesystem::path& PlayingMelody() const { return melodyFile_; }

  private:
    // Plays from `index` on, passing over what cannot be played.
    void PlayFrom(std::int32_t index);
    void RemoveMelodyFile();
    // Says once that no sound server answers, whichever player found it first.
    void SayNoSoundServer();

    TSaverMusicSetup setup_;
    std::unique_ptr<FileByteSource> source_;
    bool custom_ = false;
    // Built-in: record numbers; "My Playlist": unused.
    std::vector<std::int32_t> melodyRecords_;
    std::vector<std::string> melodies_;  // "My Playlist" paths, or the built-in extensions
    TMelodyOrder order_;
    std::unique_ptr<TAudioPlayer> sndPlay_;
    std::unique_ptr<TAudioPlayer> enterSndPlay_;
    std::filesystem::path melodyFile_;      // what SndPlay plays
    bool melodyUnpacked_ = false;           // melodyFile_ came from the package
    std::filesystem::path enterSoundFile_;  // what EnterSndPlay played last
    bool noSoundServerSaid_ = false;
};

// An extension fit to end a temporary file name: a dot and one to seven letters or digits.
bool IsSafeSoundExtension(const std::string& ext);

}  // namespace lumivale
