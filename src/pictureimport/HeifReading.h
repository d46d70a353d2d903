#pragma once
// Reading the primary picture of a HEIF or AVIF file with libheif: upright (the file's turns and
// mirrors applied), with the colour description and the EXIF tags it carries.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "pictureimport/ColourToSrgb.h"
#include "pictureimport/ExifTags.h"

namespace lumivale {

class TPictureImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct THeifPicture {
    QImage Image;                              // ARGB32, not premultiplied, upright
    bool HasAlpha = false;                     // the file has an alpha plane
    std::vector<std::uint8_t> Icc;             // the embedded ICC profile, if any
    std::optional<TChromaticities> Primaries;  // stated primaries other than sRGB's
};

// Size and EXIF tags of the primary picture without decoding it. Throws TPictureImportError.
struct THeifHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    TExifTags Exif;
};
THeifHeader ReadHeifHeader(const std::filesystem::path& file);

// Decodes the primary picture. A picture of more than maxPixels is refused before any pixel is
// decoded. Throws TPictureImportError saying why.
THeifPicture ReadHeif(const std::filesystem::path& file, std::int64_t maxPixels);

}  // namespace lumivale
