/*
 * Picks the orientation and the date out of a TIFF-structured block. ReadExifTags checks the
 * header, then ForEachEntry walks the first directory and, if that one names it, the Exif
 * directory, passing each entry to a lambda that keeps the wanted tags. All reads go through
 * TiffView, which knows the byte order and answers with nothing when a read would leave the block.
 */
#include "pictureimport/ExifTags.h"

#include "render/JpegSegments.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace lumivale {
namespace {

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagDateTime = 0x0132;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
// A directory of more entries than this is damaged; the first ones are still read.
constexpr std::uint32_t kMaxEntries = 512;

class TiffView {
  public:
    explicit TiffView(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), little_(bytes.size() >= 2 && bytes[0] == 'I') {}

    // Subtracting only after the first test keeps a huge offset from wrapping around. The bytes 2A
    // 00 in an "II" block and 00 2A in an "MM" block both give 42.
    std::optional<std::uint32_t> U16(std::size_t at) const {
        if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
        const std::uint32_t a = bytes_[at], b = bytes_[at + 1];
        return little_ ? a | b << 8 : a << 8 | b;
    }
    // Built from two U16 reads, so the bounds test holds for both halves; the low half comes first
    // in an "II" block and second in an "MM" block.
    std::optional<std::uint32_t> U32(std::size_t at) const {
        const auto lo = U16(at + (little_ ? 0 : 2)), hi = U16(at + (little_ ? 2 : 0));
        if (!lo || !hi) return std::nullopt;
        return *lo | *hi << 16;
    }
    // An ASCII value of `count` bytes at `at`, up to its first zero byte.
    std::string Ascii(std::size_t at, std::uint32_t count) const {
        if (at > bytes_.size() || bytes_.size() - at < count) return {};
        // strnlen stops at count, so a text without a closing zero is not read beyond its stated
        // length.
        const auto* p = reinterpret_cast<const char*>(bytes_.data() + at);
        return std::string(p, strnlen(p, count));
    }

  private:
    std::span<const std::uint8_t> bytes_;
    bool little_;
};

struct Entry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::size_t ValueAt;  // where the value lies: in the entry when it fits in four bytes
};

template <typename Visit>
void ForEachEntry(const TiffView& tiff, std::uint32_t ifd, Visit visit) {
    const auto count = tiff.U16(ifd);
    if (!count) return;
    for (std::uint32_t i = 0; i < *count && i < kMaxEntries; ++i) {
        // A two-byte count comes first, then entries of 12 bytes: for a directory at 8, entry 0
        // lies at 10 and entry 1 at 22.
        const std::size_t at = std::size_t{ifd} + 2 + 12 * i;
        const auto tag = tiff.U16(at), type = tiff.U16(at + 2);
        const auto n = tiff.U32(at + 4), offset = tiff.U32(at + 8);
        // An entry cut off by the end of the block ends the walk; those visited before it keep
        // their effect.
        if (!tag || !type || !n || !offset) return;
        // The position is passed on, not the value, because a SHORT fills the first two of the
        // four value bytes in either byte order. A 20-byte date lies at the offset instead.
        const bool inside =
            (*type == kTypeAscii && *n <= 4) || *type == kTypeShort || *type == kTypeLong;
        visit(Entry{static_cast<std::uint16_t>(*tag), static_cast<std::uint16_t>(*type), *n,
                    inside ? at + 8 : std::size_t{*offset}});
    }
}

}  // namespace

TExifTags ReadExifTags(std::span<const std::uint8_t> bytes) {
    TExifTags tags;
    const bool ii = bytes.size() >= 8 && bytes[0] == 'I' && bytes[1] == 'I';
    const bool mm = bytes.size() >= 8 && bytes[0] == 'M' && bytes[1] == 'M';
    if (!ii && !mm) return tags;
    const TiffView tiff(bytes);
    // An empty optional also differs from 42, so a failed read ends here too.
    if (tiff.U16(2) != 42u) return tags;
    const auto ifd0 = tiff.U32(4);
    if (!ifd0) return tags;
    std::optional<std::uint32_t> exifIfd;
    std::string dateTime;
    ForEachEntry(tiff, *ifd0, [&](const Entry& e) {
        if (e.Tag == kTagOrientation && e.Type == kTypeShort) {
            const auto v = tiff.U16(e.ValueAt);
            // Values outside 1 to 8 leave the default of 1, or an earlier valid entry, in place.
            if (v && *v >= 1 && *v <= 8) tags.Orientation = static_cast<int>(*v);
        } else if (e.Tag == kTagExifIfd && e.Type == kTypeLong) {
            exifIfd = tiff.U32(e.ValueAt);
        } else if (e.Tag == kTagDateTime && e.Type == kTypeAscii) {
            dateTime = tiff.Ascii(e.ValueAt, e.Count);
        }
    });
    // The Exif directory is followed once, and never back to the first one.
    if (exifIfd && *exifIfd != *ifd0)
        ForEachEntry(tiff, *exifIfd, [&](const Entry& e) {
            if (e.Tag == kTagDateTimeOriginal && e.Type == kTypeAscii)
                tags.DateTaken = tiff.Ascii(e.ValueAt, e.Count);
        });
    // DateTimeOriginal wins; the first directory's DateTime only stands in when that is missing or
    // empty.
    if (tags.DateTaken.empty()) tags.DateTaken = dateTime;
    return tags;
}

std::span<const std::uint8_t> FindJpegExif(std::span<const std::uint8_t> jpeg) {
    // The length is given because the name ends in two zero bytes; without it the view would stop
    // after four characters.
    constexpr std::string_view kExif("Exif\0\0", 6);
    const auto segment = FindJpegSegment(jpeg, 0xE1, kExif);
    return segment.empty() ? segment : segment.subspan(kExif.size());
}

}  // namespace lumivale
