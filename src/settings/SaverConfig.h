#pragma once
// The configuration a saver runs with, built once at start: the package's defaults, the user's
// stored values over them, then the rules of the running saver (which input ends it, the
// colours a random background picked). Every part of the saver reads its settings here; the
// package's trailer stays as it was read.
#include <cstdint>
#include <string>

#include "package/Trailer.h"

namespace lumivale {

struct TSaverConfig {
    // The slides: display time, size and position mode (codes 0 to 6), item order (0
    // sequential, 1 random, 2 shuffle, as stored), the desktop first, a fixed first item.
    std::int32_t Seconds = 10;
    std::int32_t Stretch = 0;
    std::int32_t DisplayOrder = 0;
    bool DesktopStart = false;
    bool StartWithFirstItem = false;
    // The transitions: the selection string (one character per effect number) and its speed.
    std::string Effect;
    std::int32_t EffectSpeed = 5;
    bool EffectSlideZoom = false;
    bool EffectRotateZoom = false;
    // The music.
    bool Loop = false;
    bool Mute = false;
    bool ShuffleMelody = false;
    bool PlayOneRandom = false;
    bool UseCustomPlaylist = false;
    // Which input ends the saver.
    bool ExitMouseMove = false;
    bool ExitMouseButton = false;
    bool ExitKeyboard = false;
    bool ExitESC = false;
    // Features the user may switch off.
    bool DisableTwoMonitors = false;
    bool HideClock = false;
    bool HideCalendar = false;
    bool HideLabels = false;
    bool DisableRSS = false;
    bool DisableAutoupdate = false;
    // F2 sets the shown picture as the wallpaper.
    bool WallpaperKey = false;
    // The slide background's colours as Windows colours (0x00BBGGRR).
    std::uint32_t BackgroundColor = 0;
    std::uint32_t BackgroundColor2 = 0;
};

// The package's defaults.
TSaverConfig ConfigFromPackage(const TPackageTrailer& trailer, const std::string& effect);

// Fixes the exit conditions in force for a running saver: a presentation ends by Escape alone,
// and a saver that no input could end (all four conditions off) ends by Escape.
void ApplyExitConditionRules(TSaverConfig& config, bool presentationMode);

}  // namespace lumivale
