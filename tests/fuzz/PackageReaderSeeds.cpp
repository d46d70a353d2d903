// Writes the fuzzer's seed corpus: packages made by the writer, from empty to one of each part.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "package/PackageWriter.h"

namespace {

using namespace lumivale;

// Builds package descriptions in memory, has the writer turn each into bytes and stores them as
// the files "empty", "full" and "items". The latter two start as copies of the empty description,
// so they carry its title too. Fill makes the payloads from a length and a seed alone, so they are
// the same on every run.
std::vector<std::uint8_t> Fill(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    // The sum wraps at 256. The i >> 5 term keeps the pattern from repeating every 256 bytes: with
    // seed 7, byte 0 is 7 but byte 256 is 15.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 5));
    return v;
}

void Save(const std::filesystem::path& dir, const std::string& name, const PackageDescription& d) {
    // The package is built before the file is opened, so a writer that throws leaves an existing
    // seed untouched.
    const auto bytes = WritePackageToMemory(d);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_reader_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    PackageDescription empty;
    empty.Strings.Title() = "Empty";
    Save(dir, "empty", empty);

    PackageDescription full = empty;
    full.Strings.S[17] = "\x01\x02\x73";
    full.Strings.S[15] = "[Screen Saver]\r\nOK=Fine";
    full.PreviewImage = PayloadSource::FromBytes(Fill(64, 1));
    full.BannerImage = PayloadSource::FromBytes(Fill(32, 2));
    full.FlashPlayer = PayloadSource::FromBytes(Fill(16, 3));
    full.ExitBanner = ImageSpec{".png", PayloadSource::FromBytes(Fill(80, 4))};
    full.Logo = ImageSpec{".gif", PayloadSource::FromBytes(Fill(40, 5))};
    full.BackgroundImage = ImageSpec{".jpeg", PayloadSource::FromBytes(Fill(90, 6))};
    TImgData item;
    item.Ext = ".jpg";
    item.LabelCaption = "Label";
    item.ItemEffect = "\x05\x06";
    // The same record goes in twice, once per packing, so one file holds both a Zlib and a Raw
    // item.
    full.Items.push_back({item, {PayloadSource::FromBytes(Fill(300, 7)), Packing::Zlib}});
    full.Items.push_back({item, {PayloadSource::FromBytes(Fill(100, 8)), Packing::Raw}});
    full.Masks.push_back({1, {PayloadSource::FromBytes(Fill(50, 9)), Packing::Zlib}});
    full.EnterSounds.push_back({".wav", {PayloadSource::FromBytes(Fill(20, 10)), Packing::Raw}});
    full.Melodies.push_back({item, {PayloadSource::FromBytes(Fill(60, 11)), Packing::Zlib}});
    full.NamedData.push_back({"o:clock:face", 16, PayloadSource::FromBytes(Fill(12, 12))});
    // These four bytes are 50 as a little-endian 32-bit integer.
    full.NamedData.push_back({"o:csno:amt", 16, PayloadSource::FromBytes({50, 0, 0, 0})});
    Save(dir, "full", full);

    PackageDescription items = empty;
    // Payloads grow from 40 to 44 bytes; items 0, 2 and 4 are Zlib, 1 and 3 Raw.
    for (int i = 0; i < 5; ++i)
        items.Items.push_back({item,
                               {PayloadSource::FromBytes(Fill(40 + i, std::uint8_t(i))),
                                i % 2 ? Packing::Raw : Packing::Zlib}});
    Save(dir, "items", items);
    return 0;
}
