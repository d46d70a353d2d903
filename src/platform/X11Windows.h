#pragma once
// What the X server says about windows the saver draws into but did not make: the root window
// of each X screen, and where another program's window lies.
#include <QRect>
#include <cstdint>
#include <optional>

namespace lumivale {

struct TX11Window {
    std::uint64_t Id = 0;
    std::uint64_t Root = 0;  // the root window it lies in
    QRect InRoot;            // its place in that root window
};

// The root window of the X screen that DISPLAY names (":0.1" names screen 1); nothing
// without an X connection.
std::optional<TX11Window> X11DefaultRoot();

// The window's place in its root window; nothing when it does not exist (or no X connection).
std::optional<TX11Window> X11WindowInfo(std::uint64_t id);

}  // namespace lumivale
