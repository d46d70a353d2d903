#pragma once
// The Flash movie player: a shared object of ours (lumivale-flash.so) that runs the Ruffle
// emulator in a web view, opened only when a Flash item is shown, so that a saver without
// Flash items never loads the web engine. This header is all the two sides share: what the
// saver asks for, and the player it gets back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Geometry.h"

class QWidget;

namespace lumivale {

struct TFlashRequest {
    QWidget* Parent = nullptr;  // the main monitor's window: the panel is its child
    TRect Panel;                // in the parent's coordinates
    std::vector<std::uint8_t> Movie;
    bool Transparent = false;  // the movie's background lets the slide show through
    bool ExactFit = false;     // the movie is stretched over the panel, else letterboxed
    bool Mute = false;
    bool Disabled = false;  // takes no input: the mouse stays the saver's
    // The movie counts as stopped (IsPlaying false) when its root timeline enters no frame for
    // so long; 0: it is not watched (flash/SwfFrameWatch.h makes a movie say its frames).
    std::int32_t StillMs = 0;
    // What lies under the panel, for a player whose panel cannot let the window show through
    // (a transparent movie in a window of another process): the panel's pixels, 4 bytes each
    // (blue, green, red, alpha), row after row; empty when not needed.
    std::vector<std::uint8_t> Backdrop;
    // The movie's script commands (fscommand), in its own words.
    std::function<void(const std::string& command, const std::string& args)> ScriptCommand;
    // The movie's first frame is drawn.
    std::function<void()> FirstFrame;
    // The movie cannot be played (not a movie, the player failed); says why.
    std::function<void(const std::string& why)> Failed;
    // Its root timeline stopped (a watched movie).
    std::function<void()> Stopped;
    // A key pressed or released over a panel of another process (a Qt key code): the keys stay
    // the saver's.
    std::function<void(int key, bool down)> Key;
};

class TFlashPlayer {
  public:
    virtual ~TFlashPlayer() = default;
    // True from the start until the movie failed or stopped.
    virtual bool IsPlaying() const = 0;
};

// The entry point of the player's shared object: a player for the request, shown at once, or
// nothing and the reason.
using TMakeFlashPlayer = void (*)(TFlashRequest&& request, std::unique_ptr<TFlashPlayer>& player,
                                  std::string& error);
inline constexpr const char* kMakeFlashPlayerSymbol = "lumivale_make_flash_player";
inline constexpr const char* kFlashModuleFile = "lumivale-flash.so";

// The folder of the player's shared object, with Ruffle's files in its folder "ruffle":
// LUMIVALE_FLASH_DIR when set (a build tree's), else where the installation put it.
std::filesystem::path FlashPlayerFolder();
// Whether the package in the file holds a Flash item (false when it cannot be read).
bool PackageHasFlashItems(const std::filesystem::path& packageFile);
// Opens the player's shared object (once per process: a failure is final); nullptr and the
// reason when it cannot be opened.
TMakeFlashPlayer FlashPlayerFactory(std::string& why);

}  // namespace lumivale
