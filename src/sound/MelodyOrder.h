#pragma once
// Which melody plays next: the sequential order (with or without repeating) and shuffled rounds,
// and the choice of one random melody. No player, no clock: the random generator is passed in.
#include <cstdint>
#include <vector>

#include "platform/Random.h"

namespace lumivale {

class TMelodyOrder {
  public:
    std::int32_t CurrentMelody = 0;               // -1 once a shuffled playlist has ended
    std::vector<std::int32_t> MelodyShuffleList;  // still to play in this shuffled round
    bool ShuffleRoundDone = false;                // a round ended without repeating

    // The melody after the one that just ended, among `count`; -1 when the music ends.
    std::int32_t Next(std::int32_t count, bool loop, bool shuffle, TRandom& random);
};

// The one melody "PlayOneRandom" keeps out of `count`: nothing to choose (-1) with fewer than 2.
std::int32_t ChooseOneRandomMelody(std::int32_t count, TRandom& random);

}  // namespace lumivale
