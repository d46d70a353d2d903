/*
 * Walks a JPEG's segments up to the picture data and returns the payload of the first with the
 * wanted marker and leading name, as a view into the caller's bytes.
 */
#include "render/JpegSegments.h"

#include <cstring>

namespace lumivale {

std::span<const std::uint8_t> FindJpegSegment(std::span<const std::uint8_t> jpeg,
                                              std::uint8_t wanted, std::string_view name) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return {};
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return {};  // the picture data begins
        // The length is big-endian and counts its own two bytes but not the marker: 16 means 14
        // payload bytes and a step of 18.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) return {};
        const auto segment = jpeg.subspan(at + 4, length - 2);
        if (marker == wanted && segment.size() >= name.size() &&
            std::memcmp(segment.data(), name.data(), name.size()) == 0)
            return segment;
        at += 2 + length;
    }
    return {};
}

bool JpegHasIccProfile(std::span<const std::uint8_t> jpeg) {
    // The explicit 12 keeps the NUL that ends the identifier; without it the view would stop at
    // 11.
    return !FindJpegSegment(jpeg, 0xE2, std::string_view("ICC_PROFILE\0", 12)).empty();
}

}  // namespace lumivale
