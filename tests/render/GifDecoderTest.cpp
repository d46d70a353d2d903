// Animated GIFs read frame by frame: composition with each disposal method, with and without a
// transparent colour, frames partly or wholly off the screen, interlaced rows, delays, loop
// counts, and GIFs that would make the decoder allocate or read without bound.
#include "render/GifDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestPictures.h"
#include "render/ImageDecoding.h"

namespace lumivale {
namespace {

using test::GifFrame;

// Index 0 red, 1 green, 2 blue, 3 white.
const std::vector<std::uint8_t> kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// The screen as letters, rows separated by '|': R, G, B, W, '.' for transparent, '?' for
// anything else.
std::string Letters(const TBitmap32& b) {
    std::string s;
    for (std::int32_t y = 0; y < b.Height(); ++y) {
        if (y > 0) s += '|';
        for (std::int32_t x = 0; x < b.Width(); ++x) {
            switch (b.Pixel(x, y).Argb) {
                case 0xFFFF0000u:
                    s += 'R';
                    break;
                case 0xFF00FF00u:
                    s += 'G';
                    break;
                case 0xFF0000FFu:
                    s += 'B';
                    break;
                case 0xFFFFFFFFu:
                    s += 'W';
                    break;
                default:
                    s += b.Pixel(x, y).A() == 0 ? '.' : '?';
            }
        }
    }
    return s;
}

// A frame of `indexes` at x (one row high, as wide as the indexes), with a disposal.
GifFrame At(int x, std::vector<std::uint8_t> indexes, int disposal = 0,
            std::optional<int> transparent = std::nullopt) {
    GifFrame f;
    f.Width = static_cast<int>(indexes.size());
    f.Height = 1;
    f.Left = x;
    f.Indexes = std::move(indexes);
    f.Disposal = disposal;
    f.Transparent = transparent;
    return f;
}

// Read through a file-like source at an offset, as items are read from the package.
struct TPaddedSource {
    explicit TPaddedSource(std::vector<std::uint8_t> bytes)
        : Bytes(std::move(bytes)), Source(Bytes) {}
    std::vector<std::uint8_t> Bytes;
    MemoryByteSource Source;
};

std::unique_ptr<TGifDecoder> Decoder(const std::vector<std::uint8_t>& gif) {
    std::vector<std::uint8_t> padded(gif.size() + 6, std::uint8_t{0xEE});
    std::copy(gif.begin(), gif.end(), padded.begin() + 5);
    auto holder = std::make_shared<TPaddedSource>(std::move(padded));
    std::shared_ptr<const ByteSource> view(holder, &holder->Source);
    return std::make_unique<TGifDecoder>(TGifInput::FromSource(view, 5, gif.size()));
}

// Where the image descriptor of frame `n` (from 0) begins: after its control extension.
std::size_t DescriptorOf(const std::vector<std::uint8_t>& gif, int n) {
    for (std::size_t i = 13; i + 2 < gif.size(); ++i)
        if (gif[i] == 0x21 && gif[i + 1] == 0xF9 && gif[i + 2] == 4 && n-- == 0) return i + 8;
    return 0;
}

struct CompositionCase {
    const char* Name;
    std::vector<GifFrame> Frames;
    std::vector<std::string> Expected;  // the screen after each frame
};

TEST(GifDecoderTest, ComposesEachFrameAsBrowsersDo) {
    const std::vector<CompositionCase> cases = {
        {"disposal 0 keeps the frame", {At(0, {0, 0, 0, 0}), At(1, {1, 1})}, {"RRRR", "RGGR"}},
        {"disposal 1 keeps the frame",
         {At(0, {0, 0, 0, 0}, 1), At(1, {1, 1}, 1)},
         {"RRRR", "RGGR"}},
        {"the transparent colour leaves the screen",
         {At(0, {0, 0, 0, 0}), At(0, {3, 1, 3, 1}, 0, 3)},
         {"RRRR", "RGRG"}},
        {"disposal 2 without a transparent colour clears to transparent",
         {At(0, {0, 0, 0, 0}, 2), At(0, {2})},
         {"RRRR", "B..."}},
        {"disposal 2 clears only the frame's area",
         {At(0, {0, 0, 0, 0}), At(1, {1, 1}, 2), At(3, {2})},
         {"RRRR", "RGGR", "R..B"}},
        {"disposal 2 with a transparent colour clears the whole area",
         {At(0, {0, 0, 0, 0}), At(1, {1, 3}, 2, 3), At(0, {2})},
         {"RRRR", "RGRR", "B..R"}},
        {"disposal 3 restores the screen before the frame",
         {At(0, {0, 0, 0, 0}), At(1, {1, 1}, 3), At(3, {2})},
         {"RRRR", "RGGR", "RRRB"}},
        {"disposal 3 on the first frame restores the empty screen",
         {At(0, {0, 0}, 3), At(2, {1, 1})},
         {"RR..", "..GG"}},
        {"disposal 3 with a transparent colour",
         {At(0, {0, 0, 0, 0}), At(0, {1, 3, 3, 1}, 3, 3), At(1, {2})},
         {"RRRR", "GRRG", "RBRR"}},
        {"disposal 3 twice in a row restores the frame before both",
         {At(0, {0, 0, 0, 0}), At(0, {1}, 3), At(1, {2}, 3), At(2, {3})},
         {"RRRR", "GRRR", "RBRR", "RRWR"}},
        {"a frame reaching beyond the screen is clipped",
         {At(2, {0, 1, 2, 3}), At(10, {2, 2}, 2), At(0, {3})},
         {"..RG", "..RG", "W.RG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto d = Decoder(test::MakeGif(4, 1, kPalette, c.Frames));
        ASSERT_EQ(d->Width(), 4);
        for (std::size_t i = 0; i < c.Expected.size(); ++i) {
            ASSERT_TRUE(d->NextFrame()) << "frame " << i;
            EXPECT_EQ(Letters(d->Screen()), c.Expected[i]) << "frame " << i;
        }
        EXPECT_FALSE(d->NextFrame());
        EXPECT_EQ(Letters(d->Screen()), c.Expected.back());
    }
}

TEST(GifDecoderTest, ReadsInterlacedRowsInPlace) {
    // Nine rows cover all four passes; row y is coloured y % 4.
    GifFrame f;
    f.Interlaced = true;
    std::string expected;
    for (int y = 0; y < 9; ++y) {
        f.Indexes.insert(f.Indexes.end(), 2, std::uint8_t(y % 4));
        expected += std::string(2, "RGBW"[y % 4]) + (y < 8 ? "|" : "");
    }
    auto d = Decoder(test::MakeGif(2, 9, kPalette, {f}));
    ASSERT_TRUE(d->NextFrame());
    EXPECT_EQ(Letters(d->Screen()), expected);
}

TEST(GifDecoderTest, DelaysComeFromTheFileFromTheFirstFrameOn) {
    // Hundredths of a second as stored, and the milliseconds each frame stands.
    const std::vector<std::pair<int, int>> delays = {{50, 500}, {0, 100}, {1, 100},
                                                     {2, 20},   {7, 70},  {6000, 60000}};
    std::vector<GifFrame> frames;
    for (const auto& [cs, ms] : delays) {
        frames.push_back(At(0, {0}));
        frames.back().DelayCs = cs;
    }
    auto d = Decoder(test::MakeGif(1, 1, kPalette, frames));
    for (const auto& [cs, ms] : delays) {
        ASSERT_TRUE(d->NextFrame());
        EXPECT_EQ(d->DelayMs(), ms) << cs << " hundredths";
    }
}

TEST(GifDecoderTest, LoopCountAndRestart) {
    const std::vector<GifFrame> frames = {At(0, {0, 0}, 2), At(1, {1})};
    for (const auto& [count, expected] :
         std::vector<std::pair<std::optional<int>, int>>{{std::nullopt, -1}, {0, 0}, {3, 3}}) {
        auto d = Decoder(test::MakeGifWithLoopCount(2, 1, kPalette, frames, count));
        ASSERT_TRUE(d->NextFrame());
        EXPECT_EQ(d->LoopCount(), expected);
    }
    auto d = Decoder(test::MakeGifWithLoopCount(2, 1, kPalette, frames, 0));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(d->HasNextFrame());
        ASSERT_TRUE(d->NextFrame());
        EXPECT_EQ(Letters(d->Screen()), "RR");
        ASSERT_TRUE(d->NextFrame());
        EXPECT_EQ(Letters(d->Screen()), ".G");
        EXPECT_EQ(d->FrameIndex(), 2);
        EXPECT_FALSE(d->HasNextFrame());
        d->Restart();
    }
}

TEST(GifDecoderTest, ReadsFromBytesInMemory) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        test::MakeGif(2, 1, kPalette, {At(0, {0, 1})}));
    TGifDecoder d(TGifInput::FromBytes(bytes));
    ASSERT_TRUE(d.NextFrame());
    EXPECT_EQ(Letters(d.Screen()), "RG");
    EXPECT_FALSE(d.HasNextFrame());
}

TEST(GifDecoderTest, HostileGifsAreRefusedBeforeAnythingLarge) {
    // A logical screen of 65535 x 65535.
    auto huge = test::MakeGif(1, 1, kPalette, {At(0, {0})});
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_THROW(Decoder(huge), TImageError);
    // A screen of no pixels.
    auto none = test::MakeGif(1, 1, kPalette, {At(0, {0})});
    none[6] = none[7] = 0;
    EXPECT_THROW(Decoder(none), TImageError);
    // Not a GIF at all.
    EXPECT_THROW(Decoder({'G', 'I', 'F'}), TImageError);
    // A tiny screen with a frame of 65535 x 65535 behind it: refused, the first frame stays.
    auto frameTooLarge = test::MakeGif(2, 1, kPalette, {At(0, {0, 0}), At(0, {1})});
    const std::size_t second = DescriptorOf(frameTooLarge, 1);
    ASSERT_EQ(frameTooLarge[second], 0x2C);
    frameTooLarge[second + 5] = frameTooLarge[second + 6] = 0xFF;
    frameTooLarge[second + 7] = frameTooLarge[second + 8] = 0xFF;
    auto d = Decoder(frameTooLarge);
    ASSERT_TRUE(d->NextFrame());
    EXPECT_THROW(d->NextFrame(), TImageError);
    EXPECT_EQ(Letters(d->Screen()), "RR");
    EXPECT_FALSE(d->NextFrame());
    // A file cut off inside a frame: the frame is refused.
    auto cut = test::MakeGif(2, 1, kPalette, {At(0, {0, 0}), At(0, {1, 1})});
    cut.resize(DescriptorOf(cut, 1) + 12);
    auto c = Decoder(cut);
    ASSERT_TRUE(c->NextFrame());
    EXPECT_THROW(c->NextFrame(), TImageError);
    // Cut off after a whole frame (no trailer): the round ends there, as browsers show it.
    auto noTrailer = test::MakeGif(2, 1, kPalette, {At(0, {0, 0}), At(0, {1, 1})});
    noTrailer.pop_back();
    auto t = Decoder(noTrailer);
    ASSERT_TRUE(t->NextFrame());
    ASSERT_TRUE(t->NextFrame());
    EXPECT_FALSE(t->NextFrame());
    EXPECT_EQ(Letters(t->Screen()), "GG");
}

}  // namespace
}  // namespace lumivale
