#pragma once
// Our feed parser: the entries of an RSS 2.0 (and 0.9x), RDF (RSS 1.0) or Atom feed, each with
// title, link, description and publication date, in feed order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/XmlDocument.h"

namespace lumivale {

inline constexpr std::size_t kMaxFeedEntries = 500;

struct TFeedEntry {
    std::string Title;
    std::string Link;
    std::string Description;  // may hold markup
    double Date = 0;          // days since 30 December 1899, UTC; 0 without a date
};

// The first `maxEntries` entries; the rest of the document is not read. Throws TXmlError for a
// document that is not well-formed (up to the last entry read), has a DOCTYPE, or whose root is
// not a feed.
std::vector<TFeedEntry> ParseFeed(std::string_view document,
                                  std::size_t maxEntries = kMaxFeedEntries);

}  // namespace lumivale
