#pragma once
// Our feed parser: the entries of an RSS 0.9x to 2.0, RDF (RSS 1.0), Atom (1.0 and 0.3) or CDF
// feed, each with title, link, description and publication date, in feed order. It reads feeds
// as they are served: HTML character references, stray ampersands, legacy and wrong charsets,
// bytes that are not text, a document cut short, the many date forms, undeclared prefixes.
// It stays safe: a DOCTYPE with an internal subset is refused, so no entity is ever defined by
// the document; one without (RSS 0.91's public DOCTYPE) is passed over, never fetched; sizes and
// counts are bounded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/XmlDocument.h"

namespace lumivale {

inline constexpr std::size_t kMaxFeedEntries = 500;
// The most text read of one feed, after decoding and repair.
inline constexpr std::size_t kMaxFeedTextBytes = std::size_t{16} << 20;

struct TFeedEntry {
    std::string Title;        // may hold markup
    std::string Link;         // absolute when the feed's address is known
    std::string Description;  // may hold markup
    double Date = 0;          // days since 30 December 1899, UTC; 0 without a date
};

// Where a feed came from.
struct TFeedSource {
    std::string Address;  // the address it was read from, after redirects: the base of links
    std::string Charset;  // the charset of the HTTP Content-Type; empty without one
};

// The first `maxEntries` complete entries; the rest of the document is not read. A document
// that breaks off or turns into junk gives the entries complete before that point. Throws
// TXmlError for a document whose DOCTYPE has an internal subset, whose root is not a feed, or that
// breaks off before its first entry is complete.
std::vector<TFeedEntry> ParseFeed(std::string_view document, const TFeedSource& source = {},
                                  std::size_t maxEntries = kMaxFeedEntries);

}  // namespace lumivale
