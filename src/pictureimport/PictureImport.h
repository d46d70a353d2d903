#pragma once
// Makes a picture file fit to be stored in a package, where every reader of the format shows
// it: HEIF, AVIF, WebP, TIFF and whatever else the machine reads become JPEG (PNG when the
// picture has transparency, or was a PNG, GIF or BMP, which keep their pixels exact); the EXIF
// orientation is applied to the pixels, an embedded colour profile converted to sRGB, and a picture
// larger than the limit reduced. A JPEG, PNG, BMP or GIF that needs none of that is kept byte for
// byte, and an animated GIF always is.
//
// Memory: one picture at a time, bounded by kMaxImportPixels decoded pixels; a JPEG that is
// reduced is decoded reduced. A picture over the limit is refused from its header.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictureimport/HeifReading.h"
#include "pictureimport/PictureFormat.h"

namespace lumivale {

inline constexpr std::int32_t kDefaultMaxPictureSide = 3840;
inline constexpr std::int64_t kMaxImportPixels = 100'000'000;
inline constexpr int kImportJpegQuality = 92;

struct TImportOptions {
    std::int32_t MaxSide = kDefaultMaxPictureSide;  // the long side after import
};

struct TImportedPicture {
    bool Kept = false;                // the file is stored as it is
    std::vector<std::uint8_t> Bytes;  // otherwise the new picture
    std::string Ext;                  // what it is stored as: ".jpg", ".png", ".gif", ".bmp"
    std::string Changes;              // what was done, e.g. "converted from HEIF, reduced"
};

// Throws TPictureImportError (the message says why) for a file that is no picture the machine
// reads, a damaged one, or one over the pixel limit.
TImportedPicture ImportPicture(const std::filesystem::path& file, const TImportOptions& options);

// When the picture was taken, "YYYY:MM:DD HH:MM:SS": its EXIF date, else the file's
// modification time (local). Never throws; a file that cannot be read gives "".
std::string PictureDateTaken(const std::filesystem::path& file);

}  // namespace lumivale
