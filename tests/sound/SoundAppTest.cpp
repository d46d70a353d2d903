// The real saver's sounds and media items, heard through a private sound server: melodies
// (sampled and MIDI), enter sounds, a video's own sound, "Mute", and the slideshow going on
// after a video ends, fails, or is a Flash movie.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"
#include "sound/PlayListStore.h"
#include "sound/PulseServer.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSilence = 60;  // what a silent monitor may show at most
constexpr int kHeard = 1500;
constexpr auto kHearing = 30s;  // how long a sound or a slide is given to come

ItemSpec Item(const std::string& ext, std::vector<std::uint8_t> bytes) {
    TImgData item = DefaultItemRecord();
    item.Ext = ext;
    return {item, RawPayload(std::move(bytes))};
}

std::vector<std::uint8_t> Fixture(const std::string& name) {
    return ReadFile(std::filesystem::path(LUMIVALE_SOUND_DATA) / name);
}

class SoundApp : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto m = Missing({"pulseaudio", "parec"}); !m.empty()) GTEST_SKIP() << m;
        pulse_ = std::make_unique<PulseServer>(dir_ / "pulse");
        ASSERT_TRUE(pulse_->Ok()) << "the private sound server did not start:\n" << pulse_->Log();
    }
    PackageDescription Description() const {
        PackageDescription d = EmptyDescription("Sound Test");
        d.Settings.Seconds = 30;
        d.Settings.ExitESC = 1;
        d.Settings.Mute = 0;
        d.Settings.Loop = 1;
        d.Strings.S[17].clear();  // no effects
        return d;
    }
    // The user's "Mute", stored as the configuration panel stores it.
    void StoreMute(bool mute) const {
        TRegistryKey key(SettingsKeyPath("Sound Test"));
        key.WriteBool("Mute", mute);
        ASSERT_TRUE(TSettingsStore(TSettingsStore::RootUnder(dir_ / "config")).SaveKey(key));
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()},
                {"HOME", dir_.Path().string()},
                {"PULSE_SERVER", pulse_->Address()},
                // No Flash player: Flash items are passed over.
                {"LUMIVALE_FLASH_DIR", (dir_ / "no-flash-player").string()},
                {"DISPLAY", ""}};
    }
    // Runs the saver while recording until its sound is heard (bounded); the recording.
    std::vector<std::int16_t> Hear(const PackageDescription& d) {
        const auto exe = MakeSaver(dir_, "saver", d);
        MonitorRecording recording(*pulse_, dir_ / "heard.raw");
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        recording.WaitForLevel(kHeard, kHearing);
        EXPECT_TRUE(saver.Running()) << saver.Stderr();
        stderr_ = saver.Stderr();
        return recording.Stop();
    }

    ScratchDir dir_;
    std::unique_ptr<PulseServer> pulse_;
    std::string stderr_;
};

// The package says "Mute"; the user's stored choice says otherwise.
TEST_F(SoundApp, SampledAndMidiMelodiesAreHeard) {
    StoreMute(false);
    for (const auto& [ext, bytes] :
         {std::pair{".wav", SineWav(440, 800)}, std::pair{".mid", MidiTune(1500)}}) {
        PackageDescription d = Description();
        d.Settings.Mute = 1;
        d.Items.push_back(Picture(qRgb(0, 0, 255)));
        d.Melodies.push_back(Item(ext, bytes));
        EXPECT_GT(Peak(Hear(d)), kHeard) << ext << "\n" << stderr_;
    }
}

// The user's stored "Mute" silences the melody and the enter sounds, not a video's own sound:
// the video is heard first, which shows that sound reaches the server by then; the melody, asked
// for before it, and the enter sound of the picture after it would then be heard too.
TEST_F(SoundApp, MuteSilencesMelodiesAndEnterSounds) {
    PackageDescription d = Description();
    StoreMute(true);
    d.EnterSounds.push_back({".wav", RawPayload(SineWav(660, 4000))});
    d.Items.push_back(Item(".mp4", Fixture("clip.mp4")));  // 1.5 s with a tone
    ItemSpec item = Picture(qRgb(0, 255, 0));
    item.Record.EnterSoundIndex = 0;
    d.Items.push_back(item);
    d.Melodies.push_back(Item(".wav", SineWav(440, 800)));
    const auto exe = MakeSaver(dir_, "saver", d);
    MonitorRecording recording(*pulse_, dir_ / "heard.raw");
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(recording.WaitForLevel(kHeard, kHearing)) << "the video was not heard\n"
                                                          << saver.Stderr();
    // The picture with the enter sound follows the video's end.
    ASSERT_TRUE(WaitForTracedSlides(saver, 2, kHearing)) << saver.Stderr();
    ASSERT_EQ(TracedSlides(saver)[1], "1 0");
    // Three seconds of the running saver from there, as the recording has them (it reaches the
    // file in pieces): counted in samples, not by the wall clock, after a second and a half in
    // which the video's last sound may still arrive. The enter sound lasts four seconds.
    const std::size_t from = recording.Samples().size() + 12000u, to = from + 3 * 8000u;
    ASSERT_TRUE(WaitUntil([&] { return recording.Samples().size() >= to; }, kHearing))
        << "the recording did not go on";
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
    auto samples = recording.Stop();
    ASSERT_GE(samples.size(), to);
    samples = std::vector<std::int16_t>(samples.begin() + long(from), samples.begin() + long(to));
    EXPECT_LT(Peak(samples), kSilence) << saver.Stderr();
}

