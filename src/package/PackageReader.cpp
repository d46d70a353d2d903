/*
 * Loads a package's tables from a byte source, working from the end of the file towards the front.
 * ReadPackage first needs the signature, then decodes the trailer before it, and ComputeLayout
 * turns the trailer's sizes into section positions. From those positions it reads the named-data
 * directory, the settings strings and the four record arrays. The helpers check each range with
 * RequireInside before they read it or allocate for it, so a wrong size or count ends in a
 * PackageError that gives the range and the file's length.
 */
#include "package/PackageReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "package/LittleEndian.h"
#include "package/PackageError.h"

namespace lumivale {
namespace {

// Gives offset and length as one range, for example "100+28 (the file has 90 bytes)".
std::string Where(const ByteSource& source, std::int64_t offset, std::int64_t length) {
    return std::to_string(offset) + "+" + std::to_string(length) + " (the file has " +
           std::to_string(source.Size()) + " bytes)";
}

void RequireInside(const ByteSource& source, std::int64_t offset, std::int64_t length,
                   const std::string& what) {
    if (!source.Contains(offset, length))
        throw PackageError(what + " at " + Where(source, offset, length) +
                           " lies outside the file");
}

// ReadRecords depends on this check: it casts the count to size_t for reserve, where -1 would
// become a huge number.
void RequireCount(std::int32_t count, const char* name) {
    if (count < 0)
        throw PackageError(std::string(name) + " is negative (" + std::to_string(count) + ")");
}

// Reads `count` records of `size` bytes each, in chunks so that a large array never needs a
// second copy of its bytes in memory. The caller's fields decode each record.
template <class Record, std::size_t N>
std::vector<Record> ReadRecords(const ByteSource& source, std::int64_t start, std::int32_t count,
                                int size, const std::array<FieldDesc<Record>, N>& fields,
                                const char* what) {
    std::vector<Record> records;
    // An empty array is accepted whatever its start position, since nothing is read from it.
    if (count == 0) return records;
    // The product is formed in 64 bits, and checked before reserve so that a large count in a
    // short file fails here instead of allocating.
    RequireInside(source, start, std::int64_t{count} * size,
                  std::string(what) + ": " + std::to_string(count) + " records of " +
                      std::to_string(size) + " bytes");
    records.reserve(static_cast<std::size_t>(count));
    constexpr std::int32_t kChunkRecords = 1024;
    std::vector<std::uint8_t> buffer;
    for (std::int32_t done = 0; done < count;) {
        // The last chunk takes what is left: 2500 records are read as 1024, 1024 and 452.
        const std::int32_t n = std::min(kChunkRecords, count - done);
        buffer.resize(static_cast<std::size_t>(n) * size);
        source.ReadAt(static_cast<std::uint64_t>(start + std::int64_t{done} * size), buffer);
        for (std::int32_t i = 0; i < n; ++i) {
            Record r{};
            // Each field descriptor picks its own bytes out of the record, so the file's layout is
            // set by the field table and not by the struct in memory.
            for (const auto& f : fields) DecodeField(f, buffer.data() + std::size_t(i) * size, r);
            records.push_back(std::move(r));
        }
        done += n;
    }
    return records;
}

TNamedDataDirectory ReadNamedDirectory(const ByteSource& source, std::int64_t blockStart) {
    TNamedDataDirectory dir;
    dir.BlockStart = blockStart;
    RequireInside(source, blockStart, 4, "named-data entry count");
    std::uint8_t countBytes[4];
    source.ReadAt(static_cast<std::uint64_t>(blockStart), countBytes);
    const std::uint32_t count = GetU32(countBytes);
    const std::int64_t dirStart = blockStart + 4;
    // The count is unsigned, so there is no negative case; even 4294967295 entries give
    // 120259084260 bytes, which fits in 64 bits.
    const std::int64_t dirBytes = std::int64_t{count} * kNamedEntrySize;
    RequireInside(source, dirStart, dirBytes,
                  "named-data directory: " + std::to_string(count) + " entries");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(dirBytes));
    source.ReadAt(static_cast<std::uint64_t>(dirStart), bytes);
    dir.Entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        dir.Entries.push_back(DecodeNamedEntry(bytes.data() + std::size_t(i) * kNamedEntrySize));
    // Entry offsets count from here, right behind the last directory entry, and not from the
    // block's start.
    dir.AreaStart = dirStart + dirBytes;
    return dir;
}

TSCVarSizeInfo ReadSettingsStrings(const ByteSource& source, std::int64_t start) {
    TSCVarSizeInfo strings;
    std::int64_t pos = start;
    // The strings have no position table: each is a 2-byte length followed by its bytes, so one
    // can be found only by reading those before it. The file's order may differ from the index in
    // S, hence the lookup by field.
    for (int field : kSettingsStringFileOrder) {
        const std::string what = "settings string " + std::string(kSettingsStringNames[field]);
        RequireInside(source, pos, 2, what + " length");
        std::uint8_t lenBytes[2];
        source.ReadAt(static_cast<std::uint64_t>(pos), lenBytes);
        const std::uint16_t len = GetU16(lenBytes);
        pos += 2;
        // A length of 0 is valid and leaves the string empty.
        RequireInside(source, pos, len, what);
        std::string& s = strings.S[field];
        s.resize(len);
        source.ReadAt(static_cast<std::uint64_t>(pos),
                      {reinterpret_cast<std::uint8_t*>(s.data()), s.size()});
        pos += len;
    }
    return strings;
}

}  // namespace

