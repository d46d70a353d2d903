// Video and Flash items without a player: extensions and the panel's place by size mode.
#include <gtest/gtest.h>

#include "package/TestPackages.h"
#include "slideshow/MediaPanel.h"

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

}  // namespace
}  // namespace lumivale::test
