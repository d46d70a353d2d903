#pragma once
// Copies one block of the package (a section or a record's payload) out, raw or zlib-packed.
// Inflation streams: memory use never follows a size the package declares.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/ByteSink.h"
#include "package/ByteSource.h"
#include "package/PackageReader.h"

namespace lumivale {

struct BlockRef {
    std::int64_t Position = 0;    // absolute position in the file
    std::int64_t Size = 0;        // bytes after unpacking
    std::int64_t StoredSize = 0;  // bytes stored when packed
    bool Packed = false;
};

// Largest block unpacked into memory (pictures, masks, artwork) and to a file (sounds, videos).
inline constexpr std::int64_t kMaxMemoryBlockSize = std::int64_t{256} << 20;
inline constexpr std::int64_t kMaxFileBlockSize = std::int64_t{1} << 30;

// The copy buffer of raw blocks and the input buffer of packed ones.
inline constexpr std::size_t kCopyChunkSize = 0x80000;

// Writes the block to the sink and returns the number of bytes written. A packed block gives at
// most Size bytes: the rest of a longer stream is never inflated; a stream that ends properly
// earlier gives what it produced. Throws PackageError (naming `what`) for bytes outside the
// source, invalid or cut-off zlib data, a negative size, or a size above `limit`.
std::uint64_t ExtractBlock(const ByteSource& source, const BlockRef& block, ByteSink& sink,
                           std::int64_t limit, const std::string& what);

// Record payloads: items, masks and enter sounds count from PackageStart, melodies from the
// start of their section. Packed exactly when StoredSize > 0.
BlockRef ItemBlock(const TPackage& p, const TImgData& item);
BlockRef MaskBlock(const TPackage& p, const TMaskData& mask);
BlockRef EnterSoundBlock(const TPackage& p, const TEnterSoundData& sound);
BlockRef MelodyBlock(const TPackage& p, const TImgData& melody);
// Fixed sections: 1 to 3 raw, 4, 5 and 9 packed.
BlockRef SectionBlock(const TPackage& p, Section section);

// The runtime's extractors: they swallow every error, as their callers only care whether the
// picture or sound that follows loads. The stream variant appends and returns where the block
// begins, leaving the stream as it was on failure; the file variant removes a partial file.
std::optional<std::size_t> ExtractBlockToStream(std::vector<std::uint8_t>& stream,
                                                const ByteSource& source, const BlockRef& block);
bool ExtractBlockToFile(const ByteSource& source, const std::filesystem::path& target,
                        const BlockRef& block);

// Copies the Flash player code (section 1) of the given file, or of the own executable when the
// path is empty, into the stream. False only when reading failed; a file without a package or
// without player code leaves the stream as it was and is not a failure.
bool ExtractFlashPlayer(std::vector<std::uint8_t>& stream, const std::filesystem::path& file);

}  // namespace lumivale
