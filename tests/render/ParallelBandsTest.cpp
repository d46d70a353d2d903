// Frames drawn in bands by the calling thread and helper threads together.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render/Bitmap32.h"
#include "render/ParallelBands.h"

namespace lumivale {
namespace {

// Three helper threads and the caller make four bands. The same workers serve 21 runs in a row, so
// state left over from one run would show in the next.
TEST(BandWorkers, EveryRowIsDrawnOnceWhateverTheSizeAndFramesFollowOneAnother) {
    TBandWorkers bands(3);
    EXPECT_EQ(bands.Bands(), 4);
    const std::int32_t sizes[] = {0, 1, 3, 4, 5, 1080, 2161};
    for (int frame = 0; frame < 3; ++frame)
        for (const std::int32_t rows : sizes) {
            // The drawn range starts at row 4 and four spare rows follow it, so a band that strays
            // a little over either end is counted as an error instead of missed.
            std::vector<std::atomic<int>> drawn(static_cast<std::size_t>(rows) + 8);
            std::atomic<int> calls{0};
            // Pixels enough to be split, whatever the rows.
            bands.Run(4, 4 + rows, std::int64_t{1} << 24, [&](std::int32_t y0, std::int32_t y1) {
                ++calls;
                for (std::int32_t y = y0; y < y1; ++y) ++drawn[static_cast<std::size_t>(y)];
            });
            for (std::int32_t y = 0; y < rows + 8; ++y)
                EXPECT_EQ(drawn[static_cast<std::size_t>(y)], y >= 4 && y < 4 + rows ? 1 : 0)
                    << rows << " rows, row " << y;
            // Fewer rows than bands are not split: 3 rows give one call, while 5 rows give four
            // calls that together cover rows 4 to 8.
            EXPECT_EQ(calls, rows == 0 ? 0 : rows < 4 ? 1 : 4) << rows;
        }
}

TEST(BandWorkers, SmallFramesAreDrawnByTheCallerAlone) {
    TBandWorkers bands(1);
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    // The pixel count decides here: one below the threshold keeps all 100 rows on the calling
    // thread.
    bands.Run(0, 100, TBandWorkers::kMinPixels - 1, [&](std::int32_t, std::int32_t) {
        elsewhere |= std::this_thread::get_id() != caller;
    });
    EXPECT_FALSE(elsewhere);
}

TEST(BandWorkers, WhatABandThrowsReachesTheCallerAfterEveryBandEnded) {
    TBandWorkers bands(1);
    std::atomic<int> ended{0};
    EXPECT_THROW(bands.Run(0, 1000, std::int64_t{1} << 24,
                           [&](std::int32_t y0, std::int32_t) {
                               // Counted before the throw, so a total of 2 shows that both bands
                               // were entered, the throwing one included.
                               ++ended;
                               if (y0 > 0) throw std::runtime_error("band");
                           }),
                 std::runtime_error);
    EXPECT_EQ(ended, 2);
    // The workers go on serving.
    std::atomic<int> rows{0};
    bands.Run(0, 1000, std::int64_t{1} << 24,
              [&](std::int32_t y0, std::int32_t y1) { rows += y1 - y0; });
    EXPECT_EQ(rows, 1000);
}

TEST(Bitmap32, ABorrowedBitmapDrawsIntoMemoryItDoesNotOwn) {
    std::vector<std::uint32_t> memory(6 * 4, 0x11111111u);
    {
        TBitmap32 view = TBitmap32::Borrow(memory.data(), 6, 4);
        ASSERT_EQ(view.Width(), 6);
        view.FillRect({1, 1, 3, 2}, TColor32(0xFF00FF00u));
        TBitmap32 copy = view;  // a copy owns its pixels
        copy.Clear();
    }
    // Row 1 begins at index 6, so the filled pixels are 7 and 8. They are read after the view is
    // gone and its copy was cleared, so neither may have changed them.
    EXPECT_EQ(memory[1 * 6 + 1], 0xFF00FF00u);
    EXPECT_EQ(memory[1 * 6 + 2], 0xFF00FF00u);
    EXPECT_EQ(memory[0], 0x11111111u);
    EXPECT_TRUE(TBitmap32::Borrow(nullptr, 6, 4).Empty());
}

}  // namespace
}  // namespace lumivale
