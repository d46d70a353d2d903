// lumivale-pack render: the show of a saver, drawn offscreen on a virtual clock as fast as the
// machine allows, into a video file or a folder of PNG frames.
#include <QDateTime>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "Commands.h"
#include "ProgressBar.h"
#include "base/TempFolder.h"
#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "showrender/OffscreenShow.h"
#include "sound/SaverMusic.h"
#include "videoexport/FrameFolder.h"
#include "videoexport/SoundMixer.h"
#include "videoexport/VideoEncoder.h"

namespace lumivale::pack {
namespace {

constexpr std::int32_t kMaxSide = 7680;
constexpr double kMaxSeconds = 24 * 3600;
// A show that stands still this long (no timer set, nothing moving) will show no further slide.
constexpr std::int64_t kStillMs = 60'000;

struct RenderOptions {
    std::string Saver, Out, Preset = "ultrafast";
    std::int32_t Width = 1920, Height = 1080, Fps = 30, Monitors = 1;
    double Seconds = 60;
    std::optional<std::int64_t> Slides;
    std::uint64_t Seed = 0;
    QDateTime At;
};

std::optional<long long> WholeNumber(const std::string& text, long long min, long long max) {
    // The largest long long has 19 digits, so longer text cannot be a valid value. Nineteen nines
    // pass this test but make stoll throw, which also ends in nullopt.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // stoll stops quietly at the first character it cannot use; comparing the used length refuses
    // input such as 30fps.
    if (used != text.size() || v < min || v > max) return std::nullopt;
    return v;
}

// "2026-12-24 18:00", with seconds or a T between date and time too; local time.
QDateTime ParseStart(const std::string& text) {
    const QString s = QString::fromStdString(text).trimmed().replace('T', ' ');
    // The longest format is tried first, and each must match the whole text. 2026-12-24T18:00 has
    // lost its T by now, fails the first format and matches the second; a date alone means
    // midnight.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(s, QString::fromLatin1(format));
        if (t.isValid()) return t;
    }
    return {};
}

// Parses the command line; an empty string means success, else the problem.
std::string ParseRender(const Args& args, RenderOptions& o) {
    // Seconds has a default of 60, so its value cannot tell whether the option was given. This
    // flag can, and the check against --slides needs it.
    bool seconds = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches no branch for options and is
        // reported as an unexpected argument.
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue) {
            o.Out = args[++i];
        } else if (a == "--size" && hasValue) {
            const std::string v = args[++i];
            // For 1920x1080 the x is at 4, which gives 1920 and 1080. In 1920x1080x2 the second
            // part is 1080x2, which WholeNumber refuses.
            const auto x = v.find('x');
            const auto w =
                x == std::string::npos ? std::nullopt : WholeNumber(v.substr(0, x), 16, kMaxSide);
            const auto h =
                x == std::string::npos ? std::nullopt : WholeNumber(v.substr(x + 1), 16, kMaxSide);
            if (!w || !h) return "--size wants WIDTHxHEIGHT, each 16 to 7680, not \"" + v + "\"";
            o.Width = std::int32_t(*w);
            o.Height = std::int32_t(*h);
        } else if (a == "--fps" && hasValue) {
            const auto v = WholeNumber(args[++i], 1, 240);
            if (!v) return "--fps wants a whole number from 1 to 240";
            o.Fps = std::int32_t(*v);
        } else if (a == "--seconds" && hasValue) {
            const std::string v = args[++i];
            try {
                std::size_t used = 0;
                o.Seconds = std::stod(v, &used);
                if (used != v.size()) throw std::invalid_argument(v);
            } catch (const std::exception&) {
                return "--seconds wants a number, not \"" + v + "\"";
            }
            // Written as a negated range so that NaN, which stod accepts as text, is refused too:
            // every comparison with it is false.
            if (!(o.Seconds > 0 && o.Seconds <= kMaxSeconds))
                return "--seconds wants more than 0 and at most 86400";
            seconds = true;
        } else if (a == "--slides" && hasValue) {
            const auto v = WholeNumber(args[++i], 1, 100000);
            if (!v) return "--slides wants a whole number from 1 to 100000";
            o.Slides = *v;
        } else if (a == "--monitors" && hasValue) {
            const auto v = WholeNumber(args[++i], 1, MaxMonitors);
            if (!v) return "--monitors wants 1 to 5";
            o.Monitors = std::int32_t(*v);
        } else if (a == "--seed" && hasValue) {
            const auto v = WholeNumber(args[++i], 0, std::numeric_limits<long long>::max());
            if (!v) return "--seed wants a whole number of 0 or more";
            o.Seed = std::uint64_t(*v);
        } else if (a == "--at" && hasValue) {
            o.At = ParseStart(args[++i]);
            if (!o.At.isValid()) return "--at wants a time like \"2026-12-24 18:00\"";
        } else if (a == "--preset" && hasValue) {
            o.Preset = args[++i];
            static const std::set<std::string> kPresets = {"ultrafast", "superfast", "veryfast",
                                                           "faster",    "fast",      "medium",
                                                           "slow",      "slower",    "veryslow"};
            if (!kPresets.contains(o.Preset))
                return "--preset wants an x264 preset, ultrafast to veryslow";
        } else if (o.Saver.empty() && !a.starts_with("-")) {
            o.Saver = a;
        } else {
            return "unexpected argument \"" + a + "\"";
        }
    }
    if (o.Saver.empty() || o.Out.empty()) return "render needs SAVER and -o OUT";
    if (seconds && o.Slides) return "give --seconds or --slides, not both";
    return {};
}

