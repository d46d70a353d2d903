// Golden frames: a change of how frames are composed or shown must not change what they show.
// The table is regenerated apart from this check, by print_golden_frames.
#include <gtest/gtest.h>

#include "GoldenFrameCases.h"

namespace lumivale {
namespace {

TEST(GoldenFrames, EveryFamilyDrawsItsFramesAsBefore) {
    for (const test::GoldenCase& c : test::GoldenCases()) {
        SCOPED_TRACE(testing::Message()
                     << "effect " << c.Effect << " at " << c.Width << "x" << c.Height);
        const std::vector<std::uint64_t> prints = test::DrawnFingerprints(c);
        ASSERT_EQ(prints.size(), 3u) << "too few frames";
        EXPECT_EQ(prints[0], c.Quarter);
        EXPECT_EQ(prints[1], c.Half);
        EXPECT_EQ(prints[2], c.ThreeQuarters);
    }
}

}  // namespace
}  // namespace lumivale