TEST_F(SoundApp, AnEnterSoundIsHeardWithoutMelodies) {
    PackageDescription d = Description();
    d.EnterSounds.push_back({".wav", RawPayload(SineWav(660, 800))});
    ItemSpec item = Picture(qRgb(0, 255, 0));
    item.Record.EnterSoundIndex = 0;
    d.Items.push_back(item);
    EXPECT_GT(Peak(Hear(d)), kHeard) << stderr_;
}

TEST_F(SoundApp, MyPlaylistPlaysPastAMissingEntryAndKeepsItsFiles) {
    PackageDescription d = Description();
    d.Settings.AllowCustomPlaylist = 1;
    d.Items.push_back(Picture(qRgb(0, 0, 255)));
    const auto song = dir_.Write("song.wav", SineWav(520, 800));
    const TSettingsStore store(TSettingsStore::RootUnder(dir_ / "config"));
    ASSERT_TRUE(
        SaveCustomPlayList(store, "Sound Test", {(dir_ / "missing.wav").string(), song.string()}));
    TRegistryKey key = store.OpenOrCreateKey("Software\\Lumivale\\Sound Test");
    key.WriteInteger("UseCustomPlaylist", 1);
    ASSERT_TRUE(store.SaveKey(key));
    EXPECT_GT(Peak(Hear(d)), kHeard) << stderr_;
    EXPECT_TRUE(std::filesystem::exists(song));
}

TEST_F(SoundApp, AVideoPlaysWithItsSoundAndTheNextItemFollowsItsEnd) {
    PackageDescription d = Description();
    d.Items.push_back(Item(".mp4", Fixture("clip.mp4")));  // 1.5 s with a tone
    d.Items.push_back(Picture(qRgb(255, 0, 0)));
    const auto exe = MakeSaver(dir_, "saver", d);
    MonitorRecording recording(*pulse_, dir_ / "heard.raw");
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(WaitForTracedSlides(saver, 1, kHearing)) << saver.Stderr();
    const auto started = std::chrono::steady_clock::now();
    // The slide timer (30 s) is off: only the video's end brings the next item.
    ASSERT_TRUE(WaitForTracedSlides(saver, 2, kHearing)) << saver.Stderr();
    const auto played = std::chrono::steady_clock::now() - started;
    EXPECT_GE(played, 1s);
    EXPECT_EQ(TracedSlides(saver)[0], "0 0");
    EXPECT_EQ(TracedSlides(saver)[1], "1 0");
    EXPECT_GT(Peak(recording.Stop()), kHeard) << saver.Stderr();
}

// A 640 x 480 MPEG-4 video, one second red, then one second green; empty without ffmpeg.
std::vector<std::uint8_t> RedThenGreenVideo(const ScratchDir& dir) {
    const auto file = dir / "red-green.mp4";
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=640x480:r=25:d=1 -f lavfi -i "
        "color=c=lime:s=640x480:r=25:d=1 -filter_complex concat=n=2:v=1 -c:v mpeg4 -q:v 2 "
        "-pix_fmt yuv420p '" +
        file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return ReadFile(file);
}

bool RedOrGreen(QRgb c) {
    const bool red = qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
    const bool green = qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
    return red || green;
}

