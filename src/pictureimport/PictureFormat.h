#pragma once
// What a file holds, told by its first bytes rather than its name: cameras and phones name
// their files in many ways, and a renamed file is still what its bytes say.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace lumivale {

enum class TPictureFormat {
    Unknown,  // nothing these bytes announce; another reader may still know it
    Jpeg,
    Png,
    Gif,
    Bmp,
    Heif,  // HEIC and other HEIF pictures
    Avif,
    WebP,
    Tiff,
};

// The bytes needed to tell every format above apart.
inline constexpr std::size_t kFormatSniffBytes = 32;

TPictureFormat SniffPictureFormat(std::span<const std::uint8_t> head);

// Up to `bytes` bytes from the start of a regular file (a FIFO or device is refused without
// blocking, symlinks are followed). Throws std::runtime_error naming the file.
std::vector<std::uint8_t> ReadFileHead(const std::filesystem::path& file, std::size_t bytes);

// Stored as they are by every reader of a package: they need no conversion to be shown.
bool IsPortableFormat(TPictureFormat format);

// The format's name for messages ("HEIF", "WebP", ...).
std::string_view PictureFormatName(TPictureFormat format);

}  // namespace lumivale
