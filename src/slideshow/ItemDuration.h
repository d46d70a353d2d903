#pragma once
// What an item's Duration means, read in one place. Positive: the seconds the item stands,
// instead of the "Seconds" setting. Negative, for a Flash movie: the slide timer does not end
// it; with -1 the movie's end does (its player is watched for it), with -2 only the saver's end.
// Zero: the "Seconds" setting.
#include <cstdint>

namespace lumivale {

struct TItemDuration {
    std::int32_t Value = 0;
    bool OwnSeconds() const { return Value > 0; }
    // A Flash movie that the slide timer does not end.
    bool HeldByMovie() const { return Value < 0; }
    // A Flash movie whose player is watched for the movie's end.
    bool MovieEndWatched() const { return Value != -2; }
};

// How long the slide timer waits while a Flash movie held by its Duration shows: a day.
constexpr std::int32_t kMovieHoldMs = 86400 * 1000;

}  // namespace lumivale
