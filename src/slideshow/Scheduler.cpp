/*
 * Picks the item for each slide change and works out its display time. ChooseFirst sets the
 * starting point, and each later ChooseNextCounter call moves on from the ItemCounter and
 * ItemOrder the call before left, so the counter must be read before the next choice overwrites
 * it. SlideInterval keeps no state.
 */
#include "slideshow/Scheduler.h"

#include <algorithm>
#include <limits>

#include "slideshow/ItemDuration.h"

namespace lumivale {

bool TSlideScheduler::ChooseNextCounter(std::int32_t n, std::int32_t displayOrder,
                                        bool startWithFirstItem, TRandom& random) {
    const std::int32_t old = ItemCounter;
    PreviousCounter = ItemCounter;
    if (n > 0) {
        // Repeats to pass over a fixed first item; an unknown display order leaves the counter
        // alone and must not loop.
        do {
            if (displayOrder == static_cast<std::int32_t>(TDisplayOrder::Sequential)) {
                if (!BackRequested) {
                    ItemCounter = static_cast<std::int32_t>((std::int64_t{ItemCounter} + 1) % n);
                } else {
                    // With n = 4, stepping back from 0 gives -1, which wraps to 3.
                    ItemCounter = (ItemCounter - 1) % n;
                    if (ItemCounter < 0) ItemCounter = n - 1;
                }
            } else if (displayOrder == static_cast<std::int32_t>(TDisplayOrder::Random) ||
                       displayOrder == static_cast<std::int32_t>(TDisplayOrder::Shuffle)) {
                // Random drops its pick, so the size differs and each choice shuffles anew;
                // Shuffle only rotates, so one order repeats round after round.
                if (static_cast<std::int32_t>(ItemOrder.size()) != n) {
                    ItemOrder.resize(static_cast<std::size_t>(n));
                    for (std::int32_t i = 0; i < n; ++i) ItemOrder[static_cast<std::size_t>(i)] = i;
                    // With a fixed first item and two items, item 1 is the only choice left,
                    // even right after itself.
                    const bool mustDiffer = !(startWithFirstItem && n == 2);
                    // At least 3n + 1 swaps, 13 for four items, then more until the pick differs
                    // from the old item.
                    std::int64_t swaps = 0;
                    do {
                        const auto a = static_cast<std::size_t>(random.Random(n));
                        const auto b = static_cast<std::size_t>(random.Random(n));
                        std::swap(ItemOrder[a], ItemOrder[b]);
                        ++swaps;
                    } while (n > 1 && (swaps < 3 * std::int64_t{n} + 1 ||
                                       (mustDiffer && ItemOrder.back() == old)));
                }
                ItemCounter = ItemOrder.back();
                if (displayOrder == static_cast<std::int32_t>(TDisplayOrder::Random))
                    ItemOrder.pop_back();
                else
                    std::rotate(ItemOrder.begin(), ItemOrder.begin() + 1, ItemOrder.end());
            }
        } while (n > 1 && startWithFirstItem && ItemCounter <= 0 && displayOrder >= 0 &&
                 displayOrder <= 2);
    }
    // Cleared after the loop, so a step back from item 1 over a fixed item 0 continues to n - 1.
    BackRequested = false;
    return n <= 1 || (startWithFirstItem && n == 2 && old != 0);
}

bool TSlideScheduler::ChooseFirst(std::int32_t n, std::int32_t displayOrder,
                                  bool startWithFirstItem, TRandom& random) {
    // From -1 the sequential order picks item 0, and a shuffle has no old item to avoid.
    ItemCounter = -1;
    // A fixed first item is shown with the selected effect: only the choice after it may
    // empty the selection.
    if (startWithFirstItem && n > 0) {
        ItemCounter = 0;
        return false;
    }
    return ChooseNextCounter(n, displayOrder, startWithFirstItem, random);
}

std::int32_t SlideInterval(std::int32_t seconds, const TImgData* shownItem) {
    std::int64_t ms = std::int64_t{seconds} * 1000;
    if (shownItem && TItemDuration{shownItem->Duration}.OwnSeconds())
        ms = std::int64_t{shownItem->Duration} * 1000;
    // 3,000,000 seconds would be 3,000,000,000 ms and is cut to 2,147,483,647; zero or negative
    // becomes 1.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ms, 1, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace lumivale