TEST_F(SoundApp, TenVideosInARowAreEachSeenOnScreen) {
    if (const auto m = Missing({"ffmpeg", "Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"320x240x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    const std::vector<std::uint8_t> video = RedThenGreenVideo(dir_);
    ASSERT_FALSE(video.empty()) << "ffmpeg could not make the video";
    constexpr std::size_t kVideos = 10;
    PackageDescription d = Description();
    d.Settings.Stretch = 1;  // the whole monitor
    for (std::size_t i = 0; i < kVideos; ++i) d.Items.push_back(Item(".mp4", video));
    d.Items.push_back(Picture(qRgb(0, 0, 255)));
    const auto exe = MakeSaver(dir_, "saver", d);
    auto env = Env();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {"/s"}, env);
    for (std::size_t k = 0; k < kVideos; ++k) {
        ASSERT_TRUE(WaitForTracedSlides(saver, k + 1, 15s)) << "video " << k << saver.Stderr();
        ASSERT_EQ(TracedSlides(saver)[k], std::to_string(k) + " 0");
        // Looked at until its picture shows, while it is still the item on screen.
        bool seen = false;
        for (int shot = 0; shot < 20 && !seen && TracedSlides(saver).size() == k + 1; ++shot) {
            const auto file = dir_ / ("video" + std::to_string(k) + ".png");
            ASSERT_EQ(RunTool({"env", "QT_QPA_PLATFORM=xcb", LUMIVALE_SCREENSHOT, file.string()},
                              x.Display()),
                      0);
            const QImage image(QString::fromStdString(file.string()));
            seen = !image.isNull() && RedOrGreen(image.pixel(160, 120)) &&
                   TracedSlides(saver).size() == k + 1;
        }
        EXPECT_TRUE(seen) << "video " << k << " was not seen\n" << saver.Stderr();
    }
    EXPECT_TRUE(WaitForTracedSlides(saver, kVideos + 1, 15s)) << saver.Stderr();
    EXPECT_EQ(saver.Stderr().find("passed over"), std::string::npos) << saver.Stderr();
}

TEST_F(SoundApp, VideosThatCannotPlayAndFlashMoviesArePassedOver) {
    std::vector<std::uint8_t> flash = {'F', 'W', 'S',  10, 0, 0,    0,    0, 0x78,
                                       0,   5,   0x5F, 0,  0, 0x0F, 0xA0, 0};
    std::vector<std::uint8_t> noPicture = SineWav(440, 300);
    for (const auto& item :
         {Item(".mp4", Bytes("not a video at all")), Item(".avi", {}), Item(".mkv", noPicture),
          Item(".swf", flash), Item(".swf", Bytes("CWS broken"))}) {
        PackageDescription d = Description();
        d.Items.push_back(item);
        d.Items.back().Record.Duration = -2;  // for Flash: until the saver ends, on Windows
        d.Items.push_back(Picture(qRgb(255, 0, 0)));
        const auto exe = MakeSaver(dir_, "saver", d);
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        EXPECT_TRUE(WaitForTracedSlides(saver, 2, kHearing)) << item.Record.Ext << saver.Stderr();
        if (TracedSlides(saver).size() >= 2) {
            EXPECT_EQ(TracedSlides(saver)[1], "1 0") << item.Record.Ext;
        }
        EXPECT_TRUE(saver.Running()) << item.Record.Ext;
    }
}

// Without a sound server the show goes on, the libraries' own messages stay off stderr, and
// one line of ours says that no sound server answers, however many players found none.
TEST(SoundWithoutServer, OneLineSaysThatNoSoundServerAnswers) {
    ScratchDir dir;
    PackageDescription d = EmptyDescription("Silent Test");
    d.Settings.Seconds = 30;
    d.Settings.ExitESC = 1;
    d.Settings.Mute = 0;
    d.Settings.Loop = 1;
    d.Strings.S[17].clear();  // no effects
    d.Melodies.push_back(Item(".mid", MidiTune(1500)));
    d.Melodies.push_back(Item(".wav", SineWav(440, 800)));
    d.EnterSounds.push_back({".wav", RawPayload(SineWav(660, 800))});
    ItemSpec item = Picture(qRgb(0, 255, 0));
    item.Record.EnterSoundIndex = 0;
    d.Items.push_back(item);
    const auto exe = MakeSaver(dir, "saver", d);
    SaverProcess saver(dir, exe, {"/s"},
                       {{"QT_QPA_PLATFORM", "offscreen"},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()},
                        {"HOME", dir.Path().string()},
                        {"PULSE_SERVER", "unix:" + (dir / "no-sound-server").string()},
                        {"DISPLAY", ""}});
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", kHearing)) << saver.Stderr();
    const std::string ours = "No sound server answers";
    ASSERT_TRUE(WaitUntil([&] { return saver.Stderr().find(ours) != std::string::npos; }, kHearing))
        << saver.Stderr();
    // The other players have their turn meanwhile.
    std::this_thread::sleep_for(1s);
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(), 0);
    // Ours once, and nothing of the sound libraries (FluidSynth, the outputs libmpv might try).
    const std::string err = saver.Stderr();
    std::size_t mentions = 0;
    for (std::size_t at = err.find("sound server"); at != std::string::npos;
         at = err.find("sound server", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << err;
    for (const char* foreign : {"fluidsynth", "PulseAudio connection", "ALSA lib", "pw.conf"})
        EXPECT_EQ(err.find(foreign), std::string::npos) << foreign << "\n" << err;
}

}  // namespace
}  // namespace lumivale::test
