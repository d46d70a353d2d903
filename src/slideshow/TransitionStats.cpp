/*
 * Formats the timings of one transition or GIF showing as a single JSON line and appends lines to
 * a file. Both formatters reduce their list of samples to two figures through Percentile, so the
 * line's length does not grow with the number of frames.
 */
#include "slideshow/TransitionStats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lumivale {

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    // Sorts its own copy, so the caller's samples keep their order.
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    // Ranks count from 1: four values at share 0.5 give rank 2, index 1. Share 1 gives the largest
    // value, and share 0 gives rank 0, which is read as the smallest.
    const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(share, 0.0, 1.0) * n));
    return values[rank == 0 ? 0 : rank - 1];
}

std::string StatsJsonLine(const TTransitionStats& s) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "{\"effect\": %d, \"slot\": %d, \"frames\": %d, \"ms\": %u, \"frame_ms_p50\": "
                  "%.2f, \"frame_ms_p95\": %.2f}",
                  s.Effect, s.Slot, s.Frames, s.Ms, Percentile(s.FrameMs, 0.5),
                  Percentile(s.FrameMs, 0.95));
    return line;
}

std::string StatsJsonLine(const TGifStats& s) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "{\"gif_frames\": %d, \"slot\": %d, \"shown\": %lld, \"due\": %lld, \"ms\": %u, "
                  "\"late_ms_p50\": %.0f, \"late_ms_max\": %.0f}",
                  s.GifFrames, s.Slot, static_cast<long long>(s.Shown),
                  static_cast<long long>(s.Due), s.Ms, Percentile(s.LateMs, 0.5),
                  Percentile(s.LateMs, 1.0));
    return line;
}

bool AppendStatsLine(const std::filesystem::path& file, const std::string& line,
                     std::string* error) {
    std::ofstream out(file, std::ios::app);
    out << line << '\n';
    // Flushed before the test, since buffered text can still fail to reach the file.
    out.flush();
    if (out) return true;
    if (error) *error = file.string() + ": " + std::strerror(errno);
    return false;
}

}  // namespace lumivale
