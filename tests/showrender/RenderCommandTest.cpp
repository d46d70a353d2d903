// lumivale-pack render as its users run it: the frames it writes, the video files FFmpeg reads
// back, the sound track, and the command lines it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "package/Manifest.h"
#include "showrender/ShowPackages.h"

namespace lumivale::test {
namespace {

// Runs the packer's render command as a child process and judges it by its exit status and the
// files it leaves. Render adds the program and the subcommand, and RunProgram quotes the
// arguments, runs the line in a shell and collects the output. Videos are read back with ffprobe
// through Probe and with ffmpeg through SoundTrack, and PNG frames are opened directly. Tests that
// need those tools are skipped where they are not installed. The fixture gives each test a scratch
// folder and a show of a red and a blue slide.
bool HaveProgram(const std::string& name) {
    // The shell's own lookup exits with 0 only when it finds the name; what it prints is thrown
    // away.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the command line (every argument quoted); its exit status, its output in `out`.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr) {
    std::string line;
    for (const auto& a : argv) {
        std::string quoted = "'";
        // Nothing is special to the shell inside single quotes except the quote itself, so that
        // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += quoted + "' ";
    }
    // Error messages go into the same text as normal output, so a failed assertion can print them.
    // It also means that an empty result from Probe rules out a reported error.
    line += "2>&1";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // The output has been read to its end before this wait; a child blocked on a full pipe would
    // never exit.
    const int status = ::pclose(pipe);
    if (out) *out = text;
    // The wait status is not the exit status itself and has to be unpacked. A child ended by a
    // signal gives -1, as a pipe that could not be opened does, and no test expects that value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Render(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv = {LUMIVALE_PACK, "render"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, out);
}

// One value of ffprobe for the first stream of the kind ("v" or "a").
std::string Probe(const std::filesystem::path& file, const std::string& stream,
                  const std::string& entries) {
    std::string out;
    // The options print bare values, one to a line, so several entries come back joined by
    // newlines. Counting frames makes ffprobe decode the stream, so nb_read_frames is what can
    // really be read and not what the header claims. The last line break is cut off below.
    RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream + ":0",
         "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file.string()},
        &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::vector<std::filesystem::path> Frames(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    // A directory is listed in no particular order. Sorting by name makes index 5 mean frame 5,
    // provided the names sort in frame order.
    std::sort(files.begin(), files.end());
    return files;
}

class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        show_ = WriteShow(dir_, "show.pkg", CrossfadeShow({qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    }
    // Renders three seconds of a show whose one melody loops, and hears it in each second.
    void ExpectLoopingMelody(const std::string& ext, const std::vector<std::uint8_t>& bytes);
    // The video's sound track, mono at 8 kHz (empty when ffmpeg cannot read it).
    std::vector<std::int16_t> SoundTrack(const std::filesystem::path& video) {
        // The whole video name is kept, as in music.mid.mp4.raw, so the two melodies of one test
        // do not share a file.
        const auto pcm = dir_ / (video.filename().string() + ".raw");
        if (RunProgram({"ffmpeg", "-v", "error", "-y", "-i", video.string(), "-map", "0:a", "-ac",
                        "1", "-ar", "8000", "-f", "s16le", pcm.string()}) != 0)
            return {};
        const auto bytes = ReadFile(pcm);
        // Two bytes make one sample; an odd byte at the end would be dropped by the division.
        std::vector<std::int16_t> samples(bytes.size() / 2);
        // The low byte comes first: 34 12 gives 0x1234, and FF FF gives 65535, which becomes -1 as
        // a signed 16-bit value.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return samples;
    }
    // Gives the loudest absolute value from `from` up to but not including `to`. A range reaching
    // past the end is cut short, and one wholly beyond it gives 0, just like silence. Samples are
    // widened to int first, so that -32768 has a positive counterpart.
    static int Peak(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < to && i < samples.size(); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }
    ScratchDir dir_;
    std::filesystem::path show_;
};

TEST_F(RenderCommand, AnMp4HasTheAskedSizeRateAndDuration) {
    if (!HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffprobe (Debian package ffmpeg)";
    const auto out = dir_ / "show.mp4";
    std::string log;
    ASSERT_EQ(Render({show_.string(), "-o", out.string(), "--size", "320x180", "--fps", "25",
                      "--seconds", "3"},
                     &log),
              0)
        << log;
    // Three seconds at 25 frames each make the 75 frames.
    EXPECT_EQ(Probe(out, "v", "stream=codec_name,width,height,r_frame_rate,nb_read_frames"),
              "h264\n320\n180\n25/1\n75");
    // The tolerance is a little more than one frame, which lasts 0.04 s.
    EXPECT_NEAR(std::stod(Probe(out, "v", "format=duration")), 3.0, 0.05);
    EXPECT_EQ(Probe(out, "a", "stream=codec_name"), "");  // a show without music is silent
}

TEST_F(RenderCommand, AWebmIsVp9) {
    if (!HaveProgram("ffprobe")) GTEST_SKIP() << "needs ffprobe (Debian package ffmpeg)";
    const auto out = dir_ / "show.webm";
    std::string log;
    ASSERT_EQ(
        Render({show_.string(), "-o", out.string(), "--size", "320x180", "--seconds", "1"}, &log),
        0)
        << log;
    // No rate is given on this command line, so the 30 frames for one second also pin the default
    // rate.
    EXPECT_EQ(Probe(out, "v", "stream=codec_name,width,height,nb_read_frames"),
              "vp9\n320\n180\n30");
}

TEST_F(RenderCommand, PngFramesAreTheSameTwiceWithTheSameSeedAndShowTheCrossfade) {
    const auto run = [&](const std::string& name) {
        const auto folder = dir_ / name;
        std::string log;
        // The slash at the end of the output name asks for a folder of PNG frames instead of a
        // video. EXPECT is used because an ASSERT cannot leave a lambda that returns a value.
        EXPECT_EQ(Render({show_.string(), "-o", folder.string() + "/", "--size", "320x180", "--fps",
                          "10", "--seconds", "4", "--seed", "42"},
                         &log),
                  0)
            << log;
        return Frames(folder);
    };
    const auto first = run("a"), second = run("b");
    // Ten frames a second for four seconds. Both sizes are asserted before the loop below uses one
    // index for both lists.
    ASSERT_EQ(first.size(), 40u);
    ASSERT_EQ(second.size(), 40u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(ReadFile(first[i]), ReadFile(second[i])) << first[i].filename();
    // Frame 5 (0.5 s) is halfway through the first slide's one-second fade in from black;
    // frame 11 (1.1 s) shows the red slide.
    const auto at = [&](std::size_t frame) {
        // The mask removes the alpha byte, so that shifting right by 16 leaves red alone.
        return QImage(QString::fromStdString(first[frame].string())).pixel(160, 90) & 0xFFFFFFu;
    };
    EXPECT_NEAR(int(at(5) >> 16), 128, 2);
    EXPECT_EQ(at(11), 0xFF0000u);
}

TEST_F(RenderCommand, SlidesEndTheVideoWhereTheNextSlideWouldBegin) {
    const auto folder = dir_ / "frames";
    std::string log;
    // With no --seconds, the length has to come from the slides themselves.
    ASSERT_EQ(Render({show_.string(), "-o", folder.string() + "/", "--size", "64x36", "--fps", "10",
                      "--slides", "2"},
                     &log),
              0)
        << log;
    const auto frames = Frames(folder);
    // Two fades of one second, each slide standing a second after it: four seconds at least,
    // and the last frame still the second slide, whole.
    ASSERT_GE(frames.size(), 40u);
    // Six frames above the forty allow 0.6 s for the slides' timing to run over.
    EXPECT_LE(frames.size(), 46u);
    EXPECT_EQ(QImage(QString::fromStdString(frames.back().string())).pixel(32, 18) & 0xFFFFFFu,
              0x0000FFu);
}

TEST_F(RenderCommand, TheMelodyIsMixedIn) {
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "needs ffmpeg and ffprobe (Debian package ffmpeg)";
    // The MIDI melody has to be synthesised, which takes a sound font; either of these two will
    // do.
    if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !std::filesystem::exists("/usr/share/sounds/sf2/default-GM.sf2"))
        GTEST_SKIP() << "needs a sound font (Debian package timgm6mb-soundfont)";
    // A MIDI melody (synthesised) and a sampled one (decoded), each shorter than a second.
    for (const auto& [ext, bytes] :
         {std::pair{".mid", MidiNote(800)}, std::pair{".wav", SineWav(440, 700)}}) {
        // The checks sit in another function, so this adds the extension to their failure
        // messages. A failed ASSERT there leaves only that function, and the next melody is still
        // tried.
        SCOPED_TRACE(ext);
        ExpectLoopingMelody(ext, bytes);
    }
}

void RenderCommand::ExpectLoopingMelody(const std::string& ext,
                                        const std::vector<std::uint8_t>& bytes) {
    PackageDescription d = CrossfadeShow({qRgb(255, 0, 0)});
    d.Settings.Mute = 0;
    d.Settings.Loop = 1;
    TImgData melody = DefaultItemRecord();
    melody.Ext = ext;
    d.Melodies.push_back({melody, RawPayload(bytes)});
    const auto show = WriteShow(dir_, "music" + ext + ".pkg", d);
    const auto out = dir_ / ("music" + ext + ".mp4");
    std::string log;
    ASSERT_EQ(
        Render({show.string(), "-o", out.string(), "--size", "160x90", "--seconds", "3"}, &log), 0)
        << log;
    // The sound track is stereo at 48 kHz even though the melodies are of different kinds.
    EXPECT_EQ(Probe(out, "a", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
    EXPECT_NEAR(std::stod(Probe(out, "a", "stream=duration")), 3.0, 0.1);
    // The melody sounds in each second: it loops.
    const auto heard = SoundTrack(out);
    ASSERT_FALSE(heard.empty());
    // At 8000 samples a second, the 700 ms wave played once would end at sample 5600. The windows
    // starting at 8000 and 16000 can therefore be loud only if it is repeated.
    for (std::size_t second = 0; second < 3; ++second)
        EXPECT_GT(Peak(heard, second * 8000, (second + 1) * 8000), 1000) << "second " << second;
}

// An item's enter sound sounds when its slide comes, and only then: the first slide has none,
// the second (from one second on) has one.
TEST_F(RenderCommand, EnterSoundsAreMixedInWhenTheirSlidesCome) {
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "needs ffmpeg and ffprobe (Debian package ffmpeg)";
    PackageDescription d = CrossfadeShow({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    d.Settings.Mute = 0;
    d.EnterSounds.push_back({".wav", RawPayload(SineWav(660, 300))});
    // The 0 is the place of the sound in EnterSounds; it is set on the second item only.
    d.Items[1].Record.EnterSoundIndex = 0;
    const auto show = WriteShow(dir_, "enter.pkg", d);
    const auto out = dir_ / "enter.mp4";
    std::string log;
    ASSERT_EQ(
        Render({show.string(), "-o", out.string(), "--size", "160x90", "--seconds", "3"}, &log), 0)
        << log;
    const auto heard = SoundTrack(out);
    // The length is checked first because Peak gives 0 for samples that are not there, and the
    // silence check below would then pass on an empty track.
    ASSERT_GE(heard.size(), 3 * 8000u) << "no sound track of three seconds";
    // The limit is above 0 because lossy coding can leave faint samples where the source is
    // silent.
    EXPECT_LT(Peak(heard, 0, 8000), 100) << "sound during the first slide";
    EXPECT_GT(Peak(heard, 8000, 3 * 8000), 1000) << "the enter sound was not mixed in";
}

TEST_F(RenderCommand, BadCommandLinesAndFilesAreRefused) {
    // Status 2 stands for a command line that is refused, and 3 for one that is accepted but names
    // a file that is no package. Most cases change one thing in a working line: 321x180, for
    // instance, is one pixel wider than the size used above. The junk file is written while the
    // table is built, so it exists before the first run.
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {
        {{show_.string(), "-o", (dir_ / "x.avi").string()}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--size", "10x10"}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--size", "321x180"}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--fps", "0"}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--seconds", "1", "--slides", "2"}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--monitors", "6"}, 2},
        {{show_.string(), "-o", (dir_ / "x.mp4").string(), "--at", "Christmas"}, 2},
        {{show_.string()}, 2},
        {{dir_.Write("junk", Bytes("no package here")).string(), "-o", (dir_ / "x.mp4").string()},
         3},
    };
    for (const auto& c : cases) {
        std::string log;
        EXPECT_EQ(Render(c.Args, &log), c.Status) << c.Args.back() << ": " << log;
    }
    // The cases that name x.mp4 share the one path, so a file left behind by any of them shows up
    // here.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x.mp4"));
}

}  // namespace
}  // namespace lumivale::test
