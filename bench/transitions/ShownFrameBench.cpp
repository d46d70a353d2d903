// CPU time per frame of effects composed where the saver shows them: into an image of ordinary
// 4 KiB pages (as the display's shared-memory image is), which holds the frame before and which
// another thread copies after each frame as the display server does, on a simulated clock that
// advances a refresh (16 ms) a frame, so a 15 s transition draws the frames the running saver
// draws. Prints the mean (what the CPU share follows) and the median of each effect; times are
// the process's CPU time while the frame is drawn.
//
//     bench_shown_frames [effect ...] [--runs N] [--no-server] [--by-progress]
//     (default: 125 135, one run)
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "CpuTime.h"
#include "platform/Clock.h"
#include "transitions/TransitionEngine.h"

namespace {

using namespace lumivale;

using bench::CpuMs;

// A smooth picture, as photographs and the saver benchmark's gradients are.
TBitmap32 Picture(std::uint32_t seed) {
    TBitmap32 b(1920, 1080);
    for (std::int32_t y = 0; y < b.Height(); ++y)
        for (std::int32_t x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y,
                       TColor32(0xFF000000u | (((x + seed * 60) & 255) << 16) |
                                (((y + seed * 90) & 255) << 8) | (((x + y) * seed) & 255)));
    return b;
}

// Pixels in pages of the ordinary size, released when done.
class PlainPages {
  public:
    explicit PlainPages(std::size_t bytes) : bytes_(bytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        start_ = p == MAP_FAILED ? nullptr : p;
        if (start_) std::memset(start_, 0, bytes);
    }
    ~PlainPages() {
        if (start_) munmap(start_, bytes_);
    }
    PlainPages(const PlainPages&) = delete;
    PlainPages& operator=(const PlainPages&) = delete;
    std::uint32_t* Bits() const { return static_cast<std::uint32_t*>(start_); }

  private:
    std::size_t bytes_;
    void* start_ = nullptr;
};

struct Times {
    double Mean = 0, Median = 0;
    std::size_t Frames = 0;
};

struct Options {
    bool Server = true;       // a display server's copy of every frame shown
    bool ByProgress = false;  // the mean time of each tenth of the effect too
};

Times Run(int effect, const TBitmap32& oldImage, const TBitmap32& newImage, TBitmap32& dest,
          const Options& options) {
    std::atomic<std::uint32_t> now{1000};
    const ScopedClock clock([&] { return now.load(); }, [&] { return 0u; });
    std::atomic<bool> stop{false};
    TRandom random;
    TTransitionEngine engine(stop, random);
    engine.SetComposedByCaller(true);
    std::vector<double> times;
    std::vector<std::uint32_t> screen(std::size_t(dest.Width()) * std::size_t(dest.Height()));
    bool held = false;
    if (!engine.StartTransition({}, newImage, effect, 15000, oldImage)) return {};
    for (;;) {
        const std::uint64_t shown = engine.FramesShown();
        const double t = CpuMs();
        const bool more = engine.Advance(now);
        if (!more) break;  // the final frame is not the effect's
        if (engine.FramesShown() > shown) {
            engine.ComposeFrame(dest, dest.BoundsRect(), nullptr, held);
            held = true;
            times.push_back(CpuMs() - t);
            // The display server copies the frame out of the image on another core, which
            // takes the frame's lines from this core and pushes the pictures out of the shared
            // cache, as in the running saver (not timed).
            if (options.Server)
                std::thread([&] {
                    std::memcpy(screen.data(), dest.Bits(), screen.size() * sizeof(std::uint32_t));
                }).join();
        }
        now += 16;
    }
    if (options.ByProgress)
        for (std::size_t tenth = 0; tenth < 10; ++tenth) {
            const std::size_t from = times.size() * tenth / 10,
                              to = times.size() * (tenth + 1) / 10;
            if (from == to) continue;
            const double sum = std::accumulate(times.begin() + std::ptrdiff_t(from),
                                               times.begin() + std::ptrdiff_t(to), 0.0);
            std::printf("  from %zu %%: %.3f ms\n", tenth * 10, sum / double(to - from));
        }
    Times r;
    r.Frames = times.size();
    if (times.empty()) return r;
    r.Mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    std::sort(times.begin(), times.end());
    r.Median = times[times.size() / 2];
    return r;
}

// The process's memory in huge pages (kB): the pictures' rows are read from huge pages when
// the system had them to give, and the times differ with it.
long HugePagesKb() {
    std::ifstream smaps("/proc/self/smaps_rollup");
    std::string key;
    long kb = 0;
    while (smaps >> key) {
        if (key == "AnonHugePages:") {
            smaps >> kb;
            return kb;
        }
        smaps.ignore(1 << 20, '\n');
    }
    std::printf("memory in huge pages: %ld kB\n", HugePagesKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> effects;
    int runs = 1;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-server")
            options.Server = false;
        else if (arg == "--by-progress")
            options.ByProgress = true;
        else
            effects.push_back(std::atoi(argv[i]));
    }
    if (effects.empty()) effects = {125, 135};
    const TBitmap32 oldImage = Picture(1), newImage = Picture(2);
    const PlainPages pages(std::size_t(1920) * 1080 * 4);
    if (!pages.Bits()) {
        std::fprintf(stderr, "no memory for the frame\n");
        return 1;
    }
    TBitmap32 dest = TBitmap32::Borrow(pages.Bits(), 1920, 1080);
    // The machine's memory speed at the time, to compare runs by.
    std::vector<double> copies;
    for (int i = 0; i < 100; ++i) {
        const double t = CpuMs();
        std::memcpy(dest.Bits(), newImage.Bits(), std::size_t(1920) * 1080 * 4);
        copies.push_back(CpuMs() - t);
    }
    std::sort(copies.begin(), copies.end());
    std::printf("memcpy of a frame into the image: %.3f ms\n", copies[copies.size() / 2]);
    std::printf("%-8s %4s %10s %10s %8s\n", "effect", "run", "mean ms", "median ms", "frames");
    for (int run = 1; run <= runs; ++run)
        for (const int effect : effects) {
            const Times t = Run(effect, oldImage, newImage, dest, options);
            std::printf("%-8d %4d %10.3f %10.3f %8zu\n", effect, run, t.Mean, t.Median, t.Frames);
        }
    std::printf("memory in huge pages: %ld kB\n", HugePagesKb());
    return 0;
}
