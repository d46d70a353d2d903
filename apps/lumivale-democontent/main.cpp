// Writes the demo screen saver's content: a few generated pictures of different sizes, a
// preview picture, and the manifest that lumivale-pack builds them into.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

    std::ofstream(dir / "manifest.json") << R"({
  "strings": {
    "Title": "Lumivale Demo",
    "AboutText": "A demo screen saver made of generated pictures.",
    "Effect": [1, 2, 3, 4, 5, 6, 115, 125, 135]
  },
  "settings": { "Seconds": 5, "DisplayOrder": 0, "Stretch": 0, "EffectSpeed": 8,
                "BackgroundColor": "#102030", "EffectSlideZoom": true, "ZoomStrength": 2 },
  "preview": "preview.bmp",
  "items": [
    { "file": "sunset.bmp", "SizeMode": 6, "LabelCaption": "Sunset" },
    { "file": "checker.bmp", "SizeMode": 0, "ImageFlags": 8 },
    { "file": "rings.bmp", "SizeMode": 4, "Duration": 6 },
    { "file": "stripes.bmp", "SizeMode": 2, "ItemEffect": [10, 20], "ItemEffectSpeed": 6 }
  ],
  "named_data": [ { "name": "demo:version", "integer": 1 } ]
}
)";
    std::printf("%s\n", (dir / "manifest.json").c_str());
    return 0;
}
