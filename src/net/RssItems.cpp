/*
 * Keeps one ordered list of news entries and hands them out singly. A merge inserts each entry at
 * its sorted place, and the shown flags mark how far the current cycle has got.
 */
#include "net/RssItems.h"

#include <algorithm>
#include <iostream>
#include <new>

namespace lumivale {

bool TRssItemList::SortsAhead(const TRssItem& entry, const TRssItem& filled) const {
    return sortByPosition_ ? entry.EntryIndex < filled.EntryIndex
                           : entry.EntryDate > filled.EntryDate;
}

void TRssItemList::Merge(const std::vector<TRssItem>& batch) {
    try {
        items_.reserve(items_.size() + batch.size());
        for (const TRssItem& entry : batch) {
            // With dates 9, 7, 7 in the list, a new 7 goes last, because the comparison is strict.
            const auto at = std::find_if(items_.begin(), items_.end(), [&](const TRssItem& filled) {
                return SortsAhead(entry, filled);
            });
            items_.insert(at, entry);
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "The news entries could not be merged; the list starts again" << std::endl;
        items_.clear();
    }
}

bool TRssItemList::NextItem(TRssItem& entry) {
    if (items_.empty()) return false;
    auto next = std::find_if(items_.begin(), items_.end(),
                             [](const TRssItem& item) { return !item.EntryShown; });
    if (next == items_.end()) {
        // The flags are reset only when all are set, so an entry merged in mid-cycle still gets
        // its turn in that cycle.
        for (TRssItem& item : items_) item.EntryShown = false;
        next = items_.begin();
    }
    next->EntryShown = true;
    entry = *next;
    return true;
}

}  // namespace lumivale
