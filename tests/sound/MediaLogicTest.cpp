// Video and Flash items without a player: extensions, the panel's place by size mode, and the
// stage size read from a movie header.
#include <gtest/gtest.h>

#include "package/TestPackages.h"
#include "slideshow/MediaPanel.h"
#include "slideshow/SwfHeader.h"

namespace lumivale::test {
namespace {

TEST(MediaExtensions, FlashAndVideoByExtensionInAnyCase) {
    for (const char* ext : {".swf", ".SWF", ".Fla"}) {
        EXPECT_TRUE(IsFlashExtension(ext)) << ext;
        EXPECT_FALSE(IsVideoExtension(ext)) << ext;
    }
    for (const char* ext : {".asf", ".WMV", ".avi", ".mpeg", ".MPG", ".mov", ".mp4", ".mkv",
                            ".webm", ".M4V", ".ogv"}) {
        EXPECT_TRUE(IsVideoExtension(ext)) << ext;
        EXPECT_FALSE(IsFlashExtension(ext)) << ext;
    }
    for (const char* ext : {".jpg", ".heic", "mp4", ".mp", ".web", ""}) {
        EXPECT_FALSE(IsVideoExtension(ext)) << ext;
        EXPECT_FALSE(IsFlashExtension(ext)) << ext;
    }
}

TEST(MediaPanel, EachSizeModePlacesThePanel) {
    const TRandomInt lowest = [](std::int32_t) { return 0; };
    const TRandomInt highest = [](std::int32_t n) { return n > 0 ? n - 1 : 0; };
    struct Case {
        std::int32_t mode;
        TPoint movie;
        TRandomInt random;
        TRect expected;
    } cases[] = {
        {1, {320, 240}, lowest, {0, 0, 800, 600}},
        // Centred at its own size (plus the edge pixel) when it fits.
        {2, {320, 240}, lowest, {240, 180, 561, 421}},
        {4, {320, 240}, lowest, {240, 180, 561, 421}},
        // Too big for mode 2: fitted, not cropped.
        {2, {1600, 900}, lowest, {0, 75, 801, 526}},
        {0, {400, 300}, lowest, {0, 0, 800, 601}},
        {0, {1600, 900}, lowest, {0, 75, 801, 526}},
        // Covering: the sides stand out of the monitor.
        {6, {1600, 900}, lowest, {-133, 0, 934, 601}},
        // A random place within the monitor.
        {3, {320, 240}, lowest, {0, 0, 321, 241}},
        {5, {320, 240}, highest, {478, 358, 799, 599}},
        {3, {1600, 900}, lowest, {0, 0, 800, 450}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PlaceMediaPanel(c.mode, TRect::FromSize(c.movie.X, c.movie.Y), {800, 600}, c.random),
            c.expected)
            << "mode " << c.mode << " movie " << c.movie.X << "x" << c.movie.Y;
}

TEST(MediaPanel, AMovieWithoutSizeHasNoPanel) {
    const TRandomInt random = [](std::int32_t) { return 0; };
    for (std::int32_t mode = 0; mode <= 6; ++mode) {
        EXPECT_TRUE(PlaceMediaPanel(mode, TRect::FromSize(0, 0), {800, 600}, random).IsEmpty());
        EXPECT_TRUE(PlaceMediaPanel(mode, TRect::FromSize(320, 0), {800, 600}, random).IsEmpty());
        EXPECT_TRUE(PlaceMediaPanel(mode, TRect::FromSize(0, 240), {800, 600}, random).IsEmpty());
    }
}

// A movie header: signature, version, length, then the frame-size rectangle.
std::vector<std::uint8_t> SwfHeader(const char* signature, std::int32_t xMax, std::int32_t yMax,
                                    int bits = 16) {
    std::vector<std::uint8_t> rect;
    std::uint64_t acc = 0;
    int used = 0;
    const auto put = [&](std::int64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++used == 8) {
                rect.push_back(std::uint8_t(acc));
                acc = 0;
                used = 0;
            }
        }
    };
    put(bits, 5);
    put(0, bits);
    put(xMax, bits);
    put(0, bits);
    put(yMax, bits);
    if (used) rect.push_back(std::uint8_t(acc << (8 - used)));
    rect.insert(rect.end(), {0, 24, 1, 0});  // frame rate and count
    std::vector<std::uint8_t> movie = {std::uint8_t(signature[0]),
                                       std::uint8_t(signature[1]),
                                       std::uint8_t(signature[2]),
                                       10,
                                       0,
                                       0,
                                       0,
                                       0};
    const std::vector<std::uint8_t> body = signature[0] == 'C' ? Zlib(rect) : rect;
    movie.insert(movie.end(), body.begin(), body.end());
    return movie;
}

TEST(SwfHeader, StageSizeOfPlainAndPackedMovies) {
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 11000, 8000)), (TPoint{550, 400}));
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("CWS", 11000, 8000)), (TPoint{550, 400}));
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 11019, 8039, 31)), (TPoint{550, 401}));
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 0, 0, 0)), (TPoint{0, 0}));
}

TEST(SwfHeader, CutOrBrokenHeadersHaveNoSize) {
    std::vector<std::uint8_t> cut = SwfHeader("FWS", 11000, 8000);
    cut.resize(10);  // the rectangle needs 9 bytes after the file header
    EXPECT_FALSE(ReadSwfFrameSize(cut));
    EXPECT_FALSE(ReadSwfFrameSize(Bytes("FWS")));
    EXPECT_FALSE(ReadSwfFrameSize({}));
    std::vector<std::uint8_t> broken = SwfHeader("CWS", 11000, 8000);
    for (std::size_t i = 8; i < broken.size(); ++i) broken[i] = 0xFF;
    EXPECT_FALSE(ReadSwfFrameSize(broken));
}

}  // namespace
}  // namespace lumivale::test
