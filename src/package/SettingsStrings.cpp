/*
 * Names the settings strings and encodes them as one block. Strings are indexed by field number
 * everywhere except in the encoded bytes, which follow kSettingsStringFileOrder.
 */
#include "package/SettingsStrings.h"

#include <stdexcept>

#include "package/LittleEndian.h"

namespace lumivale {

const std::array<std::string_view, kSettingsStringCount> kSettingsStringNames = {
    "Title",       "AboutText",
    "WebsiteUrl",  "S3",
    "S4",          "S5",
    "S6",          "S7",
    "S8",          "S9",
    "F1Url",       "ExitUrl",
    "BannerUrl",   "ExitBannerUrl",
    "LicenseText", "Translations",
    "ReadmeText",  "Effect",
    "UpdateUrl",   "RssUrl"};

// Position 15 holds field 16, position 16 field 17 and position 17 field 15. Each field number
// must appear once, or a string would be lost or written twice.
const std::array<int, kSettingsStringCount> kSettingsStringFileOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15, 18, 19};

std::optional<int> SettingsStringIndex(std::string_view name) {
    for (int i = 0; i < kSettingsStringCount; ++i)
        if (kSettingsStringNames[i] == name) return i;
    return std::nullopt;
}

std::vector<std::uint8_t> EncodeSettingsStrings(const TSCVarSizeInfo& strings) {
    std::vector<std::uint8_t> out;
    for (int field : kSettingsStringFileOrder) {
        const std::string& s = strings.S[field];
        // Without this check the cast below would wrap, storing 65536 as length 0.
        if (s.size() > 0xFFFF)
            throw std::length_error(std::string(kSettingsStringNames[field]) + " holds " +
                                    std::to_string(s.size()) +
                                    " bytes; a settings string has room for 65535");
        // An empty string still writes its two length bytes, which keeps the later strings in
        // their places.
        std::uint8_t len[2];
        PutU16(len, static_cast<std::uint16_t>(s.size()));
        out.insert(out.end(), len, len + 2);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

}  // namespace lumivale
