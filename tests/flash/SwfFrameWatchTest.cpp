// The watched copy of a movie: each frame of its root says it was entered, the rest of the movie
// is as it was; the movies that cannot be watched that way are left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/SwfFrameWatch.h"
#include "flash/SwfMovies.h"

namespace lumivale::test {
namespace {

struct Tag {
    int Code = 0;
    std::vector<std::uint8_t> Body;
};

// The tags of a plain movie's root, in order.
std::vector<Tag> RootTags(const std::vector<std::uint8_t>& movie) {
    EXPECT_GE(movie.size(), 8u);
    const std::size_t rectBytes = (5 + 4 * std::size_t(movie[8] >> 3) + 7) / 8;
    std::vector<Tag> tags;
    std::size_t at = 8 + rectBytes + 4;
    while (at + 2 <= movie.size()) {
        const unsigned head = movie[at] | movie[at + 1] << 8;
        std::size_t size = head & 63, headSize = 2;
        if (size == 63) {
            size = movie[at + 2] | movie[at + 3] << 8 | movie[at + 4] << 16 |
                   std::size_t(movie[at + 5]) << 24;
            headSize = 6;
        }
        const auto begin = movie.begin() + std::ptrdiff_t(at + headSize);
        tags.push_back({int(head >> 6), {begin, begin + std::ptrdiff_t(size)}});
        at += headSize + size;
    }
    EXPECT_EQ(at, movie.size());
    return tags;
}

TEST(SwfFrameWatch, EveryRootFrameSaysItWasEnteredAndTheRestStays) {
    const SwfMovie kinds[] = {{.Frames = 3, .FramesPerSecond = 12},
                              {.Frames = 3, .FramesPerSecond = 12, .Packed = true},
                              {.Frames = 3, .FramesPerSecond = 12, .StopAtFrame = 2}};
    for (const SwfMovie& kind : kinds) {
        SwfMovie plain = kind;
        plain.Packed = false;
        const std::vector<std::uint8_t> original = WriteSwf(plain);
        const std::optional<TWatchedMovie> watched = WatchRootFrames(WriteSwf(kind));
        ASSERT_TRUE(watched) << kind.Packed;
        EXPECT_DOUBLE_EQ(watched->FramesPerSecond, 12.0);
        const std::vector<std::uint8_t>& movie = watched->Movie;
        ASSERT_GE(movie.size(), 8u);
        EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
        EXPECT_EQ(movie[3], original[3]);  // the version
        EXPECT_EQ(movie[4] | movie[5] << 8 | movie[6] << 16 | movie[7] << 24, int(movie.size()));

        // Without the added actions, the tags are the original's.
        const std::string said = "FSCommand:" + std::string(kFrameCommand);
        std::vector<Tag> rest;
        const std::vector<Tag> tags = RootTags(movie);
        int frames = 0;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const Tag& tag = tags[i];
            const bool frameAction =
                tag.Code == 12 &&
                std::string(tag.Body.begin(), tag.Body.end()).find(said) != std::string::npos;
            if (!frameAction) {
                rest.push_back(tag);
                continue;
            }
            ++frames;
            // Its own frame actions run first; the frame is shown after it.
            ASSERT_LT(i + 1, tags.size());
            EXPECT_EQ(tags[i + 1].Code, 1);
        }
        EXPECT_EQ(frames, 3);
        const std::vector<Tag> originalTags = RootTags(original);
        ASSERT_EQ(rest.size(), originalTags.size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            EXPECT_EQ(rest[i].Code, originalTags[i].Code) << i;
            EXPECT_EQ(rest[i].Body, originalTags[i].Body) << i;
        }
    }
}

TEST(SwfFrameWatch, MoviesThatCannotBeWatchedThatWayAreLeftAlone) {
    std::vector<std::uint8_t> lzma = WriteSwf({.Frames = 3});
    lzma[0] = 'Z';
    std::vector<std::uint8_t> old = WriteSwf({.Frames = 3});
    old[3] = 2;
    std::vector<std::uint8_t> claimsMore = WriteSwf({.Frames = 3});
    claimsMore[7] = 0x40;  // a length over the bound of a movie
    // Two frames in its header, none among its tags.
    const std::vector<std::uint8_t> noFrame = {'F', 'W', 'S', 8, 20, 0,  0, 0, 0x50, 0,
                                               0,   0,   0,   0, 0,  24, 2, 0, 0,    0};
    const std::vector<std::vector<std::uint8_t>> movies = {
        WriteSwf({.Frames = 1}),                         // a root of one frame
        WriteSwf({.Frames = 3, .ActionScript3 = true}),  // ActionScript 3
        WriteBrokenPackedSwf({.Frames = 3}),             // does not unpack
        lzma,
        old,
        claimsMore,
        noFrame,
        {'F', 'W', 'S', 8, 8, 0, 0, 0},
        {},
    };
    for (std::size_t i = 0; i < movies.size(); ++i) EXPECT_FALSE(WatchRootFrames(movies[i])) << i;
}

TEST(SwfFrameWatch, AMovieIsStillForASecondOrTwoOfItsSlowFrames) {
    EXPECT_EQ(StillMsFor(24), 1000);
    EXPECT_EQ(StillMsFor(2), 1000);
    EXPECT_EQ(StillMsFor(1), 2000);
    EXPECT_EQ(StillMsFor(0.25), 8000);
    EXPECT_EQ(StillMsFor(0.1), 10000);
    EXPECT_EQ(StillMsFor(0), 10000);
}

}  // namespace
}  // namespace lumivale::test
