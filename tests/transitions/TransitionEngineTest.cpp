/*
 * Runs whole transitions through the engine on a simulated clock and checks how they end: on which
 * frame, after how many and at what time. The rig collects the frame count, the last frame and the
 * start and end times, and its callback can act on the engine in the middle of a run. Normal
 * endings come first, then aborted and stopped ones, and lastly an empty outgoing picture and a
 * wrapping clock.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/EffectChoice.h"

namespace lumivale {
namespace {

using test::Pattern;
using test::SamePixels;

TEST(TransitionEngine, EveryEffectEndsOnTheWholeIncomingPicture) {
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {240, 150}, {801, 601}};
    for (const auto& [w, h] : sizes) {
        const TBitmap32 oldImage = Pattern(w, h, 1);
        TBitmap32 newImage = Pattern(w, h, 2);
        newImage.SetPixel(0, 0, TColor32(0x00123456));  // shown opaque
        TBitmap32 expected = newImage;
        expected.ResetAlpha(255);
        // Effect 0, which is no effect, is held to the same ending as the numbered ones.
        for (int effect = 0; effect <= 70; ++effect) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " effect " << effect);
            test::TransitionRig rig;
            const auto r = rig.Run(oldImage, newImage, effect, 300);
            ASSERT_TRUE(r.completed);
            EXPECT_TRUE(SamePixels(r.lastFrame, expected));
            EXPECT_FALSE(rig.engine.TransitionRunning());
            EXPECT_LE(r.ended - r.started, 300u + 40u);  // on time, whatever the effect
        }
    }
}

TEST(TransitionEngine, NoEffectShowsOneFrameAndEndsAtOnce) {
    test::TransitionRig rig;
    const TBitmap32 newImage = Pattern(20, 10, 2);
    // Starts as true so that the test also fails if a second frame never comes.
    bool runningAtSecondFrame = true;
    const auto r = rig.Run(Pattern(20, 10, 1), newImage, 0, 3000, [&](int frame, auto& e) {
        if (frame == 2) runningAtSecondFrame = e.TransitionRunning();
    });
    EXPECT_EQ(r.frames, 2);  // the frame, then the final frame again
    EXPECT_FALSE(runningAtSecondFrame);
    EXPECT_TRUE(SamePixels(r.lastFrame, newImage));
    EXPECT_LT(r.ended - r.started, 5u);
}

TEST(TransitionEngine, NumbersOutsideTheCatalogueRunARandomEffect) {
    for (int effect : {-1, 139, 1000}) {
        test::TransitionRig rig;
        rig.Run(Pattern(8, 8, 1), Pattern(8, 8, 2), effect, 100);
        EXPECT_GE(rig.engine.LastEffect(), 1) << effect;
        EXPECT_LE(rig.engine.LastEffect(), 138) << effect;
    }
}

TEST(TransitionEngine, SpeedsSetTheLength) {
    // Speed 6 is the longer of the two. The end may come up to 32 ms late, two frames of 16 ms.
    for (const auto& [speed, ms] : {std::pair{5, 3000u}, std::pair{6, 3500u}}) {
        test::TransitionRig rig;
        const auto r = rig.Run(Pattern(40, 30, 1), Pattern(40, 30, 2), 5, DurationBySpeed(speed));
        EXPECT_GE(r.ended - r.started, ms);
        EXPECT_LE(r.ended - r.started, ms + 32);
    }
}

TEST(TransitionEngine, AbortEndsTheEffectOnTheIncomingPicture) {
    test::TransitionRig rig;
    const TBitmap32 newImage = Pattern(64, 48, 2);
    const auto r = rig.Run(Pattern(64, 48, 1), newImage, 23, 3000, [](int frame, auto& e) {
        // An abort cuts the time short but still shows the incoming picture, hence a fourth frame.
        if (frame == 3) e.RequestAbort();
    });
    EXPECT_EQ(r.frames, 4);  // three frames, then the final one
    EXPECT_TRUE(SamePixels(r.lastFrame, newImage));
    EXPECT_LT(r.ended - r.started, 100u);
}

TEST(TransitionEngine, StopWithSkipFinalFrameLeavesTheLastEffectFrame) {
    test::TransitionRig rig;
    const TBitmap32 newImage = Pattern(64, 48, 2);
    const auto r = rig.Run(Pattern(64, 48, 1), newImage, 23, 3000, [&](int frame, auto& e) {
        if (frame == 3) {
            // Stopping together with the skip flag leaves out the final frame, so the count stays
            // at 3 and a half-unfolded picture remains. The run still reports completion.
            rig.stop = true;
            e.SetSkipFinalFrame();
        }
    });
    EXPECT_EQ(r.frames, 3);
    EXPECT_FALSE(SamePixels(r.lastFrame, newImage));
    EXPECT_TRUE(r.completed);
}

TEST(TransitionEngine, TheFirstChangeStartsFromTheBackground) {
    // Nothing shown yet: Slide From Left starts over the background, not over a 0 x 0 picture.
    test::TransitionRig rig;
    TBitmap32 first;
    ASSERT_TRUE(rig.engine.StartTransition(
        [&](const TBitmap32& f) {
            // The callback runs for every frame; the test for an empty bitmap keeps only the
            // first.
            if (first.Empty()) first = f;
        },
        Pattern(30, 20, 2), 5, 1000, TBitmap32(), {}, TColor32(0xFF102030)));
    ASSERT_EQ(first.Width(), 30);
    // The slide comes in from the left, so the rightmost column is the last to be covered and
    // still shows the background in the first frame.
    EXPECT_EQ(first.Pixel(29, 10), TColor32(0xFF102030));
}

TEST(TransitionEngine, AClockThatWrapsMidTransitionStillEndsOnTime) {
    test::TransitionRig rig;
    // The 32-bit clock wraps to 0 after 201 ms, about a fifth of the way through.
    rig.clock.Set(0xFFFFFFFFu - 200);
    const auto r = rig.Run(Pattern(50, 40, 1), Pattern(50, 40, 2), 23, 1000);
    EXPECT_TRUE(r.completed);
    // Unsigned subtraction gives the true length across the wrap: an end at 799 is 201 + 799 =
    // 1000 ms after the start. The cast keeps the difference to 32 bits.
    EXPECT_LE(static_cast<std::uint32_t>(r.ended - r.started), 1040u);
}

}  // namespace
}  // namespace lumivale
