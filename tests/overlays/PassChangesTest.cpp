// Which rectangles an overlay pass changed since the pass before: a picture standing where it
// was, as it was, changes nothing.
#include <gtest/gtest.h>

#include "overlays/PassChanges.h"

namespace lumivale {
namespace {

TBitmap32 Filled(std::int32_t w, std::int32_t h, std::uint32_t argb) {
    TBitmap32 b(w, h);
    b.Clear(TColor32(argb));
    return b;
}

TEST(PassChanges, ADrawStandingAsItWasChangesNothingWhatMovesOrChangesDoes) {
    TBitmap32 face = Filled(40, 40, 0x80FFFFFF);
    const TBitmap32 flake = Filled(8, 8, 0xC0FFFFFF);
    TPassChanges changes;
    std::int32_t flakeY = 0;
    const auto pass = [&](bool withFlake) {
        TRecordingCanvas canvas(200, 100);
        canvas.Blend(face, 100, 50);
        if (withFlake) canvas.Blend(flake, 10, flakeY);
        return canvas;
    };
    const TRect faceAt{100, 50, 140, 90};
    const auto flakeAt = [](std::int32_t y) { return TRect{10, y, 18, y + 8}; };

    TRecordingCanvas first = pass(true);
    EXPECT_EQ(changes.Next(&first), (std::vector<TRect>{faceAt, flakeAt(0)}));
    // The face stands for the first time (its pixels were not kept yet): still a change.
    flakeY = 3;
    TRecordingCanvas second = pass(true);
    EXPECT_EQ(changes.Next(&second), (std::vector<TRect>{faceAt, faceAt, flakeAt(0), flakeAt(3)}));
    flakeY = 6;
    TRecordingCanvas third = pass(true);
    EXPECT_EQ(changes.Next(&third), (std::vector<TRect>{flakeAt(3), flakeAt(6)}));
    // The face is drawn anew in place (the clock's next second): a change.
    face.SetPixel(5, 5, TColor32(0xFF000000));
    TRecordingCanvas fourth = pass(true);
    EXPECT_EQ(changes.Next(&fourth), (std::vector<TRect>{faceAt, faceAt, flakeAt(6), flakeAt(6)}));
    // The flake went: where it was.
    TRecordingCanvas fifth = pass(false);
    EXPECT_EQ(changes.Next(&fifth), (std::vector<TRect>{flakeAt(6)}));
    // No overlays any more: where every draw was.
    EXPECT_EQ(changes.Next(nullptr), (std::vector<TRect>{faceAt}));
    EXPECT_TRUE(changes.Next(nullptr).empty());
}

TEST(PassChanges, DrawsOutOfOrderOrOffTheCanvasAreChangesOrNothing) {
    const TBitmap32 a = Filled(10, 10, 0xFFFF0000), b = Filled(10, 10, 0xFF00FF00);
    TPassChanges changes;
    // New; standing for the first time; the two swapped (same places, other pictures).
    const std::size_t expected[] = {2, 4, 4};
    for (int round = 0; round < 3; ++round) {
        TRecordingCanvas canvas(100, 100);
        canvas.Blend(round == 2 ? b : a, 0, 0);
        canvas.Blend(round == 2 ? a : b, 0, 0);
        canvas.Blend(a, 500, 500);  // off the canvas: never a change
        EXPECT_EQ(changes.Next(&canvas).size(), expected[round]) << round;
    }
}

}  // namespace
}  // namespace lumivale
