/*
 * Builds the starting configuration from the package's trailer and settles which input ends the
 * saver. ConfigFromPackage comes first, as it fills a new object. ApplyExitConditionRules belongs
 * after the user's stored values have been laid over it, because those can again switch all four
 * exit conditions off.
 */
#include "settings/SaverConfig.h"

namespace lumivale {

TSaverConfig ConfigFromPackage(const TPackageTrailer& t, const std::string& effect) {
    TSaverConfig c;
    c.Seconds = t.Seconds;
    c.Stretch = t.Stretch;
    c.DisplayOrder = t.DisplayOrder;
    // Any non-zero flag in the trailer counts as true. UseCustomPlaylist is not taken from the
    // trailer and keeps its default, false.
    c.DesktopStart = t.DesktopStart != 0;
    c.StartWithFirstItem = t.StartWithFirstItem != 0;
    c.Effect = effect;
    c.EffectSpeed = t.EffectSpeed;
    c.EffectSlideZoom = t.EffectSlideZoom != 0;
    c.EffectRotateZoom = t.EffectRotateZoom != 0;
    c.Loop = t.Loop != 0;
    c.Mute = t.Mute != 0;
    c.ShuffleMelody = t.ShuffleMelody != 0;
    c.PlayOneRandom = t.PlayOneRandom != 0;
    c.ExitMouseMove = t.ExitMouseMove != 0;
    c.ExitMouseButton = t.ExitMouseButton != 0;
    c.ExitKeyboard = t.ExitKeyboard != 0;
    c.ExitESC = t.ExitESC != 0;
    c.DisableTwoMonitors = t.DisableTwoMonitors != 0;
    c.HideClock = t.HideClock != 0;
    c.HideCalendar = t.HideCalendar != 0;
    c.HideLabels = t.HideLabels != 0;
    c.DisableRSS = t.DisableRSS != 0;
    c.DisableAutoupdate = t.DisableAutoupdate != 0;
    c.WallpaperKey = t.WallpaperKey != 0;
    c.BackgroundColor = t.BackgroundColor;
    c.BackgroundColor2 = t.BackgroundColor2;
    return c;
}

// A presentation overrides whatever was chosen. Otherwise only the all-off case changes: with
// ExitKeyboard alone on, Escape stays off.
void ApplyExitConditionRules(TSaverConfig& c, bool presentationMode) {
    if (presentationMode) {
        c.ExitMouseMove = c.ExitMouseButton = c.ExitKeyboard = false;
        c.ExitESC = true;
    } else if (!c.ExitMouseMove && !c.ExitMouseButton && !c.ExitKeyboard && !c.ExitESC) {
        c.ExitESC = true;
    }
}

}  // namespace lumivale
