#pragma once
// How many monitors a show covers at most: one slot each, slot 0 the main window.
#include <cstdint>

namespace lumivale {

inline constexpr std::int32_t MaxMonitors = 5;

}  // namespace lumivale
