#pragma once
// The names of the values a saver's settings key holds, in the order they are written: written
// out here rather than taken from the product's table, so that a value dropped from, renamed in
// or added to that table shows.
#include <string>
#include <vector>

namespace lumivale::test {

inline const std::vector<std::string> kSettingValueNames = {"Seconds",
                                                            "Stretch",
                                                            "DisplayOrder",
                                                            "DesktopStart",
                                                            "Loop",
                                                            "Mute",
                                                            "ShuffleMelody",
                                                            "Effect",
                                                            "EffectSpeed",
                                                            "EffectSlideZoom",
                                                            "EffectRotateZoom",
                                                            "PlayOneRandom",
                                                            "ExitMouseMove",
                                                            "ExitMouseButton",
                                                            "ExitKeyboard",
                                                            "ExitESC",
                                                            "UseCustomPlaylist",
                                                            "DisableTwoMonitors",
                                                            "HideClock",
                                                            "HideCalendar",
                                                            "HideLabels",
                                                            "DisableRSS",
                                                            "DisableAutoupdate"};

}  // namespace lumivale::test
