#pragma once
// The user's settings of one screen saver: which values the store keeps under
// "Software\Lumivale\" + title, with which types, and where each lives in memory. The package's
// trailer fields of the same names hold the settings in force (every reader sees them there),
// the effect selection lives in the settings strings, and "UseCustomPlaylist" has no package
// default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "package/PackageReader.h"
#include "settings/SettingsStore.h"

namespace lumivale {

enum class TSettingType { Integer, Boolean, String };
enum class TOtherSetting { Effect, UseCustomPlaylist };

struct TSettingRow {
    std::string_view Name;
    TSettingType Type;
    std::variant<std::int32_t TPackageTrailer::*, std::uint8_t TPackageTrailer::*, TOtherSetting>
        Place;
};

inline constexpr std::size_t kSettingCount = 23;
extern const std::array<TSettingRow, kSettingCount> kSettingsTable;  // in reading order

// "Software\Lumivale\" + title, the title's bytes unchanged.
std::string SettingsKeyPath(std::string_view title);

// Overwrites each setting the key holds with the type of the table; a value of another type
// is left out, so the package default stays. A boolean reads true for any non-zero integer.
void ReadSettings(const TRegistryKey& key, TPackage& package, bool& useCustomPlaylist);

// Writes every value of the table (booleans as 1 or 0).
void WriteSettings(TRegistryKey& key, const TPackage& package, bool useCustomPlaylist);

}  // namespace lumivale
