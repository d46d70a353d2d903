#include "settings/SaverSettings.h"

namespace lumivale {

namespace {
using T = TPackageTrailer;
constexpr auto I = TSettingType::Integer;
constexpr auto B = TSettingType::Boolean;
}  // namespace

const std::array<TSettingRow, kSettingCount> kSettingsTable = {{
    {"Seconds", I, &T::Seconds},
    {"Stretch", I, &T::Stretch},
    {"DisplayOrder", I, &T::DisplayOrder},
    {"DesktopStart", B, &T::DesktopStart},
    {"Loop", B, &T::Loop},
    {"Mute", B, &T::Mute},
    {"ShuffleMelody", B, &T::ShuffleMelody},
    {"Effect", TSettingType::String, TOtherSetting::Effect},
    {"EffectSpeed", I, &T::EffectSpeed},
    {"EffectSlideZoom", B, &T::EffectSlideZoom},
    {"EffectRotateZoom", B, &T::EffectRotateZoom},
    {"PlayOneRandom", B, &T::PlayOneRandom},
    {"ExitMouseMove", B, &T::ExitMouseMove},
    {"ExitMouseButton", B, &T::ExitMouseButton},
    {"ExitKeyboard", B, &T::ExitKeyboard},
    {"ExitESC", B, &T::ExitESC},
    {"UseCustomPlaylist", B, TOtherSetting::UseCustomPlaylist},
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

void ReadSettings(const TRegistryKey& key, TPackage& package, bool& useCustomPlaylist) {
    for (const TSettingRow& row : kSettingsTable) {
        if (const auto* i32 = std::get_if<std::int32_t T::*>(&row.Place)) {
            if (const auto v = key.ReadInteger(row.Name)) package.Trailer.*(*i32) = *v;
        } else if (const auto* u8 = std::get_if<std::uint8_t T::*>(&row.Place)) {
            if (const auto v = key.ReadBool(row.Name)) package.Trailer.*(*u8) = *v ? 1 : 0;
        } else if (std::get<TOtherSetting>(row.Place) == TOtherSetting::Effect) {
            if (auto v = key.ReadString(row.Name)) package.Strings.S[kEffectStringIndex] = *v;
        } else {
            if (const auto v = key.ReadBool(row.Name)) useCustomPlaylist = *v;
        }
    }
}

void WriteSettings(TRegistryKey& key, const TPackage& package, bool useCustomPlaylist) {
    for (const TSettingRow& row : kSettingsTable) {
        if (const auto* i32 = std::get_if<std::int32_t T::*>(&row.Place))
            key.WriteInteger(row.Name, package.Trailer.*(*i32));
        else if (const auto* u8 = std::get_if<std::uint8_t T::*>(&row.Place))
            key.WriteBool(row.Name, package.Trailer.*(*u8) != 0);
        else if (std::get<TOtherSetting>(row.Place) == TOtherSetting::Effect)
            key.WriteString(row.Name, package.Strings.Effect());
        else
            key.WriteBool(row.Name, useCustomPlaylist);
    }
}

}  // namespace lumivale
