// The music's logic without sound: melody order, "My Playlist" in the store, the panel's
// playlist controls, and the saver's players driven through a recording stand-in.
#include <gtest/gtest.h>

#include <map>

#include "package/Manifest.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"
#include "sound/MelodyOrder.h"
#include "sound/PlayListStore.h"
#include "sound/SaverMusic.h"
#include "sound/ShowMedia.h"

namespace lumivale::test {
namespace {

// Asks the same order object for several melodies in a row. It is taken by reference, so its
// position and shuffle round carry over into a later call, which the looping test below relies on.
std::vector<std::int32_t> Sequence(TMelodyOrder& order, std::int32_t count, bool loop, bool shuffle,
                                   int steps, TRandom& random) {
    std::vector<std::int32_t> played;
    for (int i = 0; i < steps; ++i) played.push_back(order.Next(count, loop, shuffle, random));
    return played;
}

TEST(MelodyOrder, SequentialRepeatsOnlyWithLoop) {
    TRandom random;
    struct Case {
        bool loop;
        std::vector<std::int32_t> expected;  // after melody 0 has played
    } cases[] = {{true, {1, 2, 0, 1, 2, 0}}, {false, {1, 2, -1, -1, -1, -1}}};
    // Each case needs a fresh order because Next changes it. A new one counts melody 0 as current,
    // so three melodies give 1, 2 and then either 0 again with Loop or -1 on every further call.
    for (const Case& c : cases) {
        TMelodyOrder order;
        EXPECT_EQ(Sequence(order, 3, c.loop, false, 6, random), c.expected) << c.loop;
    }
}

TEST(MelodyOrder, ShuffledRoundsPlayEachMelodyOncePerRound) {
    TRandom random;
    random.Seed(7);
    TMelodyOrder order;
    // Without Loop: one round of all five, then silence.
    std::vector<std::int32_t> round = Sequence(order, 5, false, true, 5, random);
    // Sorting discards the order, so the comparison fails only if a melody is missing or comes
    // twice.
    std::sort(round.begin(), round.end());
    EXPECT_EQ(round, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(order.ShuffleRoundDone);
    // The fifth pick closed the round, so without Loop the sixth request finds nothing and leaves
    // the current melody at -1 too.
    EXPECT_EQ(order.Next(5, false, true, random), -1);
    EXPECT_EQ(order.CurrentMelody, -1);
    // With Loop: round after round, each a permutation, not always the same one.
    TMelodyOrder looping;
    std::set<std::vector<std::int32_t>> orders;
    for (int r = 0; r < 6; ++r) {
        std::vector<std::int32_t> played = Sequence(looping, 5, true, true, 5, random);
        // Stored before the sort below; sorted rounds would all be equal and the set could never
        // grow past one.
        orders.insert(played);
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    }
    // Two different rounds among the six are enough, since a repeat is legitimate in a random
    // order.
    EXPECT_GT(orders.size(), 1u);
    // An empty playlist has nothing to play.
    TMelodyOrder empty;
    EXPECT_EQ(empty.Next(0, true, true, random), -1);
}

TEST(MelodyOrder, OneRandomMelodyNeedsAChoice) {
    TRandom random;
    // With one melody or none there is nothing to choose between, and -1 says so.
    EXPECT_EQ(ChooseOneRandomMelody(1, random), -1);
    EXPECT_EQ(ChooseOneRandomMelody(0, random), -1);
    std::set<std::int32_t> seen;
    // With an even spread over five melodies, the chance that 200 draws miss a given one is 0.8 to
    // the power 200, so a gap in the set means an index is out of reach.
    for (int i = 0; i < 200; ++i) seen.insert(ChooseOneRandomMelody(5, random));
    EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST(PlayListStore, SavingAShorterListCutsTheOldOneAtItsEnd) {
    ScratchDir dir;
    const TSettingsStore store(dir.Path());
    ASSERT_TRUE(SaveCustomPlayList(store, "Title", {"/a", "/b", "/c", "/d", "/e"}));
    // Writes item0 to item2 and removes item3. Reading stops at the first missing item, so that
    // one gap ends the list and item4 can stay behind unread.
    ASSERT_TRUE(SaveCustomPlayList(store, "Title", {"/x", "/y", "/z"}));
    const auto key = store.OpenKey("Software\\Lumivale\\Title\\PlayList");
    // An assertion that stops the test, because the key is dereferenced right after it.
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->ValueExists("item3"));
    EXPECT_EQ(key->ReadString("item4"), "/e");  // stale, but past the cut
    EXPECT_EQ(LoadCustomPlayListNoWindow(store, "Title"),
              (std::vector<std::string>{"/x", "/y", "/z"}));
    // Another saver's title has a list of its own; a missing key reads as empty.
    EXPECT_TRUE(LoadCustomPlayListNoWindow(store, "Other").empty());
}

TEST(PlayListStore, EmptyValuesStayForThePlayerButNotForTheEditor) {
    ScratchDir dir;
    const TSettingsStore store(dir.Path());
    // Written value by value rather than through SaveCustomPlayList, to get an empty text, a
    // number and a gap into one list. SaveKey then puts the key into the store for the loaders to
    // find.
    TRegistryKey key = store.OpenOrCreateKey(PlayListKeyPath("T"));
    key.WriteString("item0", "/one.mp3");
    key.WriteString("item1", "");
    key.WriteInteger("item2", 5);  // not text: an empty entry
    key.WriteString("item3", "/four.wav");
    // There is no item4, so both loaders stop there and this entry must not show up.
    key.WriteString("item5", "/after-a-gap.wav");
    ASSERT_TRUE(store.SaveKey(key));
    EXPECT_EQ(LoadCustomPlayListNoWindow(store, "T"),
              (std::vector<std::string>{"/one.mp3", "", "", "/four.wav"}));
    // The editor's list drops the two empty entries that the player's list keeps in their places.
    EXPECT_EQ(LoadCustomPlayList(store, "T"), (std::vector<std::string>{"/one.mp3", "/four.wav"}));
}

TEST(PlayListStore, PanelControlsFollowThePackage) {
    struct Case {
        bool allow;
        std::int32_t melodies;
        bool showChoice, builtInEnabled, forceOwn, showShuffle;
    } cases[] = {
        {true, 3, true, true, false, true}, {false, 3, false, true, false, true},
        {true, 0, true, false, true, true}, {false, 1, false, true, false, false},
        {true, 1, true, true, false, true},
    };
    // In these rows the choice follows the permission, and the built-in list is enabled once there
    // is a melody. The own playlist is forced when it is allowed and there are no melodies.
    // Shuffle shows with the permission or with more than one melody: {false, 3} has it, {false,
    // 1} does not.
    for (const Case& c : cases) {
        const TPlaylistControls p = PlaylistControlsFor(c.allow, c.melodies);
        EXPECT_EQ(p.ShowPlaylistChoice, c.showChoice) << c.allow << c.melodies;
        EXPECT_EQ(p.BuiltInEnabled, c.builtInEnabled) << c.allow << c.melodies;
        EXPECT_EQ(p.ForceOwnPlaylist, c.forceOwn) << c.allow << c.melodies;
        EXPECT_EQ(p.ShowShuffleAndOne, c.showShuffle) << c.allow << c.melodies;
    }
}

// Records what each player was asked to play; the test ends tracks by hand.
struct PlayerLog {
    std::vector<std::string> Played;  // "player:file name"
    // Not owned: a pointer is good only as long as its player lives. The index is the player's
    // number.
    std::vector<TAudioPlayer*> Players;
    std::set<std::string> Refused;  // file names whose Play fails
};

// Never ends a track by itself. The music moves on only when a test calls OnEnded through
// EndTrack.
class RecordingPlayer final : public TAudioPlayer {
  public:
    RecordingPlayer(PlayerLog& log, int number) : log_(log), number_(number) {}
    bool Play(const std::filesystem::path& file) override {
        const std::string name = file.filename().string();
        // Returns before the log entry, so a refused file leaves no trace in Played.
        if (log_.Refused.count(name)) return false;
        // The file must exist while it plays.
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        log_.Played.push_back(std::to_string(number_) + ":" + name);
        return true;
    }
    void Close() override {}
    void SetVolume(int) override {}

  private:
    PlayerLog& log_;
    int number_;
};

// The music gets pointers to package_ and random_, and its player factory captures the fixture.
// Each test therefore keeps the music in a local variable, which is destroyed before these
// members.
class SaverMusicTest : public ::testing::Test {
  protected:
    // A package with melodies of the given extensions and enter sounds.
    void WritePackage(const std::vector<std::string>& melodies, int enterSounds) {
        PackageDescription d = EmptyDescription("Music");
        for (const std::string& ext : melodies) {
            TImgData record = DefaultItemRecord();
            record.Ext = ext;
            d.Melodies.push_back({record, RawPayload(Bytes("melody" + ext))});
        }
        for (int i = 0; i < enterSounds; ++i)
            d.EnterSounds.push_back({".wav", RawPayload(Bytes("enter"))});
        file_ = dir_.Write("saver", WritePackageToMemory(d));
        package_ = ReadPackage(FileByteSource(file_));
        std::filesystem::create_directories(dir_ / "tmp");
    }
    std::unique_ptr<TSaverMusic> Music(TSaverConfig config,
                                       std::vector<std::string> playlist = {}) {
        return std::make_unique<TSaverMusic>(TSaverMusicSetup{
            .Package = &package_,
            .PackageFile = file_,
            .Config = config,
            .UserPlaylist = std::move(playlist),
            .TempFolder = dir_ / "tmp",
            .Random = &random_,
            .MakePlayer = [this]() -> std::unique_ptr<TAudioPlayer> {
                // The size is read before the new pointer is added, so the first player gets 0 and
                // sits at index 0.
                auto p = std::make_unique<RecordingPlayer>(log_, int(log_.Players.size()));
                log_.Players.push_back(p.get());
                return p;
            }});
    }
    void EndTrack(int player, bool ok = true) { log_.Players.at(player)->OnEnded(ok); }

    ScratchDir dir_;
    std::filesystem::path file_;
    TPackage package_;
    TRandom random_;
    PlayerLog log_;
};

TEST_F(SaverMusicTest, BuiltInMelodiesPlayInTurnFromUnpackedFilesThatGoAfterwards) {
    WritePackage({".wav", ".mp3", ".ogg"}, 0);
    TSaverConfig c;
    c.Loop = true;
    auto music = Music(c);
    music->Start();
    // Start plays the first melody and three endings bring three more, so the fourth play wraps
    // round to the .wav.
    for (int i = 0; i < 3; ++i) EndTrack(0);
    EXPECT_EQ(log_.Played, (std::vector<std::string>{"0:SSSND.wav", "0:SSSND.mp3", "0:SSSND.ogg",
                                                     "0:SSSND.wav"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "tmp" / "SSSND.wav"));
    // Only the file being played is kept; the .ogg went when the music moved on.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "tmp" / "SSSND.ogg"));
    music->StopAll();
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
}

TEST_F(SaverMusicTest, MuteSilencesMelodiesAndEnterSounds) {
    WritePackage({".wav"}, 1);
    TSaverConfig c;
    c.Mute = true;
    auto music = Music(c);
    music->Start();
    // The package does have this enter sound, so the silence comes from Mute alone.
    music->LoadEnterSound(0);
    EXPECT_TRUE(log_.Played.empty());
}

TEST_F(SaverMusicTest, EnterSoundsPlayBesideTheMelodyAndOnlyWhenTheyExist) {
    WritePackage({".mp3"}, 2);
    auto music = Music({});
    music->Start();
    music->LoadEnterSound(1);
    music->LoadEnterSound(2);   // beyond the records
    music->LoadEnterSound(-1);  // none
    // The melody stays on player 0 while the enter sound gets player 1, so neither cuts the other
    // off.
    EXPECT_EQ(log_.Played, (std::vector<std::string>{"0:SSSND.mp3", "1:SSSnd.wav"}));
    music->StopAll();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "tmp" / "SSSnd.wav"));
}

TEST_F(SaverMusicTest, MyPlaylistPassesOverMissingEntriesAndNeverDeletesItsFiles) {
    WritePackage({}, 0);
    const auto a = dir_.Write("a.mp3", Bytes("a"));
    const auto c = dir_.Write("c.wav", Bytes("c"));
    TSaverConfig config;
    config.UseCustomPlaylist = true;
    config.Loop = true;
    // Start plays the first entry. When it ends, the missing and the empty entry are skipped in
    // favour of the fourth, and the failure of that one loops back to the first.
    auto music = Music(config, {a.string(), (dir_ / "gone.mp3").string(), "", c.string()});
    music->Start();
    EndTrack(0);
    EndTrack(0, false);  // failed while playing: passed over too
    EXPECT_EQ(log_.Played, (std::vector<std::string>{"0:a.mp3", "0:c.wav", "0:a.mp3"}));
    music->StopAll();
    // StopAll removes files the music unpacked itself, but these belong to the user.
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(c));
}

TEST_F(SaverMusicTest, APlaylistWithNothingPlayableEndsTheMusic) {
    WritePackage({".wav", ".mp3"}, 0);
    log_.Refused = {"SSSND.wav", "SSSND.mp3"};
    TSaverConfig c;
    // Loop with shuffle is the hardest case: a new round can always begin, so the search has to
    // give up by itself.
    c.Loop = true;
    c.ShuffleMelody = true;
    auto music = Music(c);
    music->Start();  // returns: no endless search
    EXPECT_TRUE(log_.Played.empty());
    EXPECT_TRUE(music->PlayingMelody().empty());
}

TEST_F(SaverMusicTest, PlayOneRandomKeepsOneMelodyThatRepeatsWithLoop) {
    WritePackage({".wav", ".mp3", ".ogg", ".wma", ".mid"}, 0);
    random_.Seed(3);
    TSaverConfig c;
    c.PlayOneRandom = true;
    c.Loop = true;
    auto music = Music(c);
    // The single melody is already chosen before Start. Which one it is depends on the seed, so
    // the test only compares the two plays with each other.
    EXPECT_EQ(music->MelodyCount(), 1);
    music->Start();
    EndTrack(0);
    ASSERT_EQ(log_.Played.size(), 2u);
    EXPECT_EQ(log_.Played[0], log_.Played[1]);
}

TEST(ShowMedia, OnlyAShowThatPlaysSomethingOpensTheMediaLibraries) {
    TImgData picture, video;
    picture.Ext = ".jpg";
    video.Ext = ".mp4";
    const struct {
        const char* Name;
        bool Melody, EnterSound, UserPlaylist, Video, Mute, Plays;
    } cases[] = {
        {"pictures only", false, false, false, false, false, false},
        {"a melody", true, false, false, false, false, true},
        {"an enter sound", false, true, false, false, false, true},
        {"the user's playlist", false, false, true, false, false, true},
        {"a melody, muted", true, true, true, false, true, false},
        {"a video, muted", false, false, false, true, true, true},
    };
    // Each package starts with a picture, which plays nothing, so the result depends on what the
    // row adds. Mute cancels melody, enter sound and playlist even together, but a video still
    // counts.
    for (const auto& c : cases) {
        TPackage package;
        package.Items = {picture};
        if (c.Video) package.Items.push_back(video);
        if (c.Melody) package.Melodies = {TImgData{}};
        if (c.EnterSound) package.EnterSounds.resize(1);
        TSaverConfig config;
        // The setting alone is enough here; no playlist entries are supplied.
        config.UseCustomPlaylist = c.UserPlaylist;
        config.Mute = c.Mute;
        EXPECT_EQ(ShowPlaysMedia(package, config), c.Plays) << c.Name;
    }
}

}  // namespace
}  // namespace lumivale::test
