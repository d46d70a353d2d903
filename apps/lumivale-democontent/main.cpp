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

#include "artwork/OverlayArtwork.h"

namespace {

using Shader = std::function<void(int x, int y, std::uint8_t rgb[3])>;

// Writes the low byte first, the order a BMP file uses. The casts drop everything above bit 15, so
// 0x12345 would be stored as 45 23.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Splits the value into two 16-bit halves, low half first, so 54 becomes 36 00 00 00. The MIDI
// file in WriteTune is big-endian and can't use these helpers.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 24-bit Windows bitmap, rows bottom-up and padded to four bytes.
void WriteBmp(const std::filesystem::path& path, int w, int h, const Shader& shade) {
    // Rounds the row length up to a multiple of four: a width of 1 gives 3 + 3 = 6, masked to 4,
    // while a width of 152 gives 459, masked to 456, with no padding needed.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> b;
    b.reserve(54 + static_cast<std::size_t>(stride) * h);
    b.push_back('B');
    b.push_back('M');
    // The whole file is 14 bytes of file header, 40 bytes of picture header and the pixels. For
    // the 152 x 112 preview that is 54 + 456 * 112 = 51126.
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    // A positive height tells readers that the bottom row comes first, so the loop below has to
    // run from h - 1 down to 0.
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
            // The shader sees y = 0 as the top row whatever the storage order, and it has to set
            // all three bytes, as rgb starts out uninitialised.
            shade(x, y, rgb);
            // The format stores blue, green, red, the reverse of what the shader fills in.
            b.push_back(rgb[2]);
            b.push_back(rgb[1]);
            b.push_back(rgb[0]);
        }
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// A short tune as a standard MIDI file (one track): a music box playing a falling and rising
// arpeggio over a slow bass, about twelve seconds, which the saver repeats.
void WriteTune(const std::filesystem::path& path) {
    std::vector<std::uint8_t> track;
    // Writes a MIDI variable-length number: seven bits a byte, highest group first, with the top
    // bit set on every byte but the last. 120 becomes 78, and 240 becomes 81 70. The groups come
    // out lowest first, so they are collected and then written backwards.
    const auto delta = [&track](std::uint32_t ticks) {
        std::uint8_t bytes[4];
        int n = 0;
        // The test stands at the end so that zero ticks still yield one byte, which each event
        // needs.
        do {
            bytes[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
            ticks >>= 7;
        } while (ticks);
        while (n--) track.push_back(static_cast<std::uint8_t>(bytes[n] | (n ? 0x80 : 0)));
    };
    // The ticks are the wait since the previous event, not a time from the start, so moving or
    // removing an event shifts everything after it.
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
        // The bass note sounds two octaves below the chord's first note on the second channel. It
        // is held through all twelve steps until its note-off after the loop, which needs no wait
        // because the last melody note has already moved the time on.
        event(0, {0x91, static_cast<std::uint8_t>(chord[0] - 24), 70});
        for (int step = 0; step < 12; ++step) {
            // Runs the index down, up and down again: 3 2 1 0, 0 1 2 3, 3 2 1 0. The middle run is
            // raised by an octave, so the first chord plays 72 67 64 60, 72 76 79 84, 72 67 64 60.
            const int i = step < 4 ? 3 - step : step < 8 ? step - 4 : 11 - step;
            const auto note =
                static_cast<std::uint8_t>(chord[i] + (step >= 4 && step < 8 ? 12 : 0));
            event(0, {0x90, note, 90});
            event(120, {0x80, note, 0});  // an eighth note at 240 ticks a quarter
        }
        event(0, {0x81, static_cast<std::uint8_t>(chord[0] - 24), 0});
    }
    // The end-of-track event is required and has to be the last one in the track.
    event(0, {0xFF, 0x2F, 0x00});
    std::ofstream out(path, std::ios::binary);
    // Big-endian fields: six bytes follow, format 0, one track, 240 ticks a quarter. The durations
    // above rest on that last value.
    const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 240};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // The chunk header holds the track's length in bytes, which is why the whole track is gathered
    // in memory before it is written.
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

// Limits the value before the cast, because converting a double outside the target's range is
// undefined in C++. Fractions are cut off, so 250.5 gives 250.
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
        // The sun is a disc of radius 90 around (900, 430). At its centre red is 255 - 64.5 + 60 =
        // 250.5, stored as 250, and green is 90 + 64.5 + 120 = 274.5, held at 255.
        const double sun = std::hypot(x - 900.0, y - 430.0);
        c[0] = Clamp(255 - y * 0.15 + (sun < 90 ? 60 : 0));
        c[1] = Clamp(90 + y * 0.15 + (sun < 90 ? 120 : 0));
        c[2] = Clamp(140 - y * 0.18);
    });
    WriteBmp(dir / "checker.bmp", 640, 640, [](int x, int y, std::uint8_t c[3]) {
        // Squares of 80 pixels, eight each way. The parity of column plus row picks the colour, so
        // the top left square is light and its neighbours are dark.
        const bool dark = ((x / 80) + (y / 80)) % 2;
        c[0] = dark ? 30 : 235;
        c[1] = dark ? 60 : 220;
        c[2] = dark ? 120 : 180;
    });
    WriteBmp(dir / "rings.bmp", 800, 1000, [](int x, int y, std::uint8_t c[3]) {
        const double r = std::hypot(x - 400.0, y - 500.0);
        // Each channel has its own ring width and phase, so the colours drift apart with the
        // distance from the centre. Red repeats about every 113 pixels (18 times two pi).
        c[0] = Clamp(128 + 127 * std::sin(r / 18.0));
        c[1] = Clamp(128 + 127 * std::sin(r / 23.0 + 2));
        c[2] = Clamp(128 + 127 * std::sin(r / 31.0 + 4));
    });
    WriteBmp(dir / "stripes.bmp", 320, 200, [](int x, int, std::uint8_t c[3]) {
        // Width 320 gives bands 0 to 7. The last one has red 252 and green 45, so the plain casts
        // don't overflow; a wider picture would need other factors.
        const int band = x / 40;
        c[0] = static_cast<std::uint8_t>(band * 36);
        c[1] = static_cast<std::uint8_t>(255 - band * 30);
        c[2] = static_cast<std::uint8_t>((band % 2) * 200);
    });
    WriteBmp(dir / "preview.bmp", 152, 112, [](int x, int y, std::uint8_t c[3]) {
        // Multiplying before dividing keeps the integer ramp fine: the last column gives 151 * 255
        // / 152 = 253.
        c[0] = static_cast<std::uint8_t>(x * 255 / 152);
        c[1] = static_cast<std::uint8_t>(y * 255 / 112);
        c[2] = 160;
    });

    // The overlays' artwork as files, and their named data for the manifest.
    std::string namedData = "    { \"name\": \"demo:version\", \"integer\": 1 }";
    for (const auto& overlay :
         {lumivale::ClockOverlay(), lumivale::CalendarOverlay(), lumivale::SnowOverlay()})
        for (const auto& entry : overlay) {
            // The string already starts with one entry, so each further one can put its comma in
            // front and the list ends without a trailing comma.
            namedData += ",\n    { \"name\": \"" + entry.Name + "\", ";
            // An entry's value is either PNG bytes, which go to a file of their own that the
            // manifest names, or an integer, which is written straight into the manifest.
            if (const auto* png = std::get_if<std::vector<std::uint8_t>>(&entry.Value)) {
                std::ofstream(dir / entry.FileName, std::ios::binary)
                    .write(reinterpret_cast<const char*>(png->data()),
                           static_cast<std::streamsize>(png->size()));
                namedData += "\"file\": \"" + entry.FileName + "\" }";
            } else {
                namedData +=
                    "\"integer\": " + std::to_string(std::get<std::int32_t>(entry.Value)) + " }";
            }
        }
    WriteTune(dir / "tune.mid");

    // The file names in this text have to match those written above, and the list in namedData is
    // spliced in between the two raw strings.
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
)" << namedData << R"(
  ]
}
)";
    std::printf("%s\n", (dir / "manifest.json").c_str());
    return 0;
}
