#pragma once
// Splits a run of rows into bands drawn by several threads at once. Each band is independent:
// the drawing code takes no locks. The calling thread draws the first band itself.
#include <cstdint>
#include <functional>

namespace lumivale {

// Calls draw(first, last) for consecutive bands that cover [first, last). Bands are used only
// when `work` (about one unit per output pixel and filter tap) makes threads worth starting.
void ForEachBand(std::int32_t first, std::int32_t last, std::int64_t work,
                 const std::function<void(std::int32_t, std::int32_t)>& draw);

}  // namespace lumivale
