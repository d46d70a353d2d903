#pragma once
// The two EXIF tags a picture import needs: how the picture is turned, and when it was taken.
// The EXIF block comes from the picture file, so every offset and count is checked against the
// block before it is followed; a damaged block gives what could be read.
#include <cstdint>
#include <span>
#include <string>

namespace lumivale {

struct TExifTags {
    int Orientation = 1;    // 1 upright .. 8, as the tag numbers them
    std::string DateTaken;  // "YYYY:MM:DD HH:MM:SS" as stored, or empty
};

// Reads the tags from a TIFF-structured EXIF block (it starts with "II" or "MM").
TExifTags ReadExifTags(std::span<const std::uint8_t> tiff);

// The EXIF block of a JPEG (its APP1 "Exif" segment, without the six-byte name), or an empty
// span. Only the segments before the picture data are looked at.
std::span<const std::uint8_t> FindJpegExif(std::span<const std::uint8_t> jpeg);

}  // namespace lumivale