bool HasSignature(const ByteSource& source) {
    // Must come before the subtraction below, which is unsigned and would wrap around for a
    // shorter source.
    if (source.Size() < static_cast<std::uint64_t>(kTailSize)) return false;
    std::array<std::uint8_t, kSignatureSize> sig{};
    source.ReadAt(source.Size() - kSignatureSize, sig);
    return std::equal(sig.begin(), sig.end(), kSignature.begin());
}

TPackage ReadPackage(const ByteSource& source) {
    // HasSignature makes the same test, but returns false for both cases; testing here first gives
    // a short file its own message.
    if (source.Size() < static_cast<std::uint64_t>(kTailSize))
        throw NoSignatureError(source.Name() + ": no package (the file has only " +
                               std::to_string(source.Size()) + " bytes)");
    if (!HasSignature(source))
        throw NoSignatureError(source.Name() + ": no package (the file does not end with " +
                               std::string(kSignature) + ")");

    TPackage p;
    std::array<std::uint8_t, kTrailerSize> trailerBytes{};
    // The trailer lies directly before the signature, so it starts kTailSize bytes from the end.
    source.ReadAt(source.Size() - kTailSize, trailerBytes);
    p.Trailer = DecodeTrailer(trailerBytes.data());
    const auto& t = p.Trailer;
    const auto fileSize = static_cast<std::int64_t>(source.Size());
    // A larger value would make PackageStart negative.
    if (t.PackageSize > fileSize)
        throw PackageError("PackageSize " + std::to_string(t.PackageSize) +
                           " is larger than the file (" + std::to_string(fileSize) + " bytes)");
    RequireCount(t.ItemCount, "ItemCount");
    RequireCount(t.MaskCount, "MaskCount");
    RequireCount(t.EnterSoundCount, "EnterSoundCount");
    RequireCount(t.MelodyCount, "MelodyCount");
    p.Layout = ComputeLayout(t, fileSize);

    p.Named = ReadNamedDirectory(source, p.Layout.NamedBlockStart);
    p.Strings = ReadSettingsStrings(source, p.Layout.Start(Section::SettingsStrings));
    p.Items = ReadRecords(source, p.Layout.Start(Section::Items), t.ItemCount, kItemRecordSize,
                          kItemFields, "item records");
    // Keeps ExtraItems parallel to Items, so one index serves both.
    p.ExtraItems.resize(p.Items.size());
    p.Masks = ReadRecords(source, p.Layout.Start(Section::Masks), t.MaskCount, kMaskRecordSize,
                          kMaskFields, "mask records");
    p.EnterSounds = ReadRecords(source, p.Layout.Start(Section::EnterSounds), t.EnterSoundCount,
                                kEnterSoundRecordSize, kEnterSoundFields, "enter-sound records");
    // Melodies use the item record format, so size and field table are those of the items.
    p.Melodies = ReadRecords(source, p.Layout.Start(Section::Melodies), t.MelodyCount,
                             kItemRecordSize, kItemFields, "melody records");
    return p;
}

}  // namespace lumivale
