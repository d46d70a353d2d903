#pragma once
// Runs real screen savers for the application tests: builds a saver (a copy of the runtime with
// a package appended), starts it with a chosen environment, watches its platform log, and
// always ends it. Every wait is bounded.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "package/PackageWriter.h"
#include "package/TestPackages.h"

namespace lumivale::test {

using namespace std::chrono_literals;

// A saver file named `name` in dir: the runtime followed by the package of `description`.
std::filesystem::path MakeSaver(const ScratchDir& dir, const std::string& name,
                                const PackageDescription& description);
// The runtime alone (no package).
std::filesystem::path CopyRuntime(const ScratchDir& dir, const std::string& name);

class SaverProcess {
  public:
    // Starts `program` with `args`; env entries replace or add variables (an empty value
    // removes one). The platform log goes to a file in dir; stderr to another.
    SaverProcess(const ScratchDir& dir, const std::filesystem::path& program,
                 const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    std::vector<std::string> Log() const;
    bool Logged(const std::string& line) const;
    // How many lines of the log begin with `prefix`.
    std::size_t CountLogged(const std::string& prefix) const;
    // Waits until the log holds the line; false after the timeout.
    bool WaitForLog(const std::string& line, std::chrono::milliseconds timeout = 10s) const;
    // The exit status once the process ended, nothing when it still runs after the timeout
    // (-1 when it was ended by a signal).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 10s);
    bool Running();
    // The process's peak resident memory so far, in KiB (VmHWM); 0 once it has ended.
    long PeakResidentKib() const;
    // Sends a signal to the process (SIGTERM, SIGINT).
    void Signal(int signal) const;
    std::string Stderr() const;
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path log_, stderr_;
};

// An X server for one test suite: Xvfb on a free display, with the given screens (one
// "WIDTHxHEIGHTxDEPTH" each). A test skips when Xvfb is not installed (Missing) and fails when
// it is installed but gives no display (Ok false, Failure says why).
class Xvfb {
  public:
    explicit Xvfb(const std::vector<std::string>& screens = {"1024x768x24"});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool Ok() const { return !display_.empty(); }
    std::string Failure() const { return failure_; }
    const std::string& Display() const { return display_; }  // ":N"

  private:
    ScratchDir logDir_;  // Xvfb's own messages, for the failure
    pid_t pid_ = -1;
    std::string display_, failure_;
};

// Runs a tool (xdotool ...) with DISPLAY set; its exit status, or -1 after the timeout.
int RunTool(const std::vector<std::string>& argv, const std::string& display,
            std::string* output = nullptr, std::chrono::milliseconds timeout = 10s);

// True when a program of that name is on the search path.
bool HaveProgram(const std::string& name);
// Empty when every program is on the search path, else the message a test skips with:
// "needs xdotool (not installed)".
std::string Missing(const std::vector<std::string>& programs);

// Waits until a mapped window of that exact title exists and has the keyboard focus, giving it
// the focus when nothing else does (no window manager runs); false after the timeout.
bool FocusWindow(const std::string& display, const std::string& title,
                 std::chrono::milliseconds timeout = 30s);

// The "item slot" of each "Trace Slide" line the saver has logged, in order.
std::vector<std::string> TracedSlides(const SaverProcess& saver);
// Waits until the saver has traced `count` slides; false after the timeout.
bool WaitForTracedSlides(const SaverProcess& saver, std::size_t count,
                         std::chrono::milliseconds timeout);
// Waits (bounded) until the saver has traced `count` slides; the slides traced by then.
std::vector<std::string> WaitForSlides(const SaverProcess& saver, std::size_t count,
                                       std::chrono::milliseconds timeout = 20s);

// Polls `condition` every `step` until it holds (true) or the timeout passes (false).
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = 50ms);

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace lumivale::test
