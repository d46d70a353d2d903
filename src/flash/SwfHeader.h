#pragma once
// The stage size of a Flash movie, read from its header: the frame-size rectangle after the
// 8-byte file header, packed with zlib in a "CWS" movie. No player needed.
#include <cstdint>
#include <optional>
#include <span>

#include "render/Geometry.h"

namespace lumivale {

// Width and height in pixels (twips / 20); nothing when the header is cut short or cannot be
// unpacked. A size may come out zero or negative: the caller decides what that means.
std::optional<TPoint> ReadSwfFrameSize(std::span<const std::uint8_t> movie);

}  // namespace lumivale
