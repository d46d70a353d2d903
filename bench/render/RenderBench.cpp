// Raster core figures, each beside a reference measured in the same run: a memcpy of the same
// frame, QPainter's smooth drawImage, and (when built with it) libvips' thumbnail_buffer.
// libvips (glib) first: Qt's keyword macros would spoil its headers.
#ifdef LUMIVALE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <random>
#include <string>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "render/Bitmap32.h"
#include "render/Bitmap32Qt.h"
#include "render/ImageDecoding.h"
#include "render/PixelRows.h"
#include "slideshow/SlidePreparation.h"

namespace lumivale {
namespace {

// Photo-like content: smooth colour fields with some noise, opaque.
TBitmap32 Photo(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    TBitmap32 b(w, h);
    // A fixed seed makes equal arguments give equal pictures, which lets two benchmarks share the
    // same input.
    std::mt19937 rng(seed);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* line = b.Scanline(y);
        for (std::int32_t x = 0; x < w; ++x) {
            // One draw of 0 to 15 is added to all three colour channels, so the noise changes
            // brightness more than hue.
            const std::uint32_t n = rng() & 15;
            // The mask keeps each sum in a byte by wrapping: at x = 1919 of 1920, red is 254, and
            // with noise 15 the sum 269 becomes 13. Blue peaks at 96 + 15 and never wraps.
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
        // Makes the compiler assume the memory is read afterwards, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * a.PixelCount() * 4);
}
BENCHMARK(BM_Memcpy1920x1080)->Unit(benchmark::kMicrosecond);

void BM_Blend1920x1080MasterAlpha128(benchmark::State& state) {
    TBitmap32 a = Photo(1920, 1080, 1);
    const TBitmap32 background = Photo(1920, 1080, 2);
    // The target starts as the background and is not restored between iterations, so each blend
    // works on the result of the one before.
    TBitmap32 b = background;
    a.SetDrawMode(TDrawMode::Blend);
    // With opaque source pixels, a master alpha of 128 gives about half of each picture, so every
    // pixel needs real blending.
    a.SetMasterAlpha(128);
    for (auto _ : state) {
        a.DrawTo(b, 0, 0);
        benchmark::ClobberMemory();
    }
    // Shows which blend kernel ran, since figures from different kernels are not comparable.
    state.SetLabel(pixelrows::BlendKernelName());
    state.SetBytesProcessed(state.iterations() * a.PixelCount() * 4);
}
BENCHMARK(BM_Blend1920x1080MasterAlpha128)->Unit(benchmark::kMicrosecond);

void BM_StretchLinear4000x3000To1440x1080(benchmark::State& state) {
    TBitmap32 src = Photo(4000, 3000, 3);
    src.SetResampler(TResampler::Linear);
    TBitmap32 dst(1440, 1080);
    for (auto _ : state) {
        // Both sizes are 4:3, so one factor, 0.36, applies in both directions.
        src.DrawTo(dst, dst.BoundsRect());
        benchmark::ClobberMemory();
    }
}
// Times by the wall clock, so work handed to other threads is counted as well.
BENCHMARK(BM_StretchLinear4000x3000To1440x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QPainterSmoothDrawImage4000x3000To1440x1080(benchmark::State& state) {
    // Same size and seed as the stretch benchmark above, so the two times can be set side by side.
    TBitmap32 src = Photo(4000, 3000, 3);
    TBitmap32 dst(1440, 1080);
    const QImage source = AsQImage(src);
    QImage target = AsQImage(dst);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRect(0, 0, 1440, 1080), source);
        // Ends painting before the iteration closes, so the painter's set-up and finish are both
        // timed.
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QPainterSmoothDrawImage4000x3000To1440x1080)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 12-megapixel photo as JPEG bytes (quality 90), made once.
const std::vector<std::uint8_t>& Jpeg12Mp() {
    // The lambda runs on the first call only. Callers fetch the bytes before their timed loop, so
    // the encoding is not measured.
    static const std::vector<std::uint8_t> bytes = [] {
        TBitmap32 photo = Photo(4000, 3000, 4);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        AsQImage(photo).save(&buffer, "JPEG", 90);
        return std::vector<std::uint8_t>(data.begin(), data.end());
    }();
    return bytes;
}

// The decoding alone, as the slide preparation does it (in place, reduced to 2000 x 1500 for a
// 1440 x 1080 place): the part of a prepared slide that libjpeg's entropy decoding bounds.
void BM_JpegDecodeReduced12Mp(benchmark::State& state) {
    const auto& bytes = Jpeg12Mp();
    TBitmap32 picture;
    for (auto _ : state) {
        // Half size, 2000 x 1500, still covers the 1440 x 1080 place, while a quarter, 1000 x 750,
        // would have to be enlarged again.
        DecodePictureInto(picture, bytes, {1440, 1080});
        benchmark::DoNotOptimize(picture.Bits());
    }
    // Read after the loop, so the label shows the size that decoding really produced.
    state.SetLabel(std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
}
BENCHMARK(BM_JpegDecodeReduced12Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole preparation of a slide: the item's bytes out of a package, decoded (reduced),
// fitted (mode 0) on a 1920 x 1080 background, image frame built.
void BM_PreparedSlideFromJpeg12Mp(benchmark::State& state) {
    PackageDescription d;
    d.Strings.S[0] = "Bench";
    TImgData item;
    item.Ext = ".jpg";
    item.SizeMode = 0;
    item.MaskIndex = -1;
    d.Items.push_back({item, {PayloadSource::FromBytes(Jpeg12Mp()), Packing::Raw}});
    const std::vector<std::uint8_t> file = WritePackageToMemory(d);
    const MemoryByteSource source(file);
    const TPackage package = ReadPackage(source);
    TMonitorBackgrounds backgrounds;
    auto background = std::make_shared<TBitmap32>(1920, 1080);
    background->Clear(TColor32(0xFF203040u));
    backgrounds[0] = std::move(background);
    TPreparationContext c;
    // The context holds plain pointers to package and source, so both must live as long as it is
    // used.
    c.Package = &package;
    c.Source = &source;
    c.Settings = ConfigFromPackage(package.Trailer, package.Strings.Effect());
    c.SlotSizes[0] = c.MonitorSizes[0] = {1920, 1080};
    c.TempFolder = std::filesystem::temp_directory_path();
    // A constant in place of a random number, so each iteration takes the same choices and does
    // the same work.
    c.Random = [](std::int32_t) { return 0; };
    const TSlideRequest request{.Item = 0, .PreviousSlot = -1, .Backgrounds = backgrounds};
    PrepareSlide(c, request);  // warm: the first slide's memory is new to the process
    for (auto _ : state) {
        // The slide is destroyed at the end of each iteration, so releasing its memory is part of
        // the time.
        const TPreparedSlide slide = PrepareSlide(c, request);
        // Checks the fit: the smaller of 1920 / 4000 and 1080 / 3000 is 0.36, which gives 1440 x
        // 1080. The 480 columns left over are split, so the picture runs from 240 to 1680.
        if (slide.ImageRect != TRect{240, 0, 1680, 1080}) state.SkipWithError("not placed");
    }
    state.SetLabel("4000x3000 JPEG -> 1440x1080 on 1920x1080");
}
BENCHMARK(BM_PreparedSlideFromJpeg12Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

#ifdef LUMIVALE_HAVE_VIPS
void BM_VipsThumbnailBuffer12MpTo1440x1080(benchmark::State& state) {
    const auto& bytes = Jpeg12Mp();
    const auto thumbnail = [&] {
        VipsImage* out = nullptr;
        // The options are name and value pairs and the list must end with a null pointer. Width
        // 1440 and height 1080 together form the box that the picture is fitted into.
        if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &out, 1440,
                                  "height", 1080, nullptr) != 0)
            return false;
        std::size_t size = 0;
        // libvips computes pixels on demand, so without writing them out most of the work would
        // never run.
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        // The pixel buffer and the image are separate allocations. Both are released on each call,
        // or memory would grow with the iterations.
        g_free(pixels);
        g_object_unref(out);
        return true;
    };
    thumbnail();  // warm, as ours: the first call starts libvips' threads
    for (auto _ : state) {
        if (!thumbnail()) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
    }
}
BENCHMARK(BM_VipsThumbnailBuffer12MpTo1440x1080)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
#endif

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    // Takes Qt's own options out of argc and argv before the benchmark library reads the rest. It
    // must also stay alive while the benchmarks run, which is why main is written out here.
    QGuiApplication app(argc, argv);
#ifdef LUMIVALE_HAVE_VIPS
    // libvips has to be started before its first call, and the program ends with 1 if that fails.
    if (VIPS_INIT(argv[0]) != 0) return 1;
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
