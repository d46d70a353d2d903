#pragma once
// Real desktop parts for the application tests, each started by the test and always ended: a
// private session bus with a stand-in for the desktop's screen-saver services, headless Wayland
// compositors (weston, and sway with its bar), and an ordinary user for the parts that refuse
// to run as root.
#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/SaverProcess.h"

namespace lumivale::test {

// dbus-daemon --session on a socket in dir. A test skips when dbus-daemon is not installed
// (Missing) and fails when it does not start (Ok false, Stderr says why).
class SessionBus {
  public:
    explicit SessionBus(const ScratchDir& dir);
    bool Ok() const { return ok_; }
    std::string Stderr() const { return daemon_ ? daemon_->Stderr() : "dbus-daemon not run"; }
    // DBUS_SESSION_BUS_ADDRESS for the programs on this bus.
    const std::string& Address() const { return address_; }

  private:
    std::unique_ptr<SaverProcess> daemon_;
    std::string address_;
    bool ok_ = false;
};

// The stand-in for org.freedesktop.ScreenSaver and org.gnome.SessionManager on a bus:
// `services` is "both", "freedesktop" or "gnome".
class FakeScreenSaverService {
  public:
    FakeScreenSaverService(const ScratchDir& dir, const SessionBus& bus,
                           const std::string& services = "both");
    bool Ok() const { return ok_; }
    // The calls it answered, one line each, "ready" first.
    std::vector<std::string> Calls() const;
    // Waits until a call line from line `from` on begins with `prefix`; the whole line, or ""
    // after the timeout.
    std::string WaitForCall(const std::string& prefix, std::size_t from = 0,
                            std::chrono::milliseconds timeout = 10s) const;

  private:
    std::filesystem::path record_;
    std::unique_ptr<SaverProcess> process_;
    bool ok_ = false;
};

// weston with its headless back end (pixel renderer, screenshots allowed) on a socket in a
// runtime folder of its own. A test skips when weston is not installed (Missing) and fails when
// it does not start (Ok false, Stderr says why).
class Weston {
  public:
    Weston(const ScratchDir& dir, int width, int height);
    bool Ok() const { return ok_; }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for its clients.
    std::map<std::string, std::string> ClientEnv() const;
    // The compositor's output as weston-screenshooter saves it (a null image when it fails).
    QImage Screenshot() const;
    std::string Stderr() const { return process_ ? process_->Stderr() : "weston not run"; }

  private:
    std::filesystem::path runtime_;
    std::string socket_;
    std::unique_ptr<SaverProcess> process_;
    bool ok_ = false;
};

// The root window's pixel at a point (0xRRGGBB), read straight from the X server: what is on
// screen, whichever window or compositing manager drew it (a screenshot through Qt sees only
// its first screen when RandR splits the root into monitors). Nothing when it cannot be read.
std::optional<QRgb> RootPixel(const std::string& display, QPoint point);

// The user that runs what refuses root (sway, its idle daemon, the saver beside them): "nobody"
// through setpriv when the tests run as root, else the tests' own user.
class OrdinaryUser {
  public:
    OrdinaryUser();
    // Empty when programs can be run as the user, else why not (a test skips with it).
    const std::string& Missing() const { return missing_; }
    // argv as that user runs it.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const;
    // Hands a file or folder to the user (read, write and run by the user alone).
    bool Own(const std::filesystem::path& path) const;

  private:
    bool root_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string missing_;
};

// sway with its headless back end and the pixel renderer, run as the ordinary user, on a
// socket in a runtime folder of that user; its configuration gives the output a bar at the top.
class Sway {
  public:
    Sway(const ScratchDir& dir, const OrdinaryUser& user, int width, int height);
    bool Ok() const { return ok_; }
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for its clients.
    std::map<std::string, std::string> ClientEnv() const;
    // The output as grim saves it (a null image when it fails).
    QImage Screenshot() const;
    std::string Stderr() const { return process_ ? process_->Stderr() : ""; }

  private:
    std::filesystem::path runtime_;
    std::string socket_;
    std::unique_ptr<SaverProcess> process_;
    bool ok_ = false;
};

}  // namespace lumivale::test
