// Writes the demo screen saver's content: a few generated pictures of different sizes, a
// preview picture, the artwork of an analog clock, a month calendar and falling snow, and the
// manifest that lumivale-pack builds them into.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using Shader = std::function<void(int x, int y, std::uint8_t rgb[3])>;

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 24-bit Windows bitmap, rows bottom-up and padded to four bytes.
void WriteBmp(const std::filesystem::path& path, int w, int h, const Shader& shade) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> b;
    b.reserve(54 + static_cast<std::size_t>(stride) * h);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, stride * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgb[3];
            shade(x, y, rgb);
            b.push_back(rgb[2]);
            b.push_back(rgb[1]);
            b.push_back(rgb[0]);
        }
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

void PutBig32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

using AlphaShader = std::function<void(int x, int y, std::uint8_t rgba[4])>;

// A PNG with an alpha channel (8-bit RGBA, no filter).
void WritePng(const std::filesystem::path& path, int w, int h, const AlphaShader& shade) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            shade(x, y, rgba);
            raw.insert(raw.end(), rgba, rgba + 4);
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* tag, const std::vector<std::uint8_t>& data) {
        PutBig32(png, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png.insert(png.end(), tag, tag + 4);
        png.insert(png.end(), data.begin(), data.end());
        PutBig32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
    };
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(w));
    PutBig32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
}

// Coverage of a pixel by a shape given as a signed distance (negative inside), smoothed over
// one pixel.
std::uint8_t Cover(double distance) {
    const double c = 0.5 - distance;
    return static_cast<std::uint8_t>(255 * (c < 0 ? 0 : c > 1 ? 1 : c));
}

// A clock hand of the 200 x 200 dial pointing at 12: a bar of `width` from the centre up.
void WriteHand(const std::filesystem::path& path, double length, double width, std::uint8_t r,
               std::uint8_t g, std::uint8_t b) {
    WritePng(path, 200, 200, [=](int x, int y, std::uint8_t c[4]) {
        const double dx = std::abs(x + 0.5 - 100) - width / 2;
        const double dy = std::max(y + 0.5 - 112, 100 - length - (y + 0.5));
        c[0] = r, c[1] = g, c[2] = b, c[3] = Cover(std::max(dx, dy));
    });
}

void WriteClockAndCalendar(const std::filesystem::path& dir) {
    WritePng(dir / "clock-face.png", 200, 200, [](int x, int y, std::uint8_t c[4]) {
        const double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
        const double r = std::hypot(dx, dy);
        // Twelve hour marks near the rim.
        const double turn = std::atan2(dx, -dy) / (2 * M_PI) * 12;
        const bool mark = r > 78 && r < 92 && std::abs(turn - std::round(turn)) < 0.04;
        const std::uint8_t shade = mark ? 40 : 245;
        c[0] = shade, c[1] = shade, c[2] = mark ? 60 : 235;
        c[3] = std::min(Cover(r - 97), std::uint8_t(mark ? 255 : 215));
    });
    WriteHand(dir / "clock-hour.png", 50, 9, 30, 30, 50);
    WriteHand(dir / "clock-minute.png", 78, 6, 30, 30, 50);
    WriteHand(dir / "clock-second.png", 88, 2, 210, 30, 30);
    WritePng(dir / "calendar.png", 400, 440, [](int x, int y, std::uint8_t c[4]) {
        const double dx = std::max(std::abs(x + 0.5 - 200) - 180, 0.0);
        const double dy = std::max(std::abs(y + 0.5 - 220) - 200, 0.0);
        c[0] = 20, c[1] = 30, c[2] = 50,
        c[3] = std::min(Cover(std::hypot(dx, dy) - 20), std::uint8_t(180));
    });
    WritePng(dir / "calendar-today.png", 60, 60, [](int x, int y, std::uint8_t c[4]) {
        c[0] = 255, c[1] = 140, c[2] = 40;
        c[3] = std::min(Cover(std::hypot(x + 0.5 - 30, y + 0.5 - 30) - 28), std::uint8_t(200));
    });
}

