// CPU time per frame of every effect family at 1920 x 1080, beside a memcpy of one frame measured
// in the same run. The clock is simulated: pacing costs nothing, so frames follow each other as
// fast as they are drawn, and the time between two shown frames is the cost of one. Times are
// the process's CPU time, which other programs on a shared machine disturb less than the wall
// clock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "CpuTime.h"
#include "platform/Clock.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/Families.h"
#include "transitions/TransitionEngine.h"

namespace {

using namespace lumivale;
using bench::CpuMs;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TBitmap32 Picture(std::uint32_t seed) {
    TBitmap32 b(1920, 1080);
    for (std::int32_t y = 0; y < b.Height(); ++y)
        for (std::int32_t x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y,
                       TColor32(0xFF000000u | ((x * 7919u + y * 104729u + seed) & 0xFFFFFFu)));
    return b;
}

// CPU milliseconds of each frame of one transition of the effect, driven as the frame clock
// drives it on a simulated clock.
std::vector<double> FrameTimes(int effect, const TBitmap32& oldImage, const TBitmap32& newImage) {
    std::atomic<std::uint32_t> now{1000};
    const ScopedClock clock([&] { return now.load(); },
                            [&] {
                                ++now;
                                return 0u;
                            });
    std::atomic<bool> stop{false};
    TRandom random;
    TTransitionEngine engine(stop, random);
    std::vector<double> times;
    if (!engine.StartTransition({}, newImage, effect, 2000, oldImage)) return times;
    for (;;) {
        const std::uint64_t shown = engine.FramesShown();
        const double t = CpuMs();
        const bool more = engine.Advance(now);
        if (!more) break;  // the final frame is not the family's
        if (engine.FramesShown() > shown) times.push_back(CpuMs() - t);
        ++now;
    }
    return times;
}

}  // namespace

// With arguments, only the families named ("DoFlips DoCubes").
int main(int argc, char** argv) {
    const std::vector<std::string> only(argv + 1, argv + argc);
    const TBitmap32 oldImage = Picture(1), newImage = Picture(2);
    std::vector<double> copies;
    TBitmap32 copy(1920, 1080);
    for (int i = 0; i < 200; ++i) {
        const double t = CpuMs();
        std::memcpy(copy.Bits(), newImage.Bits(), std::size_t(1920) * 1080 * 4);
        copies.push_back(CpuMs() - t);
    }
    const double memcpyMs = Median(copies);
    std::printf("memcpy of a 1920x1080 frame: %.3f ms\n\n", memcpyMs);
    std::printf("%-16s %8s %10s %10s %8s\n", "family", "effects", "cpu ms", "x memcpy", "frames");
    std::map<std::string_view, std::vector<double>> byFamily;
    std::map<std::string_view, int> effects;
    for (const EffectInfo& e : kEffects) {
        if (!only.empty() && std::find(only.begin(), only.end(), e.Family->Name) == only.end())
            continue;
        auto times = FrameTimes(e.Number, oldImage, newImage);
        auto& all = byFamily[e.Family->Name];
        all.insert(all.end(), times.begin(), times.end());
        ++effects[e.Family->Name];
    }
    for (const auto& [family, times] : byFamily) {
        const double ms = Median(times);
        std::printf("%-16s %8d %10.3f %10.1f %8zu\n", std::string(family).c_str(), effects[family],
                    ms, ms / memcpyMs, times.size());
    }
    return 0;
}
