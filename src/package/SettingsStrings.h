#pragma once
// The 20 settings strings of the last section: title, texts, addresses and the default effect
// selection. Each is stored as a u16 length and its bytes; the file holds S15 after S17.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivale {

inline constexpr int kSettingsStringCount = 20;

struct TSCVarSizeInfo {
    // S0..S19 by field number; Windows-1252 bytes (S17 holds effect numbers).
    std::array<std::string, kSettingsStringCount> S;

    std::string& Title() { return S[0]; }
    const std::string& Title() const { return S[0]; }
    const std::string& AboutText() const { return S[1]; }
    const std::string& WebsiteUrl() const { return S[2]; }
    const std::string& F1Url() const { return S[10]; }
    const std::string& ExitUrl() const { return S[11]; }
    const std::string& BannerUrl() const { return S[12]; }
    const std::string& ExitBannerUrl() const { return S[13]; }
    const std::string& LicenseText() const { return S[14]; }
    const std::string& Translations() const { return S[15]; }
    const std::string& ReadmeText() const { return S[16]; }
    const std::string& Effect() const { return S[17]; }
    const std::string& UpdateUrl() const { return S[18]; }
    const std::string& RssUrl() const { return S[19]; }
};

inline constexpr int kEffectStringIndex = 17;

// Field names by field number ("Title", "AboutText", ..., "S3", ..., "RssUrl").
extern const std::array<std::string_view, kSettingsStringCount> kSettingsStringNames;
std::optional<int> SettingsStringIndex(std::string_view name);

// Field numbers in the order the file stores them.
extern const std::array<int, kSettingsStringCount> kSettingsStringFileOrder;

std::vector<std::uint8_t> EncodeSettingsStrings(const TSCVarSizeInfo& strings);

}  // namespace lumivale
