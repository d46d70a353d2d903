#include "host/DesktopParts.h"

#include <sys/stat.h>

#include <QImage>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumivale::test {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

SessionBus::SessionBus(const ScratchDir& dir) {
    if (!HaveProgram("dbus-daemon")) return;
    const auto socket = dir / "session-bus";
    address_ = "unix:path=" + socket.string();
    daemon_ = std::make_unique<SaverProcess>(
        dir, "dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--address=" + address_},
        std::map<std::string, std::string>{});
    ok_ = WaitUntil([&] { return std::filesystem::exists(socket); }, 10s);
}

FakeScreenSaverService::FakeScreenSaverService(const ScratchDir& dir, const SessionBus& bus,
                                               const std::string& services) {
    static int counter = 0;
    record_ = dir / ("screensaver-calls-" + std::to_string(++counter) + ".txt");
    process_ = std::make_unique<SaverProcess>(
        dir, LUMIVALE_FAKESCREENSAVER, std::vector<std::string>{record_.string(), services},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                                           {"QT_QPA_PLATFORM", "offscreen"}});
    ok_ = WaitUntil(
        [&] {
            const auto lines = Lines(record_);
            return !lines.empty() && lines[0] == "ready";
        },
        10s);
}

std::vector<std::string> FakeScreenSaverService::Calls() const {
    return Lines(record_);
}

std::string FakeScreenSaverService::WaitForCall(const std::string& prefix, std::size_t from,
                                                std::chrono::milliseconds timeout) const {
    std::string found;
    WaitUntil(
        [&] {
            const auto calls = Calls();
            for (std::size_t i = from; i < calls.size(); ++i)
                if (calls[i].rfind(prefix, 0) == 0) {
                    found = calls[i];
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

Weston::Weston(const ScratchDir& dir, int width, int height) {
    if (!HaveProgram("weston")) return;
    runtime_ = dir / "weston-runtime";
    std::filesystem::create_directories(runtime_);
    chmod(runtime_.c_str(), 0700);
    socket_ = "lumivale-test-wayland";
    process_ = std::make_unique<SaverProcess>(
        dir, "weston",
        std::vector<std::string>{"--backend=headless-backend.so", "--use-pixman", "--debug",
                                 "--socket=" + socket_, "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height), "--idle-time=0"},
        std::map<std::string, std::string>{
            {"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}});
    // The socket appears once the compositor listens; its shell starts its panel right after.
    ok_ = WaitUntil([&] { return std::filesystem::exists(runtime_ / socket_); }, 10s) &&
          process_->Running();
}

std::map<std::string, std::string> Weston::ClientEnv() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_.string()}};
}

QImage Weston::Screenshot() const {
    // weston-screenshooter writes "wayland-screenshot-<time>.png" into its working folder.
    const auto folder = runtime_ / "shots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command = "cd '" + folder.string() + "' && WAYLAND_DISPLAY=" + socket_ +
                                " XDG_RUNTIME_DIR='" + runtime_.string() + "' weston-screenshooter";
    if (RunTool({"sh", "-c", command}, "") != 0) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            return QImage(QString::fromStdString(entry.path().string()));
    return {};
}

}  // namespace lumivale::test
