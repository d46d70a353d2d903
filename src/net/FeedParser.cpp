/*
 * Turns a feed document into a list of entries. ParseFeed decodes and repairs the text, opens one
 * XML reader on it, takes the feed's kind from the root element and walks the start elements until
 * it meets an entry. A TEntryReader made for that entry then moves the same reader through its
 * children, and competing elements are settled by rank. Because the reader only goes forward,
 * attributes and the base address must be taken before an element's text is read or skipped.
 */
#include "net/FeedParser.h"

#include "net/FeedCharset.h"
#include "net/FeedDates.h"
#include "net/FeedRepair.h"
#include "net/FeedXml.h"

namespace lumivale {
namespace {

// Only Cdf changes how entries are found and read; Rss and Atom share one path.
enum class TFeedKind { Rss, Atom, Cdf };

const QLatin1StringView kDublinCore("http://purl.org/dc/elements/1.1/");
const QLatin1StringView kDcTerms("http://purl.org/dc/terms/");
const QLatin1StringView kContentModule("http://purl.org/rss/1.0/modules/content/");
const QLatin1StringView kItunes("http://www.itunes.com/dtds/podcast-1.0.dtd");

// A field filled by the most trusted element that has it; among equals the first one counts.
// Extension elements rank below the feed's own, so they never replace its values.
template <class T>
struct TRanked {
    T Value{};
    int Rank = 0;
    // A value equal to T{} is turned down, such as an empty string or the 0 of an unreadable date,
    // so an empty element leaves the place open for a lower rank. With dates: `updated` comes
    // first at 3, `published` replaces it at 4, and a later `pubDate`, also 4, changes nothing.
    void Offer(T value, int rank) {
        if (rank > Rank && value != T{}) {
            Value = std::move(value);
            Rank = rank;
        }
    }
};

// Gives an owned copy, which stays valid once the reader has moved on.
std::string Latin1Lower(QStringView text) {
    return text.trimmed().toString().toLower().toStdString();
}

// An Atom text construct, or the text of an RSS element: "text" and "html" as written (the XML
// reading unescaped it once), "xhtml" and inline markup as markup, Atom 0.3's "base64" decoded;
// other media types (pictures in base64) give nothing.
std::string ReadText(TFeedXml& xml) {
    const std::string type = Latin1Lower(xml.Attribute(QLatin1StringView("type")));
    const std::string mode = Latin1Lower(xml.Attribute(QLatin1StringView("mode")));
    if (mode == "base64") {
        const std::string text = xml.Text();
        // fromRawData borrows the bytes of `text` without copying them, so `text` has to outlive
        // the decoding.
        const QByteArray bytes =
            QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        return bytes.toStdString();
    }
    // The search for "xml" lets in types such as "application/xhtml+xml", while "image/png" is
    // skipped.
    const bool textual = type.empty() || type == "text" || type == "html" || type == "xhtml" ||
                         type.starts_with("text/") || type.find("xml") != std::string::npos;
    if (!textual) {
        xml.SkipElement();
        return {};
    }
    return xml.TextOrMarkup();
}

class TEntryReader {
  public:
    TEntryReader(TFeedXml& xml, TFeedKind kind) : xml_(xml), kind_(kind) {}

    TFeedEntry Read() {
        // The entry element's own namespace counts as the feed's core one, so no list of RSS and
        // Atom namespaces is needed.
        const QString core = xml_.Namespace();
        if (kind_ == TFeedKind::Cdf) {
            // A CDF item names its page and date in attributes.
            const QUrl base = xml_.Base();
            // XML attribute names are case-sensitive, hence both spellings. This has to come
            // before the loop below, which leaves the entry's start tag.
            for (const char* name : {"HREF", "href"})
                Link(TFeedXml::ResolveLink(base, Attr(name)), 5);
            for (const char* name : {"LASTMOD", "lastmod"})
                date_.Offer(ParseFeedDate(Attr(name)), 4);
        }
        // Core and Extension must each read or skip the child they are given, whatever its name,
        // so that the next step lands on its sibling.
        while (xml_.NextChildElement()) {
            const QString ns = xml_.Namespace();
            QString name = xml_.LocalName().toString();
            if (kind_ == TFeedKind::Cdf) name = name.toLower();
            // CDF children go to Core whatever their namespace, with names in lower case, so
            // "TITLE" matches "title".
            if (ns == core || kind_ == TFeedKind::Cdf)
                Core(name);
            else
                Extension(ns, name);
        }
        TFeedEntry entry;
        entry.Title = std::move(title_.Value);
        entry.Link = std::move(link_.Value);
        entry.Description = std::move(description_.Value);
        entry.Date = date_.Value;
        return entry;
    }

  private:
    std::string Attr(const char* name) const {
        return xml_.Attribute(QLatin1StringView(name)).toString().toStdString();
    }
    void Link(std::string link, int rank) { link_.Offer(std::move(link), rank); }

