/*
 * Runs the sound server and its recorder as child processes and makes the tones and tunes to play
 * through them. The server must be up before a recording is started, since the recorder connects
 * to its address. The recorder writes raw samples to a file, which is read afresh whenever levels
 * are asked for, so a test can watch the sound arrive while recording goes on. Ending a child also
 * reaps it.
 */
#include "sound/PulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// Starts a program with its output and errors sent to files. The parent gets the child's pid, or
// -1 if the fork failed; a program that cannot be run shows up later as a child that exited with
// 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& out, const std::filesystem::path& err) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer it is given, hence the copy, which must not be freed.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o >= 0) dup2(o, 1);
    if (e >= 0) dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Unlike exit, this skips the exit handlers and stream buffers the child inherited from the
    // test.
    _exit(127);
}

// Asks the child to end, waits about 2 s (100 times 20 ms), then kills it. Pids of 0 and below
// must be turned away, because kill would take them as a process group or as all processes it may
// signal.
void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Used both to ask the recorder for its rate and to turn sample positions into time. The sink's
// own rate is spelled out in the server's arguments.
constexpr int kRate = 8000;

void PutLe(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

void PutBe(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

// Returns once the socket exists, the server has exited, or about 5 s (250 times 20 ms) have
// passed; Ok() tells whether the socket was seen.
PulseServer::PulseServer(const std::filesystem::path& folder)
    : folder_(folder), socket_(folder / "native") {
    std::filesystem::create_directories(folder_ / "home");
    std::filesystem::create_directories(folder_ / "run");
    chmod((folder_ / "run").c_str(), 0700);
    // -n: no default configuration; root is allowed outside system mode with a warning.
    pid_ = Spawn(
        {"pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
         "--use-pid-file=no", "--disable-shm=yes", "-L",
         "module-null-sink sink_name=test rate=8000 channels=1", "-L",
         "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1"},
        {"HOME=" + (folder_ / "home").string(), "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
         "XDG_CONFIG_HOME=" + (folder_ / "home").string()},
        folder_ / "pulse.out", folder_ / "pulse.err");
    for (int i = 0; i < 250 && !ok_; ++i) {
        std::this_thread::sleep_for(20ms);
        ok_ = std::filesystem::exists(socket_);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child is already reaped, so its pid may be reused and must not be signalled by
            // the destructor.
            pid_ = -1;
            return;
        }
    }
}

std::string PulseServer::Log() const {
    std::ifstream in(folder_ / "pulse.err");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PulseServer::~PulseServer() {
    End(pid_);
}

MonitorRecording::MonitorRecording(const PulseServer& server, const std::filesystem::path& file)
    : file_(file) {
    pid_ = Spawn({"parec", "-d", "test.monitor", "--raw", "--format=s16le",
                  "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"},
                 {"PULSE_SERVER=" + server.Address()}, file_, file_.string() + ".err");
}

MonitorRecording::~MonitorRecording() {
    End(pid_);
}

std::vector<std::int16_t> MonitorRecording::Stop() {
    End(pid_);
    // Keeps the destructor from ending the same pid again.
    pid_ = -1;
    return Samples();
}

// Looks at the samples before the clock, so even a zero timeout gets one look. The peak must
// exceed the level, not just reach it.
bool MonitorRecording::WaitForLevel(int level, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Peak(Samples()) <= level) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Gives no samples while the file does not exist yet. The recorder may be in the middle of a
// write, so an odd last byte is left out: 5 bytes give 2 samples.
std::vector<std::int16_t> MonitorRecording::Samples() const {
    std::ifstream in(file_, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            std::int16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
}

int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

int FirstSoundMs(const std::vector<std::int16_t>& samples, int level) {
    // At 8000 samples a second, sample 12000 is at 1500 ms.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > level) return int(i * 1000 / kRate);
    return -1;
}

std::vector<std::uint8_t> SineWav(int hz, int ms, int rate) {
    // For 800 ms at 22050 Hz this is 17640 samples. The product is taken in 32 bits, so rate times
    // ms must stay below 2^32.
    const std::uint32_t count = std::uint32_t(rate) * std::uint32_t(ms) / 1000;
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, then two bytes a sample.
    PutLe(b, 36 + count * 2, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(std::uint8_t(c));
    PutLe(b, 16, 4);
    PutLe(b, 1, 2);  // PCM
    PutLe(b, 1, 2);  // mono
    PutLe(b, std::uint32_t(rate), 4);
    PutLe(b, std::uint32_t(rate) * 2, 4);
    PutLe(b, 2, 2);
    PutLe(b, 16, 2);
    for (char c : std::string("data")) b.push_back(std::uint8_t(c));
    PutLe(b, count * 2, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double v = std::sin(2 * M_PI * hz * double(i) / rate) * 16000;
        PutLe(b, std::uint32_t(std::int16_t(v)) & 0xFFFF, 2);
    }
    return b;
}

std::vector<std::uint8_t> MidiTune(int ms) {
    // 480 ticks a quarter note at 500000 us: 1 ms is 0.96 ticks.
    std::vector<std::uint8_t> track;
    // A note lasts 240 ticks, which is 250 ms, so 1500 ms gives 6 notes; shorter requests still
    // get one.
    const int notes = std::max(1, ms / 250);
    // Writes a variable-length number: seven bits a byte, highest first, with the top bit set on
    // all but the last. 240 becomes 81 70.
    const auto delta = [&track](std::uint32_t ticks) {
        std::uint8_t bytes[4];
        int n = 0;
        bytes[n++] = ticks & 0x7F;
        while (ticks >>= 7) bytes[n++] = std::uint8_t(0x80 | (ticks & 0x7F));
        while (n > 0) track.push_back(bytes[--n]);
    };
    delta(0);
    track.insert(track.end(), {0xC0, 0});  // piano
    for (int i = 0; i < notes; ++i) {
        delta(0);
        track.insert(track.end(), {0x90, std::uint8_t(60 + (i % 8)), 110});
        delta(240);
        track.insert(track.end(), {0x80, std::uint8_t(60 + (i % 8)), 0});
    }
    delta(0);
    // The end-of-track event, which a MIDI track must close with.
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> b = {'M', 'T', 'h', 'd'};
    PutBe(b, 6, 4);
    PutBe(b, 0, 2);
    PutBe(b, 1, 2);
    PutBe(b, 480, 2);
    for (char c : std::string("MTrk")) b.push_back(std::uint8_t(c));
    // The chunk header states the track's length, so the track is built first and appended after
    // it.
    PutBe(b, std::uint32_t(track.size()), 4);
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

}  // namespace lumivale::test
