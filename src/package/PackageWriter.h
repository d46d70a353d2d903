#pragma once
// Writes a package from a description: the sections in file order, each record table followed
// by its payloads, the named-data block, the trailer and the signature. The writer computes
// every size, count and offset; the description gives the content and the settings defaults.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/ByteSink.h"
#include "package/Records.h"
#include "package/SettingsStrings.h"
#include "package/Trailer.h"

namespace lumivale {

// Bytes to store: a file (read while writing, never held whole in memory) or bytes in memory.
struct PayloadSource {
    std::optional<std::filesystem::path> File;
    std::vector<std::uint8_t> Bytes;

    static PayloadSource FromFile(std::filesystem::path path) { return {std::move(path), {}}; }
    static PayloadSource FromBytes(std::vector<std::uint8_t> bytes) {
        return {std::nullopt, std::move(bytes)};
    }
    std::uint64_t Size() const;  // throws std::runtime_error for a file that cannot be read
    std::string Name() const;
};

enum class Packing {
    Zlib,  // always packed
    Raw,   // never packed
    Auto,  // packed, unless packing does not make it smaller
};

struct PayloadSpec {
    PayloadSource Source;
    Packing Pack = Packing::Zlib;
};

// Record fields other than the offsets and sizes come from `Record`.
struct ItemSpec {
    TImgData Record;
    PayloadSpec Payload;
};
struct MaskSpec {
    std::uint8_t Kind = 0;
    PayloadSpec Payload;
};
struct EnterSoundSpec {
    std::string Ext;
    PayloadSpec Payload;
};
struct NamedDataSpec {
    std::string Name;  // Windows-1252; stored cut or padded to 16 bytes
    std::uint8_t Length = 16;
    PayloadSource Data;
};
struct ImageSpec {
    std::string Ext;  // with its dot
    PayloadSource Source;
};

struct PackageDescription {
    TPackageTrailer Settings;  // sizes, counts and extensions are filled in by the writer
    TSCVarSizeInfo Strings;
    std::optional<PayloadSource> FlashPlayer;
    std::optional<PayloadSource> PreviewImage;  // Windows BMP
    std::optional<PayloadSource> BannerImage;   // Windows BMP
    std::optional<ImageSpec> ExitBanner;
    std::optional<ImageSpec> Logo;
    std::optional<ImageSpec> BackgroundImage;
    std::vector<ItemSpec> Items;
    std::vector<MaskSpec> Masks;
    std::vector<EnterSoundSpec> EnterSounds;
    std::vector<ItemSpec> Melodies;
    std::vector<NamedDataSpec> NamedData;
    int CompressionLevel = 6;  // zlib level 1..9
};

// Bytes of input done so far and in all.
using WriteProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Appends the package at the sink's current position. Throws std::runtime_error (naming the part
// and the file) when an input cannot be read or the package would not fit the format.
void WritePackage(const PackageDescription& description, SeekableSink& out,
                  const WriteProgress& progress = {});

// The package alone, in memory (tests and fuzzing seeds).
std::vector<std::uint8_t> WritePackageToMemory(const PackageDescription& description);

}  // namespace lumivale