    // The elements of the feed's own format.
    void Core(const QString& name) {
        if (name == u"title") {
            title_.Offer(ReadText(xml_), 3);
        } else if (name == u"link") {
            const QUrl base = xml_.Base();
            if (xml_.HasAttribute(QLatin1StringView("href"))) {
                // Atom: the entry's own page is the "alternate" link (also when "rel" is missing).
                const std::string rel = Latin1Lower(xml_.Attribute(QLatin1StringView("rel")));
                // Copied before SkipElement moves the reader off the tag that holds it.
                const std::string href = Attr("href");
                xml_.SkipElement();
                // A link such as rel="enclosure" gets 2, below a permanent guid at 3, so it counts
                // only when nothing better turns up.
                Link(TFeedXml::ResolveLink(base, href), rel.empty() || rel == "alternate" ? 5 : 2);
            } else {
                Link(TFeedXml::ResolveLink(base, xml_.Text()), 5);
            }
        } else if (name == u"guid") {
            // A guid is a permanent link unless it says otherwise.
            const bool permaLink =
                Latin1Lower(xml_.Attribute(QLatin1StringView("isPermaLink"))) != "false";
            const QUrl base = xml_.Base();
            // Read even when the guid is no link, because the element has to be consumed either
            // way.
            const std::string text = xml_.Text();
            if (permaLink) Link(TFeedXml::ResolveLink(base, text), 3);
        } else if (name == u"description" || name == u"summary" || name == u"abstract") {
            description_.Offer(ReadText(xml_), 4);
        } else if (name == u"content") {
            // Below `description` and `summary` at 4: a non-empty summary wins over the full
            // content in either order.
            description_.Offer(ReadText(xml_), 3);
        } else if (name == u"pubDate" || name == u"published" || name == u"issued" ||
                   name == u"created" || name == u"pubdate") {
            date_.Offer(ParseFeedDate(xml_.Text()), 4);
        } else if (name == u"updated" || name == u"modified") {
            date_.Offer(ParseFeedDate(xml_.Text()), 3);
        } else {
            xml_.SkipElement();
        }
    }

    // Elements of other namespaces: only used where the feed's own are missing.
    void Extension(const QString& ns, const QString& name) {
        if (ns == kDublinCore && name == u"title") {
            title_.Offer(xml_.TextOrMarkup(), 2);
        } else if (ns == kDublinCore && name == u"description") {
            description_.Offer(xml_.TextOrMarkup(), 2);
        } else if (ns == kDublinCore && name == u"date") {
            date_.Offer(ParseFeedDate(xml_.Text()), 2);
        } else if (ns == kDcTerms &&
                   (name == u"issued" || name == u"created" || name == u"modified")) {
            date_.Offer(ParseFeedDate(xml_.Text()), 1);
        } else if (ns == kContentModule && name == u"encoded") {
            // Same rank as the core `content`, so the earlier of the two stays.
            description_.Offer(xml_.TextOrMarkup(), 3);
        } else if (ns == kItunes && name == u"summary") {
            description_.Offer(xml_.TextOrMarkup(), 1);
        } else {
            xml_.SkipElement();
        }
    }

    TFeedXml& xml_;
    TFeedKind kind_;
    TRanked<std::string> title_, link_, description_;
    TRanked<double> date_;
};

}  // namespace

std::vector<TFeedEntry> ParseFeed(std::string_view document, const TFeedSource& source,
                                  std::size_t maxEntries) {
    const TFeedUtf8 utf8(document, source.Charset);
    // When nothing needed repair this holds a view of the text in `utf8`, which must therefore
    // live as long. Text over the limit is cut, and the entries complete before the cut are still
    // returned.
    const TFeedRepair repaired(utf8.Text(), kMaxFeedTextBytes);
    TFeedXml xml(repaired.Text(), source.Address);
    if (!xml.NextStartElement())
        throw TXmlError(xml.Failed() ? xml.Fault() : "the document has no root element");
    // Compared without its namespace, so a prefix such as in "rdf:RDF" makes no difference.
    const QString root = xml.LocalName().toString();
    TFeedKind kind;
    if (root == u"rss" || root == u"RDF")
        kind = TFeedKind::Rss;
    else if (root == u"feed")
        kind = TFeedKind::Atom;
    else if (root.compare(u"channel", Qt::CaseInsensitive) == 0)
        kind = TFeedKind::Cdf;
    else
        throw TXmlError("the document is not an RSS, RDF, Atom or CDF feed");

    std::vector<TFeedEntry> entries;
    // The limit is tested first, so a full list stops the reading. Elements that are not entries
    // are entered rather than skipped, which is how items inside `channel` are reached.
    while (entries.size() < maxEntries && xml.NextStartElement()) {
        const QStringView name = xml.LocalName();
        const bool entry = kind == TFeedKind::Cdf ? name.compare(u"item", Qt::CaseInsensitive) == 0
                                                  : name == u"item" || name == u"entry";
        if (!entry) continue;
        TFeedEntry read = TEntryReader(xml, kind).Read();
        // An entry that the document broke off in is not complete.
        if (xml.Failed()) break;
        entries.push_back(std::move(read));
    }
    // A well-formed feed without entries gives an empty list; a fault after the first complete
    // entry is not reported.
    if (entries.empty() && xml.Failed()) throw TXmlError(xml.Fault());
    return entries;
}

}  // namespace lumivale
