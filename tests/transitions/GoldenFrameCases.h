#pragma once
// Golden frames: two effects of every family, drawn on the simulated clock, with the
// fingerprints of their frames at fixed moments as they were first drawn. The test checks them;
// print_golden_frames prints the table for the frames drawn now, to be pasted here after a
// change that is meant to change what the frames show.
#include <cstdint>
#include <span>
#include <vector>

namespace lumivale::test {

struct GoldenCase {
    int Effect;
    std::int32_t Width, Height;
    // Fingerprints of the frames shown at a quarter, half and three quarters of the effect.
    std::uint64_t Quarter, Half, ThreeQuarters;
};

std::span<const GoldenCase> GoldenCases();

// The fingerprints of the frames a transition of 1600 ms on the 16 ms frame clock shows a
// quarter, half and three quarters of the way through the frames it shows (the final frame not
// counted); empty when it showed too few frames.
std::vector<std::uint64_t> DrawnFingerprints(const GoldenCase& c);

}  // namespace lumivale::test