// Two snowflakes: a soft round flake and a six-armed star.
void WriteSnowflakes(const std::filesystem::path& dir) {
    WritePng(dir / "snowflake-soft.png", 24, 24, [](int x, int y, std::uint8_t c[4]) {
        const double r = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
        c[0] = c[1] = c[2] = 255;
        c[3] = static_cast<std::uint8_t>(230 * std::max(0.0, 1 - r / 11) + 0.5);
    });
    WritePng(dir / "snowflake-star.png", 32, 32, [](int x, int y, std::uint8_t c[4]) {
        const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
        const double r = std::hypot(dx, dy);
        // Distance to the nearest of six arms, each a line through the centre.
        const double turn = std::atan2(dy, dx);
        const double arm = turn - std::round(turn / (M_PI / 3)) * (M_PI / 3);
        const double across = r * std::abs(std::sin(arm));
        c[0] = 235, c[1] = 245, c[2] = 255;
        c[3] = std::min(Cover(across - 1.2), Cover(r - 14.5));
    });
}

// A short tune as a standard MIDI file (one track): a music box playing a falling and rising
// arpeggio over a slow bass, about twelve seconds, which the saver repeats.
void WriteTune(const std::filesystem::path& path) {
    std::vector<std::uint8_t> track;
    const auto delta = [&track](std::uint32_t ticks) {
        std::uint8_t bytes[4];
        int n = 0;
        do {
            bytes[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
            ticks >>= 7;
        } while (ticks);
        while (n--) track.push_back(static_cast<std::uint8_t>(bytes[n] | (n ? 0x80 : 0)));
    };
    const auto event = [&](std::uint32_t ticks, std::initializer_list<std::uint8_t> bytes) {
        delta(ticks);
        track.insert(track.end(), bytes);
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter note: 120 a minute
    event(0, {0xC0, 10});                            // channel 1: music box
    event(0, {0xC1, 48});                            // channel 2: strings
    const int chords[4][4] = {
        {60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    for (const auto& chord : chords) {
        event(0, {0x91, static_cast<std::uint8_t>(chord[0] - 24), 70});
        for (int step = 0; step < 12; ++step) {
            const int i = step < 4 ? 3 - step : step < 8 ? step - 4 : 11 - step;
            const auto note =
                static_cast<std::uint8_t>(chord[i] + (step >= 4 && step < 8 ? 12 : 0));
            event(0, {0x90, note, 90});
            event(120, {0x80, note, 0});  // an eighth note at 240 ticks a quarter
        }
        event(0, {0x81, static_cast<std::uint8_t>(chord[0] - 24), 0});
    }
    event(0, {0xFF, 0x2F, 0x00});
    std::ofstream out(path, std::ios::binary);
    const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 240};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    const auto size = static_cast<std::uint32_t>(track.size());
    const std::uint8_t chunk[] = {'M',
                                  'T',
                                  'r',
                                  'k',
                                  std::uint8_t(size >> 24),
                                  std::uint8_t(size >> 16),
                                  std::uint8_t(size >> 8),
                                  std::uint8_t(size)};
    out.write(reinterpret_cast<const char*>(chunk), sizeof chunk);
    out.write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(size));
}

std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumivale-democontent OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    WriteBmp(dir / "sunset.bmp", 1280, 720, [](int x, int y, std::uint8_t c[3]) {
        const double sun = std::hypot(x - 900.0, y - 430.0);
        c[0] = Clamp(255 - y * 0.15 + (sun < 90 ? 60 : 0));
        c[1] = Clamp(90 + y * 0.15 + (sun < 90 ? 120 : 0));
        c[2] = Clamp(140 - y * 0.18);
    });
    WriteBmp(dir / "checker.bmp", 640, 640, [](int x, int y, std::uint8_t c[3]) {
        const bool dark = ((x / 80) + (y / 80)) % 2;
        c[0] = dark ? 30 : 235;
        c[1] = dark ? 60 : 220;
        c[2] = dark ? 120 : 180;
    });
    WriteBmp(dir / "rings.bmp", 800, 1000, [](int x, int y, std::uint8_t c[3]) {
        const double r = std::hypot(x - 400.0, y - 500.0);
        c[0] = Clamp(128 + 127 * std::sin(r / 18.0));
        c[1] = Clamp(128 + 127 * std::sin(r / 23.0 + 2));
        c[2] = Clamp(128 + 127 * std::sin(r / 31.0 + 4));
    });
    WriteBmp(dir / "stripes.bmp", 320, 200, [](int x, int, std::uint8_t c[3]) {
        const int band = x / 40;
        c[0] = static_cast<std::uint8_t>(band * 36);
        c[1] = static_cast<std::uint8_t>(255 - band * 30);
        c[2] = static_cast<std::uint8_t>((band % 2) * 200);
    });
    WriteBmp(dir / "preview.bmp", 152, 112, [](int x, int y, std::uint8_t c[3]) {
        c[0] = static_cast<std::uint8_t>(x * 255 / 152);
        c[1] = static_cast<std::uint8_t>(y * 255 / 112);
        c[2] = 160;
    });

    WriteClockAndCalendar(dir);
    WriteSnowflakes(dir);
    WriteTune(dir / "tune.mid");

    // Colours are Windows colours (0x00BBGGRR); calendar sizes are scaled by o:cld:aspect / 10^8.
    std::ofstream(dir / "manifest.json") << R"({
  "strings": {
    "Title": "Lumivale Demo",
    "AboutText": "A demo screen saver made of generated pictures.",
    "Effect": [1, 2, 3, 4, 5, 6, 115, 125, 135]
  },
  "settings": { "Seconds": 5, "DisplayOrder": 0, "Stretch": 0, "EffectSpeed": 8,
                "BackgroundColor": "#102030", "EffectSlideZoom": true, "EffectRotateZoom": true,
                "ZoomStrength": 2, "Loop": true },
  "melodies": [ "tune.mid" ],
  "preview": "preview.bmp",
  "items": [
    { "file": "sunset.bmp", "SizeMode": 6, "LabelCaption": "Sunset", "LabelFontSize": 28,
      "LabelShadow": 1 },
    { "file": "checker.bmp", "SizeMode": 0, "ImageFlags": 8, "LabelCaption": "Checkerboard",
      "LabelPosition": 5, "LabelY": 20, "LabelFontSize": 20, "LabelTransparent": 0,
      "LabelBgColor": "#203050" },
    { "file": "rings.bmp", "SizeMode": 4, "Duration": 6 },
    { "file": "stripes.bmp", "SizeMode": 2, "ItemEffect": [10, 20], "ItemEffectSpeed": 6 }
  ],
  "named_data": [
    { "name": "demo:version", "integer": 1 },
    { "name": "o:clock:face", "file": "clock-face.png" },
    { "name": "o:clock:hand h", "file": "clock-hour.png" },
    { "name": "o:clock:hand min", "file": "clock-minute.png" },
    { "name": "o:clock:hand sec", "file": "clock-second.png" },
    { "name": "o:clock:position", "integer": 2 },
    { "name": "o:clock:spacing", "integer": 30 },
    { "name": "o:cld:bg", "file": "calendar.png" },
    { "name": "o:cld:todaybg", "file": "calendar-today.png" },
    { "name": "o:cld:aspect", "integer": 60000000 },
    { "name": "o:cld:position", "integer": 1 },
    { "name": "o:cld:spacing", "integer": 30 },
    { "name": "o:cld:monthc", "integer": 16777215 },
    { "name": "o:cld:months", "integer": 24 },
    { "name": "o:cld:daynamec", "integer": 13684944 },
    { "name": "o:cld:daynames", "integer": 18 },
    { "name": "o:cld:day7namec", "integer": 5273855 },
    { "name": "o:cld:day7names", "integer": 18 },
    { "name": "o:cld:datec", "integer": 16777215 },
    { "name": "o:cld:dates", "integer": 28 },
    { "name": "o:cld:date7c", "integer": 5273855 },
    { "name": "o:cld:date7s", "integer": 28 },
    { "name": "o:cld:outdatec", "integer": 8421504 },
    { "name": "o:cld:outdates", "integer": 24 },
    { "name": "o:cld:todaynamec", "integer": 0 },
    { "name": "o:cld:todaydates", "integer": 30 },
    { "name": "o:snow:flakes", "integer": 2 },
    { "name": "o:snow:snowfl1", "file": "snowflake-soft.png" },
    { "name": "o:snow:snowfl2", "file": "snowflake-star.png" }
  ]
}
)";
    std::printf("%s\n", (dir / "manifest.json").c_str());
    return 0;
}
