// The running slideshow, measured in one process under Qt's offscreen platform:
//  - slide change: from the slide timer firing to the first transition frame on screen, with
//    12-megapixel JPEGs prepared by the preloader while the previous slide stood;
//  - idle: CPU used while a slide stands still, over 10 s;
//  - soak: 2,000 slide changes (effect 0, shortest display time): resident memory, threads and
//    open files after change 200 and after change 2,000.
#include <sys/resource.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "base/TempFolder.h"
#include "package/ByteSink.h"
#include "package/Manifest.h"
#include "package/PackageWriter.h"
#include "slideshow/Slideshow.h"

namespace {

using namespace lumivale;

std::vector<std::uint8_t> Jpeg(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 255 / w + rng() % 32) & 255, (y * 255 / h) & 255, (x ^ y) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {bytes.begin(), bytes.end()};
}

std::filesystem::path MakePackage(const std::string& name, int items, int w, int h,
                                  std::int32_t seconds, const std::string& effects) {
    PackageDescription d;
    d.Settings = DefaultSettings();
    d.Settings.Seconds = seconds;
    d.Settings.EffectSpeed = 10;
    d.Strings.Title() = "Bench";
    d.Strings.S[17] = effects;
    for (int i = 0; i < items; ++i) {
        TImgData item = DefaultItemRecord();
        item.Ext = ".jpg";
        item.SizeMode = 0;
        d.Items.push_back({item, {PayloadSource::FromBytes(Jpeg(w, h, i)), Packing::Raw}});
    }
    const auto path = std::filesystem::path(TempFolder()) / name;
    FileSink sink(path);
    WritePackage(d, sink);
    sink.Close();
    return path;
}

long ProcStatus(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

long OpenFiles() {
    long n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Run {
    TPackage package;
    TSaverConfig config;
    std::atomic<bool> stop{false};
    TRandom random;
    std::function<void()> onRepaint;
    TFrameClock clock{[this](int) {
        if (onRepaint) onRepaint();
    }};
    std::unique_ptr<TSlideshow> show;
    std::function<void(std::int32_t)> onSlide;

    explicit Run(const std::filesystem::path& file) {
        package = ReadPackage(FileByteSource(file));
        TSlideshowSetup s;
        s.Package = &package;
        s.PackageFile = file;
        config = ConfigFromPackage(package.Trailer, package.Strings.Effect());
        s.Config = &config;
        s.SlotRects[0] = {0, 0, 1920, 1080};
        s.MonitorSizes[0] = {1920, 1080};
        s.StopRequested = &stop;
        s.Random = &random;
        s.Clock = &clock;
        s.SlideLoaded = [this](std::int32_t item, std::int32_t) {
            if (onSlide) onSlide(item);
        };
        show = std::make_unique<TSlideshow>(std::move(s));
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // "quick": a short run that checks the bench itself.
    const bool quick = argc > 1 && std::string(argv[1]) == "quick";
    const int soakChanges = quick ? 30 : 2000;
    const int soakMark = quick ? 10 : 200;
    QApplication app(argc, argv);

    // Slide change and idle, on 12-megapixel JPEGs with a crossfade-like slide effect.
    {
        Run run(MakePackage("big.pkg", 3, 4000, 3000, 1000, std::string(1, char(5))));
        run.show->Start();
        Spin(1500);  // the first transition ends; the preloader prepares the next slide
        std::vector<double> changes, guiCpu;
        for (int i = 0; i < (quick ? 1 : 5); ++i) {
            bool shown = false;
            run.onRepaint = [&] { shown = true; };
            QElapsedTimer t;
            t.start();
            const double cpu0 = ThreadCpuMs();
            run.show->SlideTimer().stop();
            run.show->TimerTimer();
            while (!shown) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            changes.push_back(t.nsecsElapsed() / 1e6);
            guiCpu.push_back(ThreadCpuMs() - cpu0);
            run.onRepaint = {};
            Spin(1500);
        }
        std::sort(changes.begin(), changes.end());
        std::sort(guiCpu.begin(), guiCpu.end());
        std::printf(
            "slide change (timer to first frame), 12 MP JPEG: median %.1f ms wall "
            "(min %.1f, max %.1f); GUI thread CPU %.1f ms\n",
            changes[changes.size() / 2], changes.front(), changes.back(),
            guiCpu[guiCpu.size() / 2]);
        run.show->SlideTimer().stop();
        Spin(500);
        const double before = CpuSeconds();
        // A plain event loop: the bench itself must not spin while it measures.
        QEventLoop idle;
        QTimer::singleShot(quick ? 1000 : 10000, &idle, &QEventLoop::quit);
        idle.exec();
        std::printf("idle, slide standing still for %d s: %.2f %% of a core\n", quick ? 1 : 10,
                    (CpuSeconds() - before) / (quick ? 1.0 : 10.0) * 100);
    }

    // Soak: the shortest display time and no effect.
    {
        Run run(MakePackage("soak.pkg", 5, 640, 480, 0, ""));
        int changes = 0;
        long rss200 = 0, threads200 = 0, files200 = 0;
        run.onSlide = [&](std::int32_t) {
            ++changes;
            // Resident memory along the way: growth that levels off is the allocator's, a
            // steady climb is a leak.
            if (changes % (soakChanges / 10) == 0)
                std::printf("  soak: after %d changes RSS %ld kB\n", changes, ProcStatus("VmRSS:"));
            if (changes == soakMark) {
                rss200 = ProcStatus("VmRSS:");
                threads200 = ProcStatus("Threads:");
                files200 = OpenFiles();
            }
        };
        run.show->Start();
        QElapsedTimer t;
        t.start();
        while (changes < soakChanges && t.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf(
            "soak: %d changes in %.1f s; after 200: RSS %ld kB, %ld threads, %ld files; "
            "after 2000: RSS %ld kB, %ld threads, %ld files\n",
            changes, t.elapsed() / 1000.0, rss200, threads200, files200, ProcStatus("VmRSS:"),
            ProcStatus("Threads:"), OpenFiles());
    }
    return 0;
}
