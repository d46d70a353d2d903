#pragma once
// The segments of a JPEG that come before its picture data (APPn and the like), found without
// decoding anything. Every length is checked against the bytes given.
#include <cstdint>
#include <span>
#include <string_view>

namespace lumivale {

// The data of the first segment with the wanted marker (0xE1 for APP1, ...) whose data begins with
// `name`, name included; an empty span when there is none before the picture data.
std::span<const std::uint8_t> FindJpegSegment(std::span<const std::uint8_t> jpeg,
                                              std::uint8_t wanted, std::string_view name);

// True when the JPEG carries an ICC colour profile (APP2 "ICC_PROFILE").
bool JpegHasIccProfile(std::span<const std::uint8_t> jpeg);

}  // namespace lumivale
