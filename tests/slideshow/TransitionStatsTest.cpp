/*
 * Checks that percentiles are picked by nearest rank from unsorted frame times, that one
 * transition's figures become one JSON line, and that appending either adds that line or fails
 * with an error naming the path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "slideshow/TransitionStats.h"

namespace lumivale {
namespace {

TEST(TransitionStats, PercentilesByNearestRankAndOneJsonLinePerTransition) {
    std::vector<double> ms(100);
    std::iota(ms.rbegin(), ms.rend(), 1.0);  // 100 down to 1: the order does not matter
    EXPECT_EQ(Percentile(ms, 0.5), 50);
    EXPECT_EQ(Percentile(ms, 0.95), 95);
    EXPECT_EQ(Percentile({}, 0.5), 0);
    EXPECT_EQ(Percentile({7}, 0.95), 7);

    // Of three samples p50 has rank ceil(1.5) = 2, giving 0.90, and p95 rank ceil(2.85) = 3,
    // giving 1.60.
    const TTransitionStats s{115, 0, 880, 15003, {0.9, 0.9, 1.6}};
    EXPECT_EQ(StatsJsonLine(s),
              "{\"effect\": 115, \"slot\": 0, \"frames\": 880, \"ms\": 15003, "
              "\"frame_ms_p50\": 0.90, \"frame_ms_p95\": 1.60}");

    const auto file = std::filesystem::temp_directory_path() / "lumivale-stats-test.jsonl";
    // A file left behind by an aborted run would raise the line count above 2.
    std::filesystem::remove(file);
    ASSERT_TRUE(AppendStatsLine(file, StatsJsonLine(s), nullptr));
    ASSERT_TRUE(AppendStatsLine(file, StatsJsonLine(s), nullptr));
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, 2);
    std::filesystem::remove(file);
    std::string error;
    EXPECT_FALSE(AppendStatsLine("/nonexistent-folder/stats.jsonl", StatsJsonLine(s), &error));
    EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos);
}

}  // namespace
}  // namespace lumivale
