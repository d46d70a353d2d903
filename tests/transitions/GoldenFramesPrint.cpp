// Prints the golden-frame table for the frames drawn now, in the form of GoldenFrameCases.cpp,
// for a change that is meant to change what the frames show. The test never prints.
#include <cstdio>

#include "GoldenFrameCases.h"

int main() {
    for (const lumivale::test::GoldenCase& c : lumivale::test::GoldenCases()) {
        const auto prints = lumivale::test::DrawnFingerprints(c);
        if (prints.size() != 3u) {
            std::fprintf(stderr, "effect %d at %dx%d showed too few frames\n", c.Effect, c.Width,
                         c.Height);
            return 1;
        }
        std::printf("    {%d, %d, %d, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n", c.Effect,
                    c.Width, c.Height, static_cast<unsigned long long>(prints[0]),
                    static_cast<unsigned long long>(prints[1]),
                    static_cast<unsigned long long>(prints[2]));
    }
    return 0;
}
