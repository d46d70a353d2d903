// Raster core figures, each beside a reference measured in the same run: a memcpy of the same
// frame, QPainter's smooth drawImage, and (when built with it) libvips' thumbnail_buffer.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <random>

#include "render/Bitmap32.h"
#include "render/Bitmap32Qt.h"
#include "render/PixelRows.h"

namespace lumivale {
namespace {

// Photo-like content: smooth colour fields with some noise, opaque.
TBitmap32 Photo(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    TBitmap32 b(w, h);
    std::mt19937 rng(seed);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* line = b.Scanline(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t n = rng() & 15;
            line[x] = TColor32::FromArgb(255, std::uint8_t((x * 255 / w + n) & 255),
                                         std::uint8_t((y * 255 / h + n) & 255),
                                         std::uint8_t(((x + y) * 97 / (w + h) + n) & 255))
                          .Argb;
        }
    }
    return b;
}

void BM_Memcpy1920x1080(benchmark::State& state) {
    const TBitmap32 a = Photo(1920, 1080, 1);
    TBitmap32 b(1920, 1080);
    for (auto _ : state) {
        std::memcpy(b.Bits(), a.Bits(), std::size_t(a.PixelCount()) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * a.PixelCount() * 4);
}
BENCHMARK(BM_Memcpy1920x1080)->Unit(benchmark::kMicrosecond);

void BM_Blend1920x1080MasterAlpha128(benchmark::State& state) {
    TBitmap32 a = Photo(1920, 1080, 1);
    const TBitmap32 background = Photo(1920, 1080, 2);
    TBitmap32 b = background;
    a.SetDrawMode(TDrawMode::Blend);
    a.SetMasterAlpha(128);
    for (auto _ : state) {
        a.DrawTo(b, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(pixelrows::BlendKernelName());
    state.SetBytesProcessed(state.iterations() * a.PixelCount() * 4);
}
BENCHMARK(BM_Blend1920x1080MasterAlpha128)->Unit(benchmark::kMicrosecond);

void BM_StretchLinear4000x3000To1440x1080(benchmark::State& state) {
    TBitmap32 src = Photo(4000, 3000, 3);
    src.SetResampler(TResampler::Linear);
    TBitmap32 dst(1440, 1080);
    for (auto _ : state) {
        src.DrawTo(dst, dst.BoundsRect());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StretchLinear4000x3000To1440x1080)->Unit(benchmark::kMillisecond);

void BM_QPainterSmoothDrawImage4000x3000To1440x1080(benchmark::State& state) {
    TBitmap32 src = Photo(4000, 3000, 3);
    TBitmap32 dst(1440, 1080);
    const QImage source = AsQImage(src);
    QImage target = AsQImage(dst);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRect(0, 0, 1440, 1080), source);
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QPainterSmoothDrawImage4000x3000To1440x1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
