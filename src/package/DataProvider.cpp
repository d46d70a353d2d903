/*
 * Serves named blobs from the package and keeps a small list of runtime name=value lines. A read
 * looks the name up in the directory held in memory, opens a source, checks the blob's range and
 * size, and copies it out. An unknown name gives false, while a range outside the file or a failed
 * read throws PackageError, so callers must be ready for both.
 */
#include "package/DataProvider.h"

#include <algorithm>
#include <cctype>

#include "package/LittleEndian.h"
#include "package/PackageError.h"

namespace lumivale {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // tolower needs the unsigned char parameters above, as a negative char lies outside
               // its domain.
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::string TOverlayDataProvider::GetValue(std::string_view name) const {
    for (const auto& [n, v] : values_)
        if (SameNameIgnoringCase(n, name)) return v;
    return {};
}

void TOverlayDataProvider::SetValue(std::string_view name, std::string_view value) {
    auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& line) {
        return SameNameIgnoringCase(line.first, name);
    });
    // Clearing a name that was never set leaves the list alone. A line whose value changes keeps
    // its place and the spelling of its name.
    if (value.empty()) {
        if (it != values_.end()) values_.erase(it);
    } else if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace_back(name, value);
    }
}

TSaverDataProvider::TSaverDataProvider(TNamedDataDirectory directory, SourceOpener open)
    : directory_(std::move(directory)), open_(std::move(open)) {}

// The pointer refers into directory_, which no method changes, so it lives as long as the
// provider. A name that PadNamedDataName cannot pad counts as not found.
const TNamedDataLookup* TSaverDataProvider::Find(std::string_view name) const {
    const auto padded = PadNamedDataName(name);
    if (!padded) return nullptr;
    const auto index = FindNamedEntry(directory_.Entries, *padded);
    return index ? &directory_.Entries[*index] : nullptr;
}

std::vector<std::uint8_t> TSaverDataProvider::ReadBlob(const TNamedDataLookup& entry) const {
    const auto source = open_();
    const std::int64_t pos = directory_.AreaStart + entry.EntryOffset;
    const std::string what = "named data \"" + NamedEntryDisplayName(entry) + "\"";
    // Both tests come before the allocation, so a wrong size can ask for neither more than the
    // file holds nor more than 268435456 bytes.
    if (!source->Contains(pos, entry.EntrySize))
        throw PackageError(what + " at " + std::to_string(pos) + "+" +
                           std::to_string(entry.EntrySize) + " lies outside the file (" +
                           std::to_string(source->Size()) + " bytes)");
    if (entry.EntrySize > kMaxNamedBlobSize)
        throw PackageError(what + ": " + std::to_string(entry.EntrySize) +
                           " bytes are more than the limit of " +
                           std::to_string(kMaxNamedBlobSize));
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(entry.EntrySize));
    source->ReadAt(static_cast<std::uint64_t>(pos), blob);
    return blob;
}

bool TSaverDataProvider::GetStream(std::vector<std::uint8_t>& stream, std::string_view name) {
    const auto* entry = Find(name);
    if (!entry) return false;
    stream = ReadBlob(*entry);
    return true;
}

bool TSaverDataProvider::GetString(std::string& text, std::string_view name) {
    const auto* entry = Find(name);
    if (!entry) return false;
    const auto blob = ReadBlob(*entry);
    text.assign(blob.begin(), blob.end());
    return true;
}

bool TSaverDataProvider::GetInteger(std::int32_t& value, std::string_view name) {
    const auto* entry = Find(name);
    if (!entry) return false;
    value = 0;
    if (entry->EntrySize != 4) return false;
    const auto blob = ReadBlob(*entry);
    // The bytes 2A 00 00 00 give 42 on any host.
    value = GetI32(blob.data());
    return true;
}

bool TSaverDataProvider::DataExists(std::string_view name) {
    return Find(name) != nullptr;
}

void TSaverDataProvider::ResetOverlays(bool flag) {
    // Without an installed handler the call does nothing; an empty std::function would throw when
    // called.
    if (reset_) reset_(flag);
}

}  // namespace lumivale
