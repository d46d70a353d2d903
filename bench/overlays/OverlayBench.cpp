// What the overlays cost over a 1920 x 1080 frame: the clock and the calendar blended into an
// RGB32 image as the window's backing store holds it (the clock composed anew, as when its
// second changes, and only blended, as on the other frames), and the logo, label and news band
// built and drawn into a new slide (once per slide), and drawn over a frame; and snow with its
// full count of flakes (92 on 1920 x 1080), alone and with the standing slide under it.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <map>

#include "overlays/AnalogClock.h"
#include "overlays/Calendar.h"
#include "overlays/MovingThingClasses.h"
#include "overlays/StaticOverlays.h"

namespace lumivale {
namespace {

constexpr int W = 1920, H = 1080;

// Stands in for a package's entries with a map in memory. Pictures are kept as PNG bytes and
// numbers as four raw bytes, so one map serves all three getters, and a getter for a missing name
// returns false without touching its output.
class Provider final : public TOverlayDataProvider {
  public:
    std::map<std::string, std::vector<std::uint8_t>> Entries;
    void Number(const std::string& key, std::int32_t v) {
        // The bytes are in the machine's own order, which suits GetInteger because it copies them
        // back the same way.
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        Entries[key] = b;
    }
    void Png(const std::string& key, const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Entries[key] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    bool GetStream(std::vector<std::uint8_t>& s, std::string_view n) override {
        auto it = Entries.find(std::string(n));
        if (it == Entries.end()) return false;
        s = it->second;
        return true;
    }
    bool GetString(std::string& t, std::string_view n) override {
        auto it = Entries.find(std::string(n));
        if (it == Entries.end()) return false;
        t.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool GetInteger(std::int32_t& v, std::string_view n) override {
        auto it = Entries.find(std::string(n));
        if (it == Entries.end()) return false;
        // Cleared before the length test, so an entry that is not four bytes long gives false and
        // a zero, whereas a missing entry leaves the caller's value alone.
        v = 0;
        if (it->second.size() != 4) return false;
        std::memcpy(&v, it->second.data(), 4);
        return true;
    }
    bool DataExists(std::string_view n) override { return Entries.count(std::string(n)) > 0; }
    void ResetOverlays(bool) override {}
};

// Draws either a filled disc (hand 0) or an upright clock hand that ends at the centre, on a
// transparent square. With size 240 and hand 60 the bar covers x 117 to 122 and y 60 to 119, so it
// points to twelve.
QImage Disc(int size, QRgb colour, int hand) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (hand == 0) {
        // The fromRgba call keeps the alpha byte; building a QColor directly from a QRgb would
        // make the colour opaque.
        p.setBrush(QColor::fromRgba(colour));
        p.drawEllipse(2, 2, size - 4, size - 4);
    } else {
        p.fillRect(size / 2 - 3, size / 2 - hand, 6, hand, QColor::fromRgba(colour));
    }
    return image;
}

// A 240-pixel clock with three hands and a full-scale calendar page of 640 x 600.
Provider& Package() {
    // Built on the first call and kept until the program ends, so the PNG encoding happens once
    // and the overlays can hold a pointer to it.
    static Provider provider = [] {
        Provider p;
        p.Png("o:clock:face", Disc(240, 0xE0FFFFFF, 0));
        p.Png("o:clock:hand h", Disc(240, 0xFF202020, 60));
        p.Png("o:clock:hand min", Disc(240, 0xFF202020, 95));
        p.Png("o:clock:hand sec", Disc(240, 0xFFC00000, 110));
        p.Number("o:clock:position", 1);
        p.Number("o:clock:spacing", 20);
        QImage bg(640, 600, QImage::Format_ARGB32);
        bg.fill(0xC0203040);
        p.Png("o:cld:bg", bg);
        p.Png("o:cld:todaybg", Disc(60, 0x80FFFFFF, 0));
        p.Number("o:cld:aspect", 100000000);
        p.Number("o:cld:position", 5);
        p.Number("o:cld:spacing", 20);
        for (const char* k : {"o:cld:months", "o:cld:daynames", "o:cld:day7names"}) p.Number(k, 16);
        for (const char* k : {"o:cld:dates", "o:cld:date7s", "o:cld:outdates", "o:cld:todaydates"})
            p.Number(k, 28);
        p.Number("o:cld:datec", 0xFFFFFF);
        p.Number("o:cld:date7c", 0x4040FF);
        p.Number("o:cld:outdatec", 0x808080);
        p.Number("o:cld:monthc", 0xFFFFFF);
        return p;
    }();
    return provider;
}

// Both overlays read the time through clockNow, which refers to the local variable now, so moving
// that variable is all it takes to show them a new second. With newSecond false the time stands
// still and every iteration after the first repeats the same moment.
void AnimatedOverlays(benchmark::State& state, bool newSecond) {
    TRandom random;
    QDateTime now(QDate(2026, 12, 15), QTime(10, 8, 30));
    const auto clockNow = [&] { return now; };
    TOverlayAnimationAnalogClock clock(&Package(), random, clockNow);
    TOverlayAnimationCalendar calendar(&Package(), random, clockNow, QLocale::system());
    QImage store(W, H, QImage::Format_RGB32);  // the window's backing store
    store.fill(qRgb(40, 90, 140));
    for (auto _ : state) {
        // The date changes only after 49,890 steps, from 10:08:30 to midnight; until then the
        // calendar sees the same day.
        if (newSecond) now = now.addSecs(1);
        // The painter and canvas are made anew in each iteration, so their setup is part of the
        // measured time. The store is not refilled, so each frame blends over the one before.
        QPainter painter(&store);
        TPainterCanvas canvas(painter, store.size());
        clock.Draw(canvas, 16);
        calendar.Draw(canvas, 16);
        benchmark::DoNotOptimize(store.constBits());
    }
}
void BM_ClockAndCalendarFrame(benchmark::State& state) {
    AnimatedOverlays(state, false);
}
void BM_ClockAndCalendarFrameNewSecond(benchmark::State& state) {
    AnimatedOverlays(state, true);
}

TPackageTrailer BandTrailer() {
    TPackageTrailer t;
    t.LogoPosition = 1;
    t.LogoOffsetX = t.LogoOffsetY = 20;
    t.RssPosition = 6;
    t.RssMargin = 30;
    t.RssBackground = 1;
    t.RssTextFlag = 1;
    t.RssShadow = 1;
    t.RssFontSize = 14;
    t.RssFontColor = 0xFFFFFF;
    return t;
}

// Never runs dry: each call returns true with the same title and description, so every slide built
// gets the same text to lay out. The description carries markup as well as plain words.
class OneEntry final : public TRssItemSource {
  public:
    bool NextItem(TRssItem& entry) override {
        entry.EntryTitle = "Storm warning for the coast";
        entry.EntryDescription =
            "Strong winds are expected along the coast tonight; <b>ferries</b> may not sail and "
            "several roads are closed until the morning.";
        return true;
    }
};

TImgData LabelledItem() {
    TImgData item;
    item.LabelCaption = "Lake at dawn, early spring";
    item.LabelFontSize = 24;
    item.LabelFontColor = 0xFFFFFF;
    item.LabelPosition = 5;
    item.LabelX = 0;
    item.LabelY = 40;
    item.LabelAntialiased = 1;
    item.LabelShadow = 1;
    item.LabelTransparent = 1;
    return item;
}

// Times the building step alone. The logo, trailer, label and slide are prepared once before the
// loop, and the same slide is drawn into again each time.
void BM_StaticOverlaysPerSlide(benchmark::State& state) {
    const TPackageTrailer trailer = BandTrailer();
    TBitmap32 logo(180, 90);
    logo.Clear(TColor32(0xC0FFFFFF));
    OneEntry entries;
    // The lambda refers to the local entries, which is declared earlier and so outlives the
    // overlays.
    TStaticOverlays overlays({.Logo = &logo,
                              .Trailer = &trailer,
                              .HideLabels = false,
                              .RssItems = [&]() -> TRssItemSource* { return &entries; }});
    const TImgData item = LabelledItem();
    TBitmap32 slide(W, H);
    slide.Clear(clBlack32);
    for (auto _ : state) overlays.BuildStaticOverlays(slide, &item);
}

void BM_StaticOverlaysOverFrame(benchmark::State& state) {
    const TPackageTrailer trailer = BandTrailer();
    TBitmap32 logo(180, 90);
    logo.Clear(TColor32(0xC0FFFFFF));
    OneEntry entries;
    TStaticOverlays overlays({.Logo = &logo,
                              .Trailer = &trailer,
                              .HideLabels = false,
                              .RssItems = [&]() -> TRssItemSource* { return &entries; }});
    const TImgData item = LabelledItem();
    TBitmap32 slide(W, H);
    // Building happens once, outside the timing, so the loop below measures only drawing what was
    // built onto a separate frame.
    overlays.BuildStaticOverlays(slide, &item);
    TBitmap32 frame(W, H);
    frame.Clear(clBlack32);
    for (auto _ : state) overlays.DrawStaticOverlays(frame);
}

// Three flakes of 48 pixels, soft-edged, as snow artwork usually is.
Provider& SnowPackage() {
    static Provider provider = [] {
        Provider p;
        // The count matches the numbered pictures that follow. Their squares are 48, 40 and 32
        // pixels wide, and Disc leaves a margin of 2 on each side, giving discs of 44, 36 and 28.
        p.Number("o:snow:flakes", 3);
        p.Png("o:snow:snowfl1", Disc(48, 0xF0FFFFFF, 0));
        p.Png("o:snow:snowfl2", Disc(40, 0xE0F0F8FF, 0));
        p.Png("o:snow:snowfl3", Disc(32, 0xFFFFFFFF, 0));
        return p;
    }();
    return provider;
}

// One frame every 16 ms; the flakes have fallen for a minute first, so all are on screen.
void Snow(benchmark::State& state, bool withSlide) {
    TRandom random;
    // A fixed seed gives both snow benchmarks the same random sequence, so they differ by the
    // slide and not by where the flakes fall.
    random.Seed(1);
    TOverlayAnimationSnow snow(&SnowPackage(), random);
    QImage slide(W, H, QImage::Format_RGB32);
    slide.fill(qRgb(40, 90, 140));
    QImage store(W, H, QImage::Format_RGB32);  // the window's backing store
    store.fill(qRgb(40, 90, 140));
    {
        // This painter has its own scope because Qt allows one active painter on an image at a
        // time, and the loop below opens another on the same store.
        QPainter painter(&store);
        TPainterCanvas canvas(painter, store.size());
        // 3,600 frames of 16 ms make 57.6 seconds of snowfall, none of it timed.
        for (int i = 0; i < 60 * 60; ++i) snow.Draw(canvas, 16);
    }
    for (auto _ : state) {
        QPainter painter(&store);
        // Covers the flakes of the frame before; without the slide they stay in the store and new
        // ones are blended over them.
        if (withSlide) painter.drawImage(0, 0, slide);
        TPainterCanvas canvas(painter, store.size());
        snow.Draw(canvas, 16);
        benchmark::DoNotOptimize(store.constBits());
    }
    // The overlay may have no model, in which case the counter reports 0.
    state.counters["flakes"] = snow.Model() ? snow.Model()->ParticleCount() : 0;
}
void BM_SnowFrame(benchmark::State& state) {
    Snow(state, false);
}
void BM_SnowComposedFrame(benchmark::State& state) {
    Snow(state, true);
}

BENCHMARK(BM_ClockAndCalendarFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockAndCalendarFrameNewSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticOverlaysPerSlide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticOverlaysOverFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowComposedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since Qt needs the application object for fonts and
    // text. It also takes its own options out of argv first, leaving the rest for the benchmark
    // library to parse.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
