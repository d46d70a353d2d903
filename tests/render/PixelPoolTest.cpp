// Recycled pixel memory: exact lengths only, within its bounds, and never showing old pixels.
#include "render/PixelPool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "render/Bitmap32.h"

namespace lumivale {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

void* Map(std::size_t length) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

TEST(PixelPool, HandsBackTheSameLengthAndDropsTheOldestBeyondItsBounds) {
    TPixelPool pool(5 * kMiB, 2);
    void* a = Map(2 * kMiB);
    void* b = Map(2 * kMiB);
    void* c = Map(2 * kMiB);
    ASSERT_TRUE(a && b && c);
    pool.Give(a, 2 * kMiB);
    EXPECT_EQ(pool.Take(4 * kMiB), nullptr);  // other lengths are not served
    EXPECT_EQ(pool.Take(2 * kMiB), a);
    EXPECT_EQ(pool.Take(2 * kMiB), nullptr);

    pool.Give(a, 2 * kMiB);
    pool.Give(b, 2 * kMiB);
    pool.Give(c, 2 * kMiB);  // a third would pass both bounds: the oldest (a) goes
    EXPECT_EQ(pool.KeptBytes(), 4 * kMiB);
    EXPECT_EQ(pool.Take(2 * kMiB), c);  // the latest first
    EXPECT_EQ(pool.Take(2 * kMiB), b);
    EXPECT_EQ(pool.Take(2 * kMiB), nullptr);

    void* big = Map(6 * kMiB);  // larger than the whole pool: unmapped at once
    pool.Give(big, 6 * kMiB);
    EXPECT_EQ(pool.KeptBytes(), 0u);
    pool.Give(b, 2 * kMiB);
    pool.Give(c, 2 * kMiB);  // the pool returns what it keeps when it goes
}

// A slide change gives back and takes again a few frames; what the pool kept all through one is
// returned at the next call, and what it handed out again stays.
TEST(PixelPool, ReleasesOnlyWhatNoOneTookDuringASlideChange) {
    TPixelPool pool(64 * kMiB, 8);
    std::vector<void*> maps;
    for (int i = 0; i < 5; ++i) {
        maps.push_back(Map(2 * kMiB));
        ASSERT_NE(maps.back(), nullptr);
        pool.Give(maps.back(), 2 * kMiB);
    }
    pool.ReleaseUnneeded();  // the first call only starts counting
    EXPECT_EQ(pool.KeptBytes(), 10 * kMiB);
    // One slide change: two taken and given back, so three stood unused all through it.
    void* x = pool.Take(2 * kMiB);
    void* y = pool.Take(2 * kMiB);
    pool.Give(x, 2 * kMiB);
    pool.Give(y, 2 * kMiB);
    pool.ReleaseUnneeded();
    EXPECT_EQ(pool.KeptBytes(), 4 * kMiB);
    // The two the show uses are the ones kept, and the next change finds them.
    void* again = pool.Take(2 * kMiB);
    EXPECT_TRUE(again == x || again == y);
    pool.Give(again, 2 * kMiB);
    pool.ReleaseUnneeded();
    EXPECT_EQ(pool.KeptBytes(), 2 * kMiB);  // one of the two stood unused this time
    pool.ReleaseUnneeded();
    EXPECT_EQ(pool.KeptBytes(), 0u);  // and then none was taken at all
}

TEST(PixelPool, ABitmapMadeFromRecycledMemoryStartsCleared) {
    for (int round = 0; round < 3; ++round) {
        TBitmap32 b(1920, 1080);  // large enough to be mapped
        EXPECT_EQ(b.Pixel(0, 0).Argb, 0u);
        EXPECT_EQ(b.Pixel(1919, 1079).Argb, 0u);
        b.Clear(TColor32(0xFF123456u));
    }
    TBitmap32 copy;
    {
        TBitmap32 source(1920, 1080);
        source.Clear(TColor32(0xFF654321u));
        copy = source;
    }
    EXPECT_EQ(copy.Pixel(960, 540).Argb, 0xFF654321u);
}

}  // namespace
}  // namespace lumivale
