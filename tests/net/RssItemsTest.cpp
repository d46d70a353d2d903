// The news list: feeds merged by date or by position, and the band's cycle through it.
#include <gtest/gtest.h>

#include "net/RssItems.h"
#include "net/RssReaderThread.h"

namespace lumivale {
namespace {

std::vector<TRssItem> Feed(std::int32_t feed, const std::vector<double>& dates) {
    std::vector<TRssItem> batch;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        TRssItem item;
        item.EntryTitle = std::to_string(feed) + "." + std::to_string(i);
        item.EntryDate = dates[i];
        item.FeedIndex = feed;
        item.EntryIndex = static_cast<std::int32_t>(i);
        batch.push_back(item);
    }
    return batch;
}

std::vector<std::string> Titles(const TRssItemList& list) {
    std::vector<std::string> titles;
    for (const auto& item : list.Items()) titles.push_back(item.EntryTitle);
    return titles;
}

TEST(RssItems, ByDateNewestFirstWithTiesInArrivalOrder) {
    TRssItemList list(false);
    list.Merge(Feed(0, {10, 30, 0, 20}));
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"0.1", "0.3", "0.0", "0.2"}));
    // A later feed goes among the earlier entries; an entry without a date goes last, an entry
    // with an equal date after the one already there.
    list.Merge(Feed(1, {25, 0, 10, 40}));
    EXPECT_EQ(Titles(list),
              (std::vector<std::string>{"1.3", "0.1", "1.0", "0.3", "0.0", "1.2", "0.2", "1.1"}));
}

TEST(RssItems, ByPositionInterleavesTheFeeds) {
    TRssItemList list(true);
    list.Merge(Feed(0, {1, 2, 3}));
    list.Merge(Feed(1, {9, 9}));
    list.Merge({});  // a feed without entries changes nothing
    list.Merge(Feed(2, {5, 5, 5, 5}));
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"0.0", "1.0", "2.0", "0.1", "1.1", "2.1",
                                                      "0.2", "2.2", "2.3"}));
}

TEST(RssItems, NextItemCyclesThroughTheList) {
    TRssItemList list(true);
    TRssItem entry;
    EXPECT_FALSE(list.NextItem(entry));
    list.Merge(Feed(0, {0, 0, 0}));
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(list.NextItem(entry));
        EXPECT_TRUE(entry.EntryShown);
        shown.push_back(entry.EntryTitle);
        // A feed arriving in the middle of a cycle is shown before the cycle starts again.
        if (i == 3) list.Merge(Feed(1, {0}));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0.0", "0.1", "0.2", "0.0", "1.0", "0.1", "0.2"}));
}

TEST(RssItems, OneAddressALineAndEmptyLinesKept) {
    EXPECT_EQ(SplitAddressLines("http://a/1\r\nhttp://b/2\n\nhttp://c/3\r"),
              (std::vector<std::string>{"http://a/1", "http://b/2", "", "http://c/3"}));
    EXPECT_EQ(SplitAddressLines("http://a/1"), (std::vector<std::string>{"http://a/1"}));
    EXPECT_EQ(SplitAddressLines("\n"), (std::vector<std::string>{""}));
    EXPECT_TRUE(SplitAddressLines("").empty());
}

}  // namespace
}  // namespace lumivale
