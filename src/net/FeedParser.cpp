#include "net/FeedParser.h"

#include "net/FeedDates.h"

namespace lumivale {
namespace {

enum class TDateRank { None, Updated, Published };

TFeedEntry ReadEntry(TSafeXmlReader& xml) {
    TFeedEntry entry;
    std::string content;  // Atom "content" or RSS "content:encoded", used without a summary
    bool alternateLink = false;
    TDateRank dateRank = TDateRank::None;
    while (xml.NextChildElement()) {
        const std::string name = xml.LocalName();
        if (name == "title") {
            entry.Title = xml.ElementText();
        } else if (name == "link") {
            // Atom names the address in "href"; the entry's own page is the "alternate" link.
            if (xml.HasAttribute("href")) {
                const std::string rel = xml.Attribute("rel");
                const bool alternate = rel.empty() || rel == "alternate";
                const std::string href = xml.Attribute("href");
                if (entry.Link.empty() || (alternate && !alternateLink)) {
                    entry.Link = href;
                    alternateLink = alternate;
                }
                xml.SkipElement();
            } else {
                const std::string text = xml.ElementText();
                if (entry.Link.empty()) entry.Link = text;
            }
        } else if (name == "description" || name == "summary") {
            entry.Description = xml.ElementText();
        } else if (name == "content" || name == "encoded") {
            content = xml.ElementText();
        } else if (name == "pubDate" || name == "published" || name == "date" || name == "issued") {
            const double date = ParseFeedDate(xml.ElementText());
            if (date != 0) {
                entry.Date = date;
                dateRank = TDateRank::Published;
            }
        } else if (name == "updated" || name == "modified") {
            const double date = ParseFeedDate(xml.ElementText());
            if (date != 0 && dateRank == TDateRank::None) {
                entry.Date = date;
                dateRank = TDateRank::Updated;
            }
        } else {
            xml.SkipElement();
        }
    }
    if (entry.Description.empty()) entry.Description = std::move(content);
    return entry;
}

}  // namespace

std::vector<TFeedEntry> ParseFeed(std::string_view document, std::size_t maxEntries) {
    TSafeXmlReader xml(document);
    if (!xml.NextStartElement()) throw TXmlError("the document has no root element");
    const std::string root = xml.LocalName();
    if (root != "rss" && root != "RDF" && root != "feed")
        throw TXmlError("the document is not an RSS, RDF or Atom feed");
    std::vector<TFeedEntry> entries;
    while (entries.size() < maxEntries && xml.NextStartElement()) {
        const std::string name = xml.LocalName();
        if (name == "item" || name == "entry") entries.push_back(ReadEntry(xml));
    }
    return entries;
}

}  // namespace lumivale
