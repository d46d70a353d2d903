#pragma once
// Setting the desktop's wallpaper through the desktop's own setter, each a program started with
// an argument list (never a shell line): GSettings for GNOME, Cinnamon and MATE, xfconf for
// XFCE, and Plasma's D-Bus scripting call (through dbus-send) for KDE.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

enum class TWallpaperStyle { Centred, Stretched };

enum class TDesktopKind { Gnome, Xfce, Plasma, Unknown };

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list, any case).
TDesktopKind DesktopFromName(std::string_view xdgCurrentDesktop);

struct TCommand {
    std::string Program;
    std::vector<std::string> Arguments;
};

// Runs a command and gives its exit status (-1 when it could not run or timed out) and its
// standard output.
using TCommandRunner = std::function<int(const TCommand& command, std::string* output)>;

// Runs a command with QProcess (found on the search path), waiting at most a few seconds.
int RunCommand(const TCommand& command, std::string* output);

// Plasma's script that gives every desktop the picture with the style; the path is written as a
// quoted script string.
std::string PlasmaWallpaperScript(const std::filesystem::path& picture, TWallpaperStyle style);

// Makes `picture` the wallpaper of the desktop `kind`. False with the reason in `error` when the
// desktop is not one we know or its setter failed.
bool SetDesktopWallpaper(TDesktopKind kind, const std::filesystem::path& picture,
                         TWallpaperStyle style, const TCommandRunner& run, std::string* error);

}  // namespace lumivale