bool IsFolderTarget(const std::string& out) {
    std::error_code ec;
    // The trailing slash lets a folder be named that does not exist yet. With the error code, a
    // path that cannot be examined counts as no folder instead of throwing.
    return out.ends_with('/') || std::filesystem::is_directory(out, ec);
}

// Makes Qt's painting work without a display: the renderer never opens a window.
std::unique_ptr<QGuiApplication> OffscreenApplication() {
    // An existing application object is used as it is, since Qt allows only one; the caller then
    // holds a null pointer, which is fine because it only keeps the object alive.
    if (QCoreApplication::instance()) return nullptr;
    // Qt reads this variable while the application object is constructed, so it has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "lumivale-pack";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int Render(const Args& args) {
    RenderOptions o;
    if (const std::string problem = ParseRender(args, o); !problem.empty()) return Usage(problem);
    const bool folder = IsFolderTarget(o.Out);
    if (!folder && !TVideoEncoder::KnownExtension(o.Out))
        return Usage("-o wants a .mp4 or .webm file, or a folder (ending in /) for PNG frames");
    // Checked here and not while parsing, because it depends on the kind of output: PNG frames may
    // have odd sizes.
    if (!folder && (o.Width % 2 || o.Height % 2))
        return Usage("a video's width and height must be even");
    try {
        // A separate look at the signature gives a file without a package its own exit status
        // before Qt and the show are set up.
        if (!HasSignature(FileByteSource(o.Saver))) {
            PrintError(o.Saver + ": no package found");
            return kExitNoSignature;
        }
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitUnreadable;
    }
    const auto app = OffscreenApplication();
    // The saver's own music logic, its players sounding into the mixer; declared before the
    // show, whose slides start enter sounds.
    TSoundMixer mixer(TVideoEncoder::kSampleRate);
    TRandom musicRandom;
    // The music draws from a generator of its own, seeded from the same --seed value with some
    // bits flipped, so that the two seeds differ.
    musicRandom.Seed(o.Seed ^ 0xA5A5A5A5ull);
    std::unique_ptr<TSaverMusic> music;
    std::unique_ptr<TOffscreenShow> show;
    try {
        show = std::make_unique<TOffscreenShow>(
            TOffscreenShowSetup{.PackageFile = o.Saver,
                                .Width = o.Width,
                                .Height = o.Height,
                                .Monitors = o.Monitors,
                                .Seed = o.Seed,
                                .StartTime = o.At,
                                .LoadEnterSound =
                                    [&music](std::int32_t index) {
                                        // The callback holds a reference to the pointer, not the
                                        // object. It is still null while the show is being
                                        // constructed, and stays null for a muted or silent saver;
                                        // the request is then ignored.
                                        if (music) music->LoadEnterSound(index);
                                    },
                                .Present = {}});
        // The package belongs to the show, and the music is given a pointer to it, so the music
        // can be made only after the show.
        const TPackage& package = show->Package();
        if (!show->Config().Mute && (!package.Melodies.empty() || !package.EnterSounds.empty()))
            music = std::make_unique<TSaverMusic>(
                TSaverMusicSetup{.Package = &package,
                                 .PackageFile = o.Saver,
                                 .Config = show->Config(),
                                 .UserPlaylist = {},
                                 .TempFolder = TempFolder(),
                                 .Random = &musicRandom,
                                 .MakePlayer = [&mixer] { return mixer.MakePlayer(); }});
    } catch (const std::exception& e) {
        PrintError(o.Saver + ": " + e.what());
        return kExitUnreadable;
    }
    // A video is written under a hidden name beside OUT and takes its name once it is whole.
    const std::filesystem::path target(o.Out);
    // Being in the same folder, the later rename stays within one file system. The extension
    // remains last: out/show.mp4 is written as out/.partial-show.mp4.
    const std::filesystem::path partial =
        target.parent_path() / (".partial-" + target.filename().string());
    try {
        std::unique_ptr<TVideoEncoder> video;
        std::unique_ptr<TFrameFolder> frames;
        if (folder) {
            frames = std::make_unique<TFrameFolder>(o.Out);
        } else {
            video =
                std::make_unique<TVideoEncoder>(partial, TVideoSettings{.Width = o.Width,
                                                                        .Height = o.Height,
                                                                        .Fps = o.Fps,
                                                                        .Sound = music != nullptr,
                                                                        .Preset = o.Preset});
        }
        const auto started = std::chrono::steady_clock::now();
        // 60 seconds at 30 fps make 1800 frames. 0.01 seconds would round to 0, so at least one
        // frame is asked for. With --slides the number is not known beforehand and 0 is not used
        // as a limit.
        const std::int64_t frameTotal =
            o.Slides ? 0 : std::max<std::int64_t>(1, std::llround(o.Seconds * o.Fps));
        std::int64_t written = 0;
        // The show time at which the present standstill began, or -1 while something still moves
        // or is due.
        std::int64_t stillSince = -1;
        std::vector<double> drawMs;  // what drawing each frame took
        double encodeSeconds = 0;
        ProgressBar bar(1, o.Slides ? "slides" : "frames");
        if (music) music->Start();
        for (std::int64_t i = 0;; ++i) {
            if (!o.Slides && i >= frameTotal) break;
            // Worked out from the frame number each time, so rounding does not add up: at 30 fps
            // the times are 0, 33, 66 and 100 ms, and frame 30 falls on exactly 1000.
            const std::int64_t ms = i * 1000 / o.Fps;
            const auto drawStart = std::chrono::steady_clock::now();
            const TBitmap32& frame = show->FrameAt(ms);
            const auto drawEnd = std::chrono::steady_clock::now();
            drawMs.push_back(
                std::chrono::duration<double, std::milli>(drawEnd - drawStart).count());
            if (o.Slides) {
                // Tested after drawing but before the frame is stored. With --slides 3, the frame
                // that brings in the fourth slide is drawn and timed, yet does not reach the
                // output.
                if (show->SlidesShown() > *o.Slides) break;  // the next slide begins
                // Still means that no slide change is scheduled, the engine is not active and the
                // slide is not moving. A single frame where one of these fails resets the count.
                const bool still = !show->NextSlideChange() &&
                                   !show->Slideshow().Engine().Active() &&
                                   !show->Slideshow().SlideMoving();
                stillSince = still ? (stillSince < 0 ? ms : stillSince) : -1;
                // A show that would never reach the wanted number of slides ends here and not in
                // an endless loop. What has been written so far is finished as a normal result.
                if (stillSince >= 0 && ms - stillSince > kStillMs) {
                    std::fprintf(stderr, "lumivale-pack: the show stands still after %lld slides\n",
                                 static_cast<long long>(show->SlidesShown()));
                    break;
                }
                // The same limit of one day that --seconds has, for a show that keeps moving
                // without reaching its slide count.
                if (ms > std::int64_t(kMaxSeconds * 1000)) break;
            }
            if (video) video->AddFrame(frame);
            if (video && music) {
                // The samples of this frame's time, from the first sample of this frame to
                // the first of the next.
                const std::int64_t rate = TVideoEncoder::kSampleRate;
                // Neighbouring frames share a boundary, so no sample is lost or mixed twice even
                // when the rate does not divide evenly. A rate of 1000 at 30 fps would give 33, 33
                // and 34 samples, together exactly 100 ms.
                const std::int64_t from = i * rate / o.Fps, to = (i + 1) * rate / o.Fps;
                video->AddSamples(mixer.Mix(std::size_t(to - from)));
            }
            if (frames) frames->AddFrame(frame);
            // Counted from the end of drawing, so for a video it covers the mixing of sound as
            // well as the encoder.
            encodeSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - drawEnd).count();
            ++written;
            if (o.Slides)
                bar.Update(std::uint64_t(std::min(show->SlidesShown(), *o.Slides)),
                           std::uint64_t(*o.Slides));
            else
                bar.Update(std::uint64_t(written), std::uint64_t(frameTotal));
        }
        if (video) {
            video->Finish();
            // The encoder is finished and destroyed before the rename, so the final name appears
            // only on a completed file. An older file of that name is replaced at this point and
            // not earlier.
            video.reset();
            std::filesystem::rename(partial, target);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double showSeconds = double(written) / o.Fps;
        // Sorting loses the order of the frames, which is no longer needed; the quantiles are read
        // by position.
        std::sort(drawMs.begin(), drawMs.end());
        const auto quantile = [&](double q) {
            // With 100 frames the 0.95 quantile is 0.95 * 99 = 94.05, so index 94. The empty case
            // is answered first because size() - 1 would wrap around.
            return drawMs.empty() ? 0.0 : drawMs[std::size_t(q * double(drawMs.size() - 1))];
        };
        std::printf(
            "%s: %lld frames of %dx%d at %d fps (%.2f s of show) in %.2f s, %.1fx real "
            "time; drawing a frame %.2f ms (p50), %.2f ms (p95); encoding %.2f ms\n",
            o.Out.c_str(), static_cast<long long>(written), o.Width, o.Height, o.Fps, showSeconds,
            wall, wall > 0 ? showSeconds / wall : 0.0, quantile(0.5), quantile(0.95),
            written ? encodeSeconds * 1000 / double(written) : 0.0);
        return kExitOk;
    } catch (const std::exception& e) {
        PrintError(e.what());
        // The encoder was local to the try block and is already destroyed, so nothing holds the
        // partial file any more. A file already at the target is left as it was unless the rename
        // had succeeded.
        if (!folder) RemoveTemporaryFile(partial);
        return kExitNotFound;
    }
}

}  // namespace lumivale::pack
