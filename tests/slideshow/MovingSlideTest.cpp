// An animated GIF slide plays: frames decoded ahead on their own thread, each drawn at its
// delay, the loop count obeyed, and a still slide that does not move draws nothing.
#include "slideshow/MovingSlide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "render/TestPictures.h"

namespace lumivale {
namespace {

using test::GifFrame;

// Index 0 red, 1 green, 2 blue.
const std::vector<std::uint8_t> kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255};

std::unique_ptr<TGifDecoder> FirstFrameRead(const std::vector<std::uint8_t>& gif) {
    auto d = std::make_unique<TGifDecoder>(
        TGifInput::FromBytes(std::make_shared<const std::vector<std::uint8_t>>(gif)));
    EXPECT_TRUE(d->NextFrame());
    return d;
}

GifFrame Whole(std::uint8_t colour, int delayCs) {
    return {std::vector<std::uint8_t>(4, colour), delayCs, std::nullopt};
}

// The colours of the frames the animation gives until it ends (at most `limit`), in frames of
// 6 x 4 with the picture at (1, 1, 5, 3).
std::vector<std::uint32_t> Played(TGifAnimation& gif, std::size_t limit) {
    std::vector<std::uint32_t> colours;
    while (colours.size() < limit && gif.WaitForNext()) {
        auto frame = gif.TakeNext();
        colours.push_back(frame->Image.Pixel(2, 1).Argb);
        gif.GiveBack(std::move(frame->Image));
    }
    return colours;
}

TEST(GifAnimationTest, PlaysRoundsAsTheLoopCountSays) {
    constexpr std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu;
    const std::vector<GifFrame> frames = {Whole(0, 5), Whole(1, 5), Whole(2, 5)};
    // A frame of 6 x 4 with the picture in its middle (a turning slide's margin).
    const TGifFrameLayout layout{{6, 4}, {1, 1, 5, 3}};
    struct Case {
        std::optional<int> LoopCount;
        std::vector<std::uint32_t> Expected;  // after the first frame, which the slide shows
    };
    const std::vector<Case> cases = {
        {std::nullopt, {G, B}},               // no loop count: once
        {1, {G, B, R, G, B}},                 // one more round
        {0, {G, B, R, G, B, R, G, B, R, G}},  // for ever (cut at ten)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LoopCount.value_or(-1));
        TGifAnimation gif(
            FirstFrameRead(test::MakeGifWithLoopCount(2, 2, kPalette, frames, c.LoopCount)),
            layout);
        EXPECT_EQ(Played(gif, 10), c.Expected);
        EXPECT_EQ(gif.Ended(), c.LoopCount != 0);
    }
    // The frame: transparent around the picture, the picture stretched over its place.
    TGifAnimation gif(FirstFrameRead(test::MakeGif(2, 2, kPalette, frames)), layout);
    ASSERT_TRUE(gif.WaitForNext());
    const auto frame = gif.TakeNext();
    EXPECT_EQ(frame->DelayMs, 50);
    EXPECT_EQ(frame->Index, 1);
    EXPECT_EQ(frame->Image.Pixel(0, 0).A(), 0);
    EXPECT_EQ(frame->Image.Pixel(1, 1).Argb, G);
    EXPECT_EQ(frame->Image.Pixel(4, 2).Argb, G);
    EXPECT_EQ(frame->Image.Pixel(5, 3).A(), 0);
}

TEST(GifAnimationTest, ADamagedFrameEndsTheAnimationOnTheLastGoodOne) {
    auto gif = test::MakeGif(2, 2, kPalette, {Whole(0, 5), Whole(1, 5), Whole(2, 5)});
    gif.resize(gif.size() - 6);  // the third frame's data cut off
    TGifAnimation animation(FirstFrameRead(gif), {{6, 4}, {1, 1, 5, 3}});
    EXPECT_EQ(Played(animation, 10), std::vector<std::uint32_t>{0xFF00FF00u});
    EXPECT_TRUE(animation.Ended());
}

TEST(MovingSlideTest, AGifFrameIsDrawnWhenDueAndAStillSlideDoesNotMove) {
    TBitmap32 background(4, 2), imageFrame(2, 2);
    background.Clear(TColor32(0xFF202020u));
    imageFrame.Clear(TColor32(0xFFFF0000u));
    imageFrame.SetDrawMode(TDrawMode::Blend);
    TRandom random;
    TMovingSlide still;
    const auto setupOf = [&] {
        TMovingSlideSetup s;
        s.Background = &background;
        s.ImageFrame = &imageFrame;
        s.ImageRect = {1, 0, 3, 2};
        return s;
    };
    EXPECT_FALSE(still.Start(setupOf(), random, 0));

    TMovingSlideSetup setup = setupOf();
    setup.Gif = FirstFrameRead(test::MakeGif(2, 2, kPalette, {Whole(0, 10), Whole(1, 20)}));
    setup.GifLayout = {{2, 2}, {0, 0, 2, 2}};
    setup.GifFirstDelayMs = 100;
    TMovingSlide moving;
    ASSERT_TRUE(moving.Start(std::move(setup), random, 1000));
    // Composed straight into a bitmap of the slide's size, as drawn.
    TBitmap32 shown(4, 2);
    ASSERT_TRUE(moving.Advance(1000));
    EXPECT_TRUE(moving.Compose(shown, shown.BoundsRect()));
    EXPECT_EQ(shown.Pixel(0, 0).Argb, 0xFF202020u);
    EXPECT_EQ(shown.Pixel(1, 0).Argb, 0xFFFF0000u);
    TBitmap32 other(3, 2);
    EXPECT_FALSE(moving.Compose(other, other.BoundsRect()));
    EXPECT_FALSE(moving.Advance(1099));  // the first frame stands 100 ms: nothing to compose
    // The second frame is decoded ahead; wait for it rather than for the clock.
    for (int i = 0; i < 1000 && !moving.Advance(1100); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(moving.Damage(), (TRect{1, 0, 3, 2}));  // only the picture's place changed
    moving.Draw(shown);
    EXPECT_EQ(shown.Pixel(2, 1).Argb, 0xFF00FF00u);
    const std::optional<TGifStats> stats = moving.Stop(1150);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->Shown, 1);
    EXPECT_EQ(stats->GifFrames, 2);
    EXPECT_FALSE(moving.Moving());
}

}  // namespace
}  // namespace lumivale
