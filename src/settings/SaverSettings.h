#pragma once
// The user's settings of one screen saver: which values the store keeps under
// "Software\Lumivale\" + title, with which types, and which field of the configuration each
// one sets.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "settings/SaverConfig.h"
#include "settings/SettingsStore.h"

namespace lumivale {

enum class TSettingType { Integer, Boolean, String };

struct TSettingRow {
    std::string_view Name;
    TSettingType Type;
    std::variant<std::int32_t TSaverConfig::*, bool TSaverConfig::*, std::string TSaverConfig::*>
        Place;
};

inline constexpr std::size_t kSettingCount = 23;
extern const std::array<TSettingRow, kSettingCount> kSettingsTable;  // in reading order

// "Software\Lumivale\" + title, the title's bytes unchanged.
std::string SettingsKeyPath(std::string_view title);

// Overwrites each setting the key holds with the type of the table; a value of another type
// is left out, so the package default stays. A boolean reads true for any non-zero integer.
void ReadSettings(const TRegistryKey& key, TSaverConfig& config);

// Writes every value of the table (booleans as 1 or 0).
void WriteSettings(TRegistryKey& key, const TSaverConfig& config);

}  // namespace lumivale
