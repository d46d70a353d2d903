#pragma once
// Frame statistics of finished transitions: with LUMIVALE_STATS=FILE in the environment the
// saver appends one JSON line per transition to FILE, e.g.
// {"effect": 115, "slot": 0, "frames": 880, "ms": 15003, "frame_ms_p50": 0.9, "frame_ms_p95": 1.6}
// where frame_ms is the time one frame took to draw, compose and show. An animated GIF that
// leaves the screen adds a line such as
// {"gif_frames": 300, "slot": 0, "shown": 1190, "due": 1190, "ms": 60010, "late_ms_p50": 7,
//  "late_ms_max": 16}
// where shown counts the frame changes drawn, due those its delays asked for in that time, and
// late_ms how long after its due time each frame was drawn.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivale {

struct TTransitionStats {
    int Effect = 0;
    std::int32_t Slot = 0;
    int Frames = 0;
    std::uint32_t Ms = 0;
    std::vector<double> FrameMs;
};

struct TGifStats {
    int GifFrames = 0;
    std::int32_t Slot = 0;
    std::int64_t Shown = 0, Due = 0;
    std::uint32_t Ms = 0;
    std::vector<double> LateMs;
};

// The value below which `share` (0..1) of the values lie, by nearest rank; 0 for none.
double Percentile(std::vector<double> values, double share);
std::string StatsJsonLine(const TTransitionStats& stats);
std::string StatsJsonLine(const TGifStats& stats);
// Appends the line; false (with the reason) when the file cannot be written.
bool AppendStatsLine(const std::filesystem::path& file, const std::string& line,
                     std::string* error);

}  // namespace lumivale
