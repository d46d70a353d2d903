#pragma once
// Which item comes next and how long a slide stands: the slide order (sequential, random,
// shuffle), a fixed first item, stepping back, and the display time. No clock, no window.
#include <cstdint>
#include <vector>

#include "package/Records.h"
#include "platform/Random.h"

namespace lumivale {

enum class TDisplayOrder : std::int32_t { Sequential = 0, Random = 1, Shuffle = 2 };

class TSlideScheduler {
  public:
    std::int32_t ItemCounter = -1;      // the item to show at the next slide change
    std::int32_t PreviousCounter = -1;  // ItemCounter before the last choice
    std::vector<std::int32_t> ItemOrder;
    bool BackRequested = false;

    // Advances ItemCounter over n items. True when the one item that remains must be shown
    // again without an effect (the caller empties the effect selection).
    bool ChooseNextCounter(std::int32_t n, std::int32_t displayOrder, bool startWithFirstItem,
                           TRandom& random);

    // The first choice at start: item 0 with a fixed first item, else the order's first pick.
    bool ChooseFirst(std::int32_t n, std::int32_t displayOrder, bool startWithFirstItem,
                     TRandom& random);
};

// Milliseconds a slide stands: the item's own Duration when positive, else Seconds; computed
// in 64 bits and kept within 1 ms and 2^31 - 1 ms.
std::int32_t SlideInterval(std::int32_t seconds, const TImgData* shownItem);

}  // namespace lumivale
