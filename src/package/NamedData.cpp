/*
 * Converts names and 28-byte directory entries between their stored form and TNamedDataLookup.
 * Searching compares raw bytes, so a UTF-8 name has to go through PadNamedDataName before it
 * reaches FindNamedEntry.
 */
#include "package/NamedData.h"

#include "package/Cp1252.h"
#include "package/LittleEndian.h"

namespace lumivale {

// A short name gets spaces and a long one is cut: "Logo" becomes "Logo" plus 12 spaces, and an
// empty name becomes 16 spaces.
std::string PadNamedDataBytes(std::string_view cp1252Name) {
    std::string padded(cp1252Name.substr(0, kNamedNameSize));
    padded.resize(kNamedNameSize, ' ');
    return padded;
}

std::optional<std::string> PadNamedDataName(std::string_view utf8Name) {
    // Converted before cutting, so the limit of 16 counts Windows-1252 bytes: "é" takes two bytes
    // in UTF-8 but one here.
    const auto bytes = Utf8ToCp1252(utf8Name);
    if (!bytes) return std::nullopt;
    return PadNamedDataBytes(*bytes);
}

std::optional<std::size_t> FindNamedEntry(const TNamedDataLookupArray& entries,
                                          std::string_view padded) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Length == kNamedNameSize && entries[i].EntryName == padded) return i;
    return std::nullopt;
}

TNamedDataLookup DecodeNamedEntry(const std::uint8_t* bytes) {
    TNamedDataLookup e;
    e.Length = bytes[0];
    // Takes 16 bytes whatever the length byte says; FindNamedEntry later skips entries with
    // another length.
    e.EntryName.assign(reinterpret_cast<const char*>(bytes + 1), kNamedNameSize);
    e.EntryOffset = GetI32(bytes + 20);
    e.EntrySize = GetI32(bytes + 24);
    return e;
}

void EncodeNamedEntry(const TNamedDataLookup& entry, std::uint8_t* bytes) {
    bytes[0] = entry.Length;
    const std::string name = PadNamedDataBytes(entry.EntryName);
    for (int i = 0; i < kNamedNameSize; ++i) bytes[1 + i] = static_cast<std::uint8_t>(name[i]);
    bytes[17] = bytes[18] = bytes[19] = 0;
    PutI32(bytes + 20, entry.EntryOffset);
    PutI32(bytes + 24, entry.EntrySize);
}

std::string NamedEntryDisplayName(const TNamedDataLookup& entry) {
    std::string name = entry.EntryName;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return Cp1252ToUtf8(name);
}

}  // namespace lumivale
