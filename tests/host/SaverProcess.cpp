/*
 * Starts child processes with posix_spawnp, polls them until they exit or a deadline passes, and
 * reads back what they left in files. A saver is made by appending a package to a copy of the
 * runtime, then run with a log path of its own in its environment, and the log queries read that
 * file afresh on each call. Its exit status can be collected from the system only once, so it is
 * kept, and later waits and signals go by the kept value. The X server uses the same start and
 * kill helpers and reports its display number through a pipe. The tool runner and the slide waits
 * are built on these parts.
 */
#include "host/SaverProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumivale::test {
namespace {

// Inherited entries whose name is in `changes` are left out first, then the non-empty changes are
// added. An empty value is therefore dropped in both passes, which is how a variable gets removed.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // "DISPLAY=:0" gives "DISPLAY". Only the first '=' separates, so a value may itself
        // contain '='.
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.contains(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unchanged while it is in use. The closing null is the end mark that the exec family requires of
// argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Starts argv with the environment; stdin from /dev/null, stdout and stderr to files (or
// /dev/null), the extra descriptor kept open when given.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& out,
            const std::string& err, int keepFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The mode lets only the owner read and write a file created here, and O_TRUNC empties one
    // that already exists.
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)keepFd;
    auto a = Pointers(argv);
    auto e = Pointers(env);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, and on failure the content of
    // pid is unspecified, so it is set back to -1 for the callers to test. A name without a slash
    // is looked up on PATH, which is how "Xvfb" and "xdotool" are found.
    if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls with WNOHANG, since waitpid has no timeout of its own. Nothing is returned while the child
// still runs; a result means it is reaped and its pid must not be used again.
std::optional<int> WaitPid(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t r = waitpid(pid, &raw, WNOHANG);
        if (r == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // An error, such as a child that was already reaped, will not change by waiting, so it
        // ends the loop at once.
        if (r < 0) return -1;
        // The deadline is looked at only after waitpid, so a timeout of 0 ms still asks once.
        // SaverProcess::Running depends on that.
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// SIGTERM comes first so that the child can clean up, and SIGKILL, which cannot be caught, follows
// after two seconds. Waiting after each signal also reaps the child, so no zombie is left.
void KillAndReap(pid_t pid) {
    kill(pid, SIGTERM);
    if (!WaitPid(pid, 2s)) {
        kill(pid, SIGKILL);
        WaitPid(pid, 2s);
    }
}

// A file that does not exist yet reads as an empty string, so a log can be polled before the saver
// has created it.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::filesystem::path CopyRuntime(const ScratchDir& dir, const std::string& name) {
    const auto path = dir / name;
    std::filesystem::copy_file(LUMIVALE_SAVER, path,
                               std::filesystem::copy_options::overwrite_existing);
    // The owner needs write permission for the package to be appended and execute permission for
    // the saver to be started.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::filesystem::path MakeSaver(const ScratchDir& dir, const std::string& name,
                                const PackageDescription& description) {
    const auto path = CopyRuntime(dir, name);
    const auto package = WritePackageToMemory(description);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is then complete, and no longer open for writing, when a test starts it; Linux refuses
    // to execute a file that is open for writing.
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(package.data()),
               static_cast<std::streamsize>(package.size()));
    return path;
}

SaverProcess::SaverProcess(const ScratchDir& dir, const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
    // Counted over the whole test program, so several savers run from one folder keep separate
    // files: platform-1.log, platform-2.log and so on.
    static int counter = 0;
    const std::string tag = std::to_string(++counter);
    log_ = dir / ("platform-" + tag + ".log");
    stderr_ = dir / ("stderr-" + tag + ".txt");
    auto changes = env;
    // Set after the caller's entries are copied, so this path wins over one given in `env`.
    changes["LUMIVALE_FAKE_PLATFORM_LOG"] = log_.string();
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = Spawn(argv, Environment(changes), "", stderr_.string());
}

SaverProcess::~SaverProcess() {
    // Once status_ is set the pid has been reaped and the system may give it to another process,
    // so it must not be signalled.
    if (pid_ > 0 && !status_) KillAndReap(pid_);
}

std::vector<std::string> SaverProcess::Log() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines, whereas CountLogged matches beginnings: "Trace Input ActivationLost" is
// counted for the prefix "Trace Input " but is not found here under it.
bool SaverProcess::Logged(const std::string& line) const {
    const auto lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t SaverProcess::CountLogged(const std::string& prefix) const {
    const auto lines = Log();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

bool SaverProcess::WaitForLog(const std::string& line, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!Logged(line)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::optional<int> SaverProcess::WaitForExit(std::chrono::milliseconds timeout) {
    // After the first result the child is gone and a further waitpid would fail, so the stored
    // status answers every later call.
    if (!status_ && pid_ > 0) status_ = WaitPid(pid_, timeout);
    return status_;
}

bool SaverProcess::Running() {
    return !WaitForExit(0ms).has_value();
}

long SaverProcess::PeakResidentKib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void SaverProcess::Signal(int signal) const {
    // The same guard as in the destructor: a pid that was already reaped may belong to another
    // process.
    if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::string SaverProcess::Stderr() const {
    return ReadText(stderr_);
}

Xvfb::Xvfb(const std::vector<std::string>& screens) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // Xvfb writes the display number it chose to the descriptor given with -displayfd; the
    // write end stays open in the child because it is not close-on-exec.
    // -noreset: the server would otherwise start afresh (pointer in the middle) whenever its
    // last client leaves, as every xdotool call does.
    std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                  "-nolisten", "tcp",        "-noreset"};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        argv.push_back("-screen");
        argv.push_back(std::to_string(i));
        argv.push_back(screens[i]);
    }
    const auto log = logDir_ / "xvfb.log";
    pid_ = Spawn(argv, Environment({}), "", log.string(), fds[1]);
    // With the parent's copy of the write end closed, the read below sees end of file if the
    // server dies early, instead of waiting out the deadline.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        failure_ = "Xvfb could not be started";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Reads one byte at a time up to the newline, so "99\n" becomes ":99". Polling in 100 ms
    // slices keeps the deadline in force while the server is silent.
    while (std::chrono::steady_clock::now() < end) {
        if (poll(&p, 1, 100) > 0) {
            char c = 0;
            const ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') break;
            number += c;
        }
    }
    close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
    else
        failure_ = "Xvfb gave no display within 10 s:\n" + ReadText(log);
}

Xvfb::~Xvfb() {
    if (pid_ > 0) KillAndReap(pid_);
}

int RunTool(const std::vector<std::string>& argv, const std::string& display, std::string* output,
            std::chrono::milliseconds timeout) {
    ScratchDir dir;
    const auto out = dir / "out";
    const pid_t pid = Spawn(argv, Environment({{"DISPLAY", display}}), out.string(), "");
    if (pid < 0) return -1;
    const auto status = WaitPid(pid, timeout);
    if (!status) {
        KillAndReap(pid);
        // A tool that did not start, ran out of time or was ended by a signal gives -1. In the
        // first two cases `output` is left untouched.
        return -1;
    }
    if (output) *output = ReadText(out);
    return *status;
}

bool HaveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    // An empty entry in PATH yields the bare name, which access looks up in the current folder.
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');)
        if (access((std::filesystem::path(d) / name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string Missing(const std::vector<std::string>& programs) {
    std::string missing;
    // Two missing programs give "needs Xvfb, xdotool (not installed)".
    for (const auto& p : programs)
        if (!HaveProgram(p)) missing += (missing.empty() ? "" : ", ") + p;
    return missing.empty() ? missing : "needs " + missing + " (not installed)";
}

bool FocusWindow(const std::string& display, const std::string& title,
                 std::chrono::milliseconds timeout) {
    // search --sync waits for the window to be mapped; windowfocus --sync until it has the
    // keyboard.
    return RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$",
                    "windowfocus", "--sync"},
                   display, nullptr, timeout) == 0;
}

std::vector<std::string> TracedSlides(const SaverProcess& saver) {
    std::vector<std::string> slides;
    for (const auto& line : saver.Log())
        if (line.rfind("Trace Slide ", 0) == 0) slides.push_back(line.substr(12));
    return slides;
}

bool WaitForTracedSlides(const SaverProcess& saver, std::size_t count,
                         std::chrono::milliseconds timeout) {
    // At least `count`, not exactly, because more than one slide may be traced between two polls.
    return WaitUntil([&] { return TracedSlides(saver).size() >= count; }, timeout, 20ms);
}

std::vector<std::string> WaitForSlides(const SaverProcess& saver, std::size_t count,
                                       std::chrono::milliseconds timeout) {
    // The result is ignored on purpose: after a timeout the caller gets the shorter list and can
    // show which slides did appear.
    WaitForTracedSlides(saver, count, timeout);
    return TracedSlides(saver);
}

}  // namespace lumivale::test
