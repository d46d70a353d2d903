/*
 * Picks the index of the next melody, keeping the position and the rest of the shuffled round in
 * TMelodyOrder between calls.
 */
#include "sound/MelodyOrder.h"

#include <utility>

namespace lumivale {

std::int32_t TMelodyOrder::Next(std::int32_t count, bool loop, bool shuffle, TRandom& random) {
    if (shuffle) {
        // Refilled only between rounds; without loop the flag blocks a second round, so the call
        // after the last melody gives -1.
        if (MelodyShuffleList.empty() && !ShuffleRoundDone) {
            for (std::int32_t i = 0; i < count; ++i) MelodyShuffleList.push_back(i);
            for (std::int32_t j = 0; j < count; ++j)
                std::swap(MelodyShuffleList[std::size_t(j)],
                          MelodyShuffleList[std::size_t(random.Random(count))]);
        }
        if (MelodyShuffleList.empty()) {
            CurrentMelody = -1;
        } else {
            CurrentMelody = MelodyShuffleList.back();
            MelodyShuffleList.pop_back();
            if (MelodyShuffleList.empty() && !loop) ShuffleRoundDone = true;
        }
    } else {
        // With count 3 and current 2 this makes 3: loop turns it into 0, otherwise the return
        // gives -1.
        ++CurrentMelody;
        if (CurrentMelody >= count && loop) CurrentMelody = 0;
    }
    return CurrentMelody >= 0 && CurrentMelody < count ? CurrentMelody : -1;
}

std::int32_t ChooseOneRandomMelody(std::int32_t count, TRandom& random) {
    return count > 1 ? random.Random(count) : -1;
}

}  // namespace lumivale
