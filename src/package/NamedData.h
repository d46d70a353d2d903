#pragma once
// The directory of named blobs between the settings strings and the trailer. Names are 16
// bytes, padded with spaces; the first entry with length byte 16 and equal bytes wins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

inline constexpr int kNamedEntrySize = 28;
inline constexpr int kNamedNameSize = 16;

struct TNamedDataLookup {
    std::uint8_t Length = kNamedNameSize;
    std::string EntryName;         // exactly 16 stored bytes, Windows-1252
    std::int32_t EntryOffset = 0;  // from the start of the named-data area
    std::int32_t EntrySize = 0;
};
using TNamedDataLookupArray = std::vector<TNamedDataLookup>;

struct TNamedDataDirectory {
    TNamedDataLookupArray Entries;
    std::int64_t BlockStart = 0;  // file position of the entry count
    std::int64_t AreaStart = 0;   // file position of the blobs' area
};

// The 16 bytes a name is compared by: Windows-1252, cut to 16 or padded with spaces. Empty when
// the name holds a character Windows-1252 cannot store (it can then match no entry).
std::optional<std::string> PadNamedDataName(std::string_view utf8Name);
// The same for a name already in Windows-1252.
std::string PadNamedDataBytes(std::string_view cp1252Name);

// Index of the first entry whose length byte is 16 and whose name bytes equal `padded`.
std::optional<std::size_t> FindNamedEntry(const TNamedDataLookupArray& entries,
                                          std::string_view padded);

TNamedDataLookup DecodeNamedEntry(const std::uint8_t* bytes);
void EncodeNamedEntry(const TNamedDataLookup& entry, std::uint8_t* bytes);

// The name as reported: the stored bytes with trailing spaces removed.
std::string NamedEntryDisplayName(const TNamedDataLookup& entry);

}  // namespace lumivale
