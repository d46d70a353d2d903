/*
 * Each desktop part is a child process whose constructor starts it, then polls for up to ten
 * seconds for a sign that it is ready: a socket in a folder, or a first line in a record file.
 * Only that wait sets ok_, so an early return leaves the part not Ok with no process behind it.
 * The parts build on each other by order: the bus gives its address to the fake service, and the
 * ordinary user must be able to run programs before sway is tried. Clients reach a compositor
 * through ClientEnv, while screenshots run command-line tools against the same socket and load the
 * file they leave.
 */
#include "host/DesktopParts.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumivale::test {
namespace {

// A file that does not exist yet gives an empty list, so pollers may call this before the other
// process has created it.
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
    // --nofork keeps the daemon in the process started here, so daemon_ holds the daemon itself
    // and not a parent that exits at once.
    daemon_ = std::make_unique<SaverProcess>(
        dir, "dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--nopidfile", "--address=" + address_},
        std::map<std::string, std::string>{});
    ok_ = WaitUntil([&] { return std::filesystem::exists(socket); }, 10s);
}

FakeScreenSaverService::FakeScreenSaverService(const ScratchDir& dir, const SessionBus& bus,
                                               const std::string& services) {
    // The fake service appends to its record, so each one gets a file of its own: with a shared
    // name, a second service would look ready on the first one's "ready" line.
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
    // The mode create_directories gives depends on the umask; a runtime folder has to be private
    // to its user.
    chmod(runtime_.c_str(), 0700);
    socket_ = "lumivale-test-wayland";
    // --debug is what lets weston-screenshooter take pictures, and --idle-time=0 keeps the output
    // from going blank during a long test.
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

// The socket is a bare name that clients look up inside XDG_RUNTIME_DIR, so the two values only
// work together.
std::map<std::string, std::string> Weston::ClientEnv() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_.string()}};
}

QImage Weston::Screenshot() const {
    // weston-screenshooter writes "wayland-screenshot-<time>.png" into its working folder.
    const auto folder = runtime_ / "shots";
    // The picture's name is not known beforehand and is found by its extension, so older pictures
    // must be gone first.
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

std::optional<QRgb> RootPixel(const std::string& display, QPoint point) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<QRgb> pixel;
    // xcb_connect returns an object even when it fails, so the error is asked for here and the
    // disconnect below runs in both cases.
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(point.x()),
                          static_cast<std::int16_t>(point.y()), 1, 1, ~0u),
            nullptr);
        std::uint32_t value = 0;
        // The reply is null when the server refuses the request, for example for a point outside
        // the root; pixel then stays empty, and freeing null does nothing.
        if (image != nullptr && xcb_get_image_data_length(image) >= 4) {
            std::memcpy(&value, xcb_get_image_data(image), 4);
            // Drops the unused top byte, so 0xFF0000FF becomes 0x0000FF. qRgb() sets that byte, so
            // a caller has to mask its colour as well before comparing.
            pixel = value & 0xFFFFFF;
        }
        std::free(image);
    }
    xcb_disconnect(c);
    return pixel;
}

OrdinaryUser::OrdinaryUser() : root_(geteuid() == 0) {
    uid_ = root_ ? 65534 : geteuid();
    gid_ = root_ ? 65534 : getegid();
    // Only root needs setpriv, as any other user runs the programs directly.
    if (root_ && !HaveProgram("setpriv")) missing_ = "needs setpriv to run as a user";
}

std::vector<std::string> OrdinaryUser::Command(const std::vector<std::string>& argv) const {
    if (!root_) return argv;
    // The ids must match uid_ and gid_, or the files handed over by Own belong to someone else.
    // "--" ends setpriv's options, so those of the program reach the program. setpriv then becomes
    // the program, so the process id stays the same.
    std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// Changes this one path and nothing inside it, so a folder's contents need calls of their own.
// Without root the chown names the user's own ids.
bool OrdinaryUser::Own(const std::filesystem::path& path) const {
    return chown(path.c_str(), uid_, gid_) == 0 &&
           chmod(path.c_str(), std::filesystem::is_directory(path) ? 0700 : 0755) == 0;
}

Sway::Sway(const ScratchDir& dir, const OrdinaryUser& user, int width, int height) {
    if (!HaveProgram("sway") || !user.Missing().empty()) return;
    runtime_ = dir / "sway-runtime";
    std::filesystem::create_directories(runtime_);
    const auto config = dir / "sway-config";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is handed over and sway reads it. A size of 320 by 240 gives "output * mode
    // --custom 320x240".
    std::ofstream(config) << "output * mode --custom " << width << "x" << height << "\n"
                          << "bar {\n  position top\n  status_command while true; do echo "
                             "bar; sleep 60; done\n}\n";
    if (!user.Own(runtime_) || !user.Own(config)) return;
    socket_ = "lumivale-test-sway";
    // argv[0] is setpriv under root and sway otherwise; the process takes the program apart from
    // its arguments.
    const std::vector<std::string> argv =
        user.Command({"sway", "--config", config.string(), "--debug"});
    process_ = std::make_unique<SaverProcess>(
        dir, argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()),
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime_.string()},
                                           {"HOME", runtime_.string()},
                                           {"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"SWAYSOCK", (runtime_ / "sway-ipc.sock").string()},
                                           {"DISPLAY", ""}});
    // sway names its socket "wayland-N"; the first one it makes is the one.
    ok_ = WaitUntil(
              [&] {
                  for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
                      const std::string name = entry.path().filename().string();
                      // A lock file lies beside the socket: "wayland-1" is taken, "wayland-1.lock"
                      // is refused for its dot.
                      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
                          socket_ = name;
                          return true;
                      }
                  }
                  // A sway that has ended stops the wait at once instead of using up the ten
                  // seconds; the Running check after the wait then makes ok_ false.
                  return !process_->Running();
              },
              10s) &&
          process_->Running();
}

std::map<std::string, std::string> Sway::ClientEnv() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_.string()}};
}

QImage Sway::Screenshot() const {
    const auto shot = runtime_ / "shot.png";
    // With the old picture gone, whatever is loaded below comes from this run. grim runs as the
    // tests' own user, which can write to the folder either as root or as its owner.
    std::filesystem::remove(shot);
    const std::string command = "WAYLAND_DISPLAY=" + socket_ + " XDG_RUNTIME_DIR='" +
                                runtime_.string() + "' grim '" + shot.string() + "'";
    if (RunTool({"sh", "-c", command}, "") != 0) return {};
    return QImage(QString::fromStdString(shot.string()));
}

}  // namespace lumivale::test
