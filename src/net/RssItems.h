#pragma once
// The entries of the RSS feeds as the news band takes them: one list, merged feed by feed on
// the GUI thread, sorted by date (newest first) or by position (the feeds interleaved), and
// handed out one entry per slide, cycling.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace lumivale {

struct TRssItem {
    std::string EntryTitle;
    std::string EntryDescription;  // may hold markup
    std::string EntryLink;
    double EntryDate = 0;  // days since 30 December 1899; 0 when the entry has none
    bool EntryShown = false;
    std::int32_t FeedIndex = 0;
    std::int32_t EntryIndex = std::numeric_limits<std::int32_t>::max();
};

// What the news band asks for, once per slide (GUI thread).
class TRssItemSource {
  public:
    virtual ~TRssItemSource() = default;
    // The next entry not yet shown in this cycle (a new cycle begins when all were shown);
    // false while there is none.
    virtual bool NextItem(TRssItem& entry) = 0;
};

// Used on the GUI thread only: the reader's batches are merged there.
class TRssItemList final : public TRssItemSource {
  public:
    explicit TRssItemList(bool sortByPosition) : sortByPosition_(sortByPosition) {}

    // Each entry of the batch goes before the first entry it sorts ahead of (a strictly later
    // date, or a strictly smaller position in its feed), else after the last; entries that
    // compare equal keep their arrival order. A failed merge empties the list.
    void Merge(const std::vector<TRssItem>& batch);
    bool NextItem(TRssItem& entry) override;

    const std::vector<TRssItem>& Items() const { return items_; }
    bool SortByPosition() const { return sortByPosition_; }
    void Clear() { items_.clear(); }

  private:
    bool SortsAhead(const TRssItem& entry, const TRssItem& filled) const;

    bool sortByPosition_;
    std::vector<TRssItem> items_;
};

}  // namespace lumivale
