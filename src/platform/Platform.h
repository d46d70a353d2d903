#pragma once
// The services the operating system gives a screen saver, behind one small interface: the
// password dialogs, the system's screen-saver-running flag, the "Display Properties" window,
// opening an address, the wallpaper, desktop capture, special folders, monitors and the cursor.
// TLinuxPlatform is the real one; TRecordingPlatform records calls for tests.
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopWallpaper.h"

class QScreen;

namespace lumivale {

enum class TSpecialFolder {
    AppData,  // per-user application data (downloaded media, wallpaper copy)
    Config,   // per-user configuration (the settings store)
    Temp,     // per-user temporary folder
};

class TPlatform {
  public:
    virtual ~TPlatform() = default;

    // The system's password-change dialog for the screen saver; parent is the host window.
    virtual void ChangePassword(std::optional<std::uint64_t> parent) = 0;
    // True when the saver may end (the user passed the system's password check, or none is set).
    virtual bool VerifyScreenSaverPassword() = 0;
    // The system-wide flag telling that a screen saver runs.
    virtual void SetScreenSaverRunning(bool running) = 0;
    // Enables or disables the "Display Properties" window; disabling also brings it to the front.
    virtual void SetDisplayPropertiesEnabled(bool enabled) = 0;

    // Opens an address (http, https or mailto only) in the user's default handler. False when
    // the address is refused or no handler took it.
    virtual bool OpenAddress(const std::string& utf8Url) = 0;
    // Makes the bitmap file the desktop wallpaper, centred or stretched, through the desktop's
    // own setter; false (with the reason on stderr) when none was found or it failed.
    virtual bool SetWallpaper(const std::filesystem::path& bitmap, TWallpaperStyle style) = 0;
    // Starts this program's file again without arguments (not waiting for it).
    virtual bool StartOwnExecutable() = 0;
    // Shows the error box (error icon, caption, text) and returns when the user closed it.
    virtual void ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) = 0;

    // The picture of the desktop under a monitor, by its number in Monitors() (a null image
    // when it cannot be had). Monitors may overlap in desktop coordinates (separate screens of
    // one X server all begin at 0,0), so a monitor is never found by a point.
    virtual QImage CaptureDesktop(int monitor) = 0;
    virtual std::filesystem::path SpecialFolder(TSpecialFolder folder) = 0;
    // Monitor bounds in desktop coordinates, in the system's order.
    virtual std::vector<QRect> Monitors() = 0;
    // The screen a window must be on to cover monitor number `monitor`; nullptr when there is
    // no such monitor or the platform has no screens of its own.
    virtual QScreen* MonitorScreen(int monitor) = 0;
    // Shows or hides the mouse cursor over every window of the program. Idempotent.
    virtual void SetCursorShown(bool shown) = 0;
    // The size of the client area of another program's window (the preview host); nothing
    // when no such window exists.
    virtual std::optional<QSize> WindowSize(std::uint64_t windowId) = 0;

    // A trace point with a fixed text along the start and stop paths. Records nothing unless
    // the platform is one that records.
    virtual void Trace(const std::string& /*text*/) {}
};

// True when the program runs as a Wayland client (Qt's wayland platform): no X11 call then.
bool IsWaylandPlatform();

// The schemes an address may have to be opened: http, https and mailto (case-insensitive).
bool IsOpenableAddress(const std::string& utf8Url);

}  // namespace lumivale
