#pragma once
// Whether a movie's root timeline still plays, seen from outside the player: a copy of the movie
// in which every frame of the root timeline runs one more action, the script command
// kFrameCommand, so that the player's page hears each frame the root enters. A root that stops
// (stop(), a goto-and-stop, a last frame) enters no more frames and falls silent. A root of one
// frame is not watched (what moves in such a movie plays in its clips), nor are ActionScript 3
// movies, which run no such action, and LZMA-packed ones, which are not unpacked here.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumivale {

inline constexpr std::string_view kFrameCommand = "lumivale-frame";

struct TWatchedMovie {
    std::vector<std::uint8_t> Movie;  // plain ("FWS"), whatever the original was
    double FramesPerSecond = 0;       // from its header
};

// The watched copy; nothing when the movie cannot be watched that way (see above), or when its
// header or tags are cut short before the first frame.
std::optional<TWatchedMovie> WatchRootFrames(std::span<const std::uint8_t> movie);

// How long a watched movie may enter no frame before it counts as stopped: a second, or two of
// its frames when they are slower, at most 10 s.
std::int32_t StillMsFor(double framesPerSecond);

}  // namespace lumivale
