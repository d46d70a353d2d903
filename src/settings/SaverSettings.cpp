/*
 * Moves the user's settings between a registry key and the configuration, driven by one table of
 * names and member pointers. Reading and writing walk the same rows, so a new row is both loaded
 * and saved without further code. Both work on a key in memory; opening it and saving it are the
 * caller's part.
 */
#include "settings/SaverSettings.h"

namespace lumivale {

namespace {
using T = TSaverConfig;
constexpr auto I = TSettingType::Integer;
constexpr auto B = TSettingType::Boolean;
}  // namespace

// The kind of member pointer in Place, not Type, selects the reader and writer below, so the two
// columns must agree. Name is the stored value's name, and renaming one loses what users have
// saved. A kSettingCount above the number of rows would still compile, leaving rows with an empty
// name and a null member pointer.
const std::array<TSettingRow, kSettingCount> kSettingsTable = {{
    {"Seconds", I, &T::Seconds},
    {"Stretch", I, &T::Stretch},
    {"DisplayOrder", I, &T::DisplayOrder},
    {"DesktopStart", B, &T::DesktopStart},
    {"Loop", B, &T::Loop},
    {"Mute", B, &T::Mute},
    {"ShuffleMelody", B, &T::ShuffleMelody},
    {"Effect", TSettingType::String, &T::Effect},
    {"EffectSpeed", I, &T::EffectSpeed},
    {"EffectSlideZoom", B, &T::EffectSlideZoom},
    {"EffectRotateZoom", B, &T::EffectRotateZoom},
    {"PlayOneRandom", B, &T::PlayOneRandom},
    {"ExitMouseMove", B, &T::ExitMouseMove},
    {"ExitMouseButton", B, &T::ExitMouseButton},
    {"ExitKeyboard", B, &T::ExitKeyboard},
    {"ExitESC", B, &T::ExitESC},
    {"UseCustomPlaylist", B, &T::UseCustomPlaylist},
    {"DisableTwoMonitors", B, &T::DisableTwoMonitors},
    {"HideClock", B, &T::HideClock},
    {"HideCalendar", B, &T::HideCalendar},
    {"HideLabels", B, &T::HideLabels},
    {"DisableRSS", B, &T::DisableRSS},
    {"DisableAutoupdate", B, &T::DisableAutoupdate},
}};

std::string SettingsKeyPath(std::string_view title) {
    return "Software\\Lumivale\\" + std::string(title);
}

void ReadSettings(const TRegistryKey& key, TSaverConfig& config) {
    for (const TSettingRow& row : kSettingsTable) {
        // get_if yields a pointer to the member pointer held in the row, hence the double step
        // config.*(*i32). A missing value leaves the field as it was.
        if (const auto* i32 = std::get_if<std::int32_t T::*>(&row.Place)) {
            if (const auto v = key.ReadInteger(row.Name)) config.*(*i32) = *v;
        } else if (const auto* b = std::get_if<bool T::*>(&row.Place)) {
            if (const auto v = key.ReadBool(row.Name)) config.*(*b) = *v;
        } else if (auto v = key.ReadString(row.Name)) {
            config.*std::get<std::string T::*>(row.Place) = std::move(*v);
        }
    }
}

// Values in the key under names outside the table are left alone, so other data can share the key.
void WriteSettings(TRegistryKey& key, const TSaverConfig& config) {
    for (const TSettingRow& row : kSettingsTable) {
        if (const auto* i32 = std::get_if<std::int32_t T::*>(&row.Place))
            key.WriteInteger(row.Name, config.*(*i32));
        else if (const auto* b = std::get_if<bool T::*>(&row.Place))
            key.WriteBool(row.Name, config.*(*b));
        else
            key.WriteString(row.Name, config.*std::get<std::string T::*>(row.Place));
    }
}

}  // namespace lumivale
