/*
 * Builds in memory what the renderer's tests feed on: show packages, and small MIDI and WAV files
 * put together byte by byte. CrossfadeShow starts from an empty description and adds one PNG slide
 * per colour; AddClock can then put a clock into the same description, and WriteShow serialises it
 * into the scratch folder and returns the path. MidiNote and SineWav stand apart and return plain
 * bytes.
 */
#include "showrender/ShowPackages.h"

#include <QImage>
#include <cmath>
#include <string_view>

#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

NamedDataSpec Named(const std::string& name, std::vector<std::uint8_t> bytes) {
    return {name, 16, PayloadSource::FromBytes(std::move(bytes))};
}

// Least significant byte first, whatever the host's byte order: 10 becomes 0A 00 00 00.
std::vector<std::uint8_t> Number(std::int32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A hand of a 101 x 101 dial pointing at 12: a bar of the colour above the centre.
std::vector<std::uint8_t> Hand(QRgb colour, int length) {
    QImage hand(101, 101, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the clear must come before the bar.
    hand.fill(Qt::transparent);
    // Row 50 is the centre and the bar stops short of it: length 30 paints rows 20 to 48. A length
    // above 50 would start outside the image.
    for (int y = 50 - length; y <= 48; ++y)
        for (int x = 48; x <= 52; ++x) hand.setPixel(x, y, colour);
    return SaveImage(hand, "PNG");
}

}  // namespace

PackageDescription CrossfadeShow(const std::vector<QRgb>& colours, int seconds, int speed) {
    PackageDescription d = EmptyDescription("Render Test");
    d.Settings.Seconds = seconds;
    d.Settings.EffectSpeed = speed;
    d.Settings.Stretch = 1;  // every slide fills its monitor
    d.Settings.DisplayOrder = 0;
    d.Settings.StartWithFirstItem = 1;
    d.Strings.S[17] = std::string(1, char(115));  // the crossfade only
    for (const QRgb c : colours) {
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        d.Items.push_back({item, RawPayload(MakeSolidPng(64, 36, qRed(c), qGreen(c), qBlue(c)))});
    }
    return d;
}

void AddClock(PackageDescription& show) {
    QImage face(101, 101, QImage::Format_ARGB32);
    face.fill(qRgb(255, 255, 255));
    // The assignment replaces whatever named data the show held, so other entries have to be added
    // after the clock.
    show.NamedData = {Named("o:clock:face", SaveImage(face, "PNG")),
                      Named("o:clock:hand h", Hand(qRgb(255, 0, 0), 30)),
                      Named("o:clock:hand min", Hand(qRgb(0, 0, 255), 45)),
                      Named("o:clock:position", Number(1)), Named("o:clock:spacing", Number(10))};
}

// The length is rounded down to whole ticks: 500 ms gives 96, and less than 6 ms gives 0.
std::vector<std::uint8_t> MidiNote(int ms) {
    // 96 ticks a quarter note at 120 beats a minute: 192 ticks a second.
    const int ticks = ms * 192 / 1000;
    std::vector<std::uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // the tempo
                                       0x00, 0xC0, 0x00,                          // a piano
                                       0x00, 0x90, 0x3C, 0x64};                   // C on
    // The delta time as a variable-length number.
    std::vector<std::uint8_t> delta = {std::uint8_t(ticks & 0x7F)};
    // Seven bits a byte, highest group first, the top bit set on all but the last: 192 ticks
    // become 81 40.
    for (int v = ticks >> 7; v > 0; v >>= 7)
        delta.insert(delta.begin(), std::uint8_t(0x80 | (v & 0x7F)));
    track.insert(track.end(), delta.begin(), delta.end());
    for (const std::uint8_t b : {0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
    // One byte is enough for the track's length: the events take 21 bytes and the delta at most 5.
    std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

std::vector<std::uint8_t> SineWav(int hz, int ms) {
    constexpr int kRate = 22050;
    const std::uint32_t samples = std::uint32_t(kRate) * std::uint32_t(ms) / 1000;
    std::vector<std::uint8_t> file;
    const auto text = [&](std::string_view s) {
        for (const char c : s) file.push_back(std::uint8_t(c));
    };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v) {
        file.push_back(std::uint8_t(v));
        file.push_back(std::uint8_t(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36.
    u32(36 + samples * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(std::uint16_t(std::int16_t(12000 * std::sin(2 * M_PI * hz * double(i) / kRate))));
    return file;
}

std::filesystem::path WriteShow(const ScratchDir& dir, const std::string& name,
                                const PackageDescription& show) {
    return dir.Write(name, WritePackageToMemory(show));
}

}  // namespace lumivale::test
