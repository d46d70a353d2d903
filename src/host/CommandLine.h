#pragma once
// What the command line and the program's own name say about the mode to run in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

enum class TSaverMode { Preview, MainSaver, Configuration, ChangePassword };

// The first argument upper-cased, without its first character ("/" or "-"), cut to one
// character: "/s" gives "S", "/c:1234" gives "C", "-P" gives "P"; no argument gives "".
std::string ModeLetter(const std::vector<std::string>& arguments);

// "P" preview, "S" full screen, "A" password change, anything else configuration.
TSaverMode ModeForLetter(std::string_view letter);

// A window id as the host passes it: decimal, or hexadecimal after "0x". Nothing when the text
// is not such a number or does not fit 32 bits (X11 ids are 32-bit).
std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// The window id given after the mode letter: the second argument ("/p 123"), else the part
// after a colon in the first one ("/c:123").
std::optional<std::uint64_t> HostWindowId(const std::vector<std::string>& arguments);

// The forms of the command line that desktop screen-saver daemons use for their display hacks,
// read before the mode letters: "-root" / "--root" (the root window, or the daemon's own window
// when XSCREENSAVER_WINDOW names one), "-window-id ID" / "--window-id ID" (decimal or 0x hex),
// and, with no argument at all, the window that XSCREENSAVER_WINDOW names.
enum class THackKind { None, Root, Window, Bad };
struct THackRequest {
    THackKind Kind = THackKind::None;
    std::uint64_t Window = 0;  // THackKind::Window
    std::string Problem;       // THackKind::Bad: what is wrong, one line
};
// envWindow: the value of XSCREENSAVER_WINDOW, when it is set.
THackRequest ReadHackRequest(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> envWindow);

// A file started under a name that ends in ".exe", in any case, runs as a presentation.
// startedAs is the name as started (argv[0]), never the resolved file.
bool IsPresentationName(std::string_view startedAs);

}  // namespace lumivale
