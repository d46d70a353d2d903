// Every effect from 71 on, run whole on pictures from one pixel to full HD.
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/Families.h"

namespace lumivale {
namespace {

using test::Pattern;
using test::SamePixels;

// Runs each effect on the simulated clock and looks at every frame it shows, not only the last.
// The wipes get a further check: once a pixel has shown the incoming picture, it must not lose it.
TEST(EveryEffect, EndsOnTimeOnTheWholeIncomingPictureAndWipesNeverGoBack) {
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {240, 150}, {801, 601}, {1920, 1080}};
    constexpr std::int32_t D = 320;
    for (const auto& [w, h] : sizes) {
        const TBitmap32 oldImage = Pattern(w, h, 1);
        TBitmap32 newImage = Pattern(w, h, 0x808080);
        newImage.SetPixel(0, 0, TColor32(0x00123456));  // shown opaque
        TBitmap32 expected = newImage;
        expected.ResetAlpha(255);
        for (int effect = 71; effect <= kEffectCount; ++effect) {
            ASSERT_NE(FindEffect(effect)->Family->Entry, nullptr) << effect;
            SCOPED_TRACE(testing::Message() << w << "x" << h << " effect " << effect);
            // In the shaped wipes a pixel that shows the incoming picture keeps showing it.
            const bool wipe = effect <= 102;
            // Stays empty for effects above 102. The loop below tests wipe before it indexes, so
            // the empty vector is not read.
            std::vector<std::uint8_t> uncovered(wipe ? std::size_t(w) * h : 0);
            int grewBack = 0;
            TBitmap32 last;
            test::TransitionRig rig;
            const auto r = rig.Watch(oldImage, newImage, effect, D, [&](int, const TBitmap32& f) {
                // A failed ASSERT here leaves only the callback, not the test, so later frames are
                // still delivered.
                ASSERT_EQ(f.Width(), w);
                ASSERT_EQ(f.Height(), h);
                for (std::int32_t y = 0; wipe && y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x) {
                        const bool shown = f.Pixel(x, y) == expected.Pixel(x, y);
                        auto& was = uncovered[std::size_t(y) * w + x];
                        // Counted rather than expected pixel by pixel, so a faulty wipe gives one
                        // failure instead of thousands.
                        if (was && !shown) ++grewBack;
                        was = shown;
                    }
                last = f;
            });
            ASSERT_TRUE(r.completed);
            EXPECT_TRUE(SamePixels(last, expected));
            EXPECT_FALSE(rig.engine.TransitionRunning());
            // One and a half times the length, one 16 ms frame and 4 ms more: 480 + 16 + 4 = 500
            // ms.
            EXPECT_LE(r.ended - r.started, 3u * D / 2 + 16 + 4);
            EXPECT_EQ(grewBack, 0);
        }
    }
}

}  // namespace
}  // namespace lumivale
