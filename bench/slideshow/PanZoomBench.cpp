// One frame of a moving slide at 1920x1080: a 12-megapixel 4:3 picture placed to fit the
// screen (its image frame 1440x1080) over the slide's background, half-way through its motion,
// with pan-and-zoom, with rotate-and-zoom, and with both.
#include <benchmark/benchmark.h>

#include "platform/Random.h"
#include "slideshow/PanZoomFrame.h"

namespace lumivale {
namespace {

void PanZoomFrame(benchmark::State& state) {
    const TPanZoomSettings settings{state.range(0) != 0, state.range(1) != 0, 3, false};
    TBitmap32 background(1920, 1080), imageFrame(1442, 1082), frame(1920, 1080);
    background.Clear(TColor32(0xFF203040));
    for (std::int32_t y = 0; y < imageFrame.Height(); ++y)
        for (std::int32_t x = 0; x < imageFrame.Width(); ++x)
            imageFrame.SetPixel(x, y, TColor32(0xFF000000u | std::uint32_t(x * 977 + y * 131)));
    const TRect imageRect{240, 0, 1680, 1080};
    TRandom random;
    TPanZoomMotion motion;
    motion.Start(imageRect, 1080, settings, random, 0);
    motion.Update(5000, 10000);
    state.counters["degrees"] = motion.CurrentAngle;
    state.counters["scale"] = motion.CurrentRect.Width() / imageRect.Width();
    for (auto _ : state) {
        DrawPanZoomFrame(frame, background, imageFrame, imageRect, motion, settings);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(PanZoomFrame)
    ->ArgNames({"pan", "rotate"})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace lumivale

BENCHMARK_MAIN();
