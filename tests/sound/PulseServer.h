#pragma once
// A private PulseAudio server for one test: a null sink named "test" on a socket in a scratch
// folder, started and ended by the test, whatever session (or none) the machine has. What the
// players send to it is recorded from the sink's monitor.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivale::test {

class PulseServer {
  public:
    explicit PulseServer(const std::filesystem::path& folder);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool Ok() const { return ok_; }
    // What the server said (why it did not start).
    std::string Log() const;
    // The value of PULSE_SERVER for the programs that should play to it.
    std::string Address() const { return "unix:" + socket_.string(); }

  private:
    std::filesystem::path folder_, socket_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

// Records the sink's monitor (16-bit mono samples at 8 kHz) for the duration.
class MonitorRecording {
  public:
    MonitorRecording(const PulseServer& server, const std::filesystem::path& file);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;
    // The samples recorded so far.
    std::vector<std::int16_t> Samples() const;
    // Waits until a sample louder than `level` was recorded; false after the timeout.
    bool WaitForLevel(int level, std::chrono::milliseconds timeout) const;
    // Ends the recording; the samples recorded.
    std::vector<std::int16_t> Stop();

  private:
    std::filesystem::path file_;
    pid_t pid_ = -1;
};

// The largest sample magnitude.
int Peak(const std::vector<std::int16_t>& samples);
// Milliseconds from the start of the recording to the first sample above `level`; -1 if none.
int FirstSoundMs(const std::vector<std::int16_t>& samples, int level = 300);

// A 16-bit mono WAV file of a sine tone.
std::vector<std::uint8_t> SineWav(int hz, int ms, int rate = 22050);
// A type-0 MIDI file playing a few notes on a piano for about `ms`.
std::vector<std::uint8_t> MidiTune(int ms);

}  // namespace lumivale::test
