// The feed parser on feeds as servers send them: one table per kind of fault, each row a small
// document and the entry it must give.
#include <gtest/gtest.h>

#include "net/FeedCharset.h"
#include "net/FeedDates.h"
#include "net/FeedParser.h"
#include "net/FeedRepair.h"

namespace lumivale {
namespace {

// The result of DateTimeFromUtc is dereferenced unchecked, so rows may pass only dates it accepts.
// Parts left out mean midnight: Day(2003, 6, 10, 4) is 04:00:00 on 10 June 2003.
double Day(int y, int m, int d, int h = 0, int min = 0, double s = 0) {
    return *DateTimeFromUtc(y, m, d, h, min, s);
}

// An RSS 2.0 feed with one item made of `item`.
std::string Rss(const std::string& item, const std::string& rootAttributes = "") {
    // `rootAttributes` is pasted straight after the version attribute, so a non-empty one must
    // begin with a space. The item goes in unescaped, which lets rows carry stray ampersands, raw
    // bytes and broken markup to the parser.
    return "<rss version=\"2.0\"" + rootAttributes + "><channel><title>c</title><item>" + item +
           "</item></channel></rss>";
}

// As with Rss, a non-empty `rootAttributes` needs its own leading space. The root is bound to the
// Atom 1.0 namespace, so Atom 0.3 rows must write their own root.
std::string Atom(const std::string& entry, const std::string& rootAttributes = "") {
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\"" + rootAttributes +
           "><title>f</title><entry>" + entry + "</entry></feed>";
}

// The only entry of a document.
TFeedEntry Only(const std::string& document, const TFeedSource& source = {}) {
    // `source` carries the feed's address and the HTTP charset, in that order; by default both are
    // empty.
    const auto entries = ParseFeed(document, source);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // run therefore goes on, and without an entry an empty one is returned so that front() is not
    // called on an empty vector. Of several entries the first is returned, after the failure is
    // recorded.
    EXPECT_EQ(entries.size(), 1u) << document;
    return entries.empty() ? TFeedEntry{} : entries.front();
}

struct TTextRow {
    std::string Document;
    std::string Title;
};

TEST(FeedReading, TakesHtmlReferencesAndStrayAmpersands) {
    // A reference can give two characters, as &NotSubset; does. Unknown names and a named
    // reference without its semicolon stay as text, while the number in "&#39 " is taken without
    // one. Number 146 is 0x92, the right quote of windows-1252, so it gives U+2019 and not a
    // control character. Zero, a surrogate, a number above 0x10FFFF and one too large for 32 bits
    // each give U+FFFD. Inside CDATA nothing is expanded, so "&nbsp;" there stays six letters.
    const TTextRow rows[] = {
        {Rss("<title>a&nbsp;b</title>"), "a\u00A0b"},
        {Rss("<title>caf&eacute; &mdash; more&hellip;</title>"), "caf\u00E9 \u2014 more\u2026"},
        {Rss("<title>&NotSubset; &fjlig; &Aring;</title>"), "\u2282\u20D2 fj \u00C5"},
        {Rss("<title>&LT;b&GT; &AMP; &QUOT;</title>"), "<b> & \""},
        {Rss("<title>Q&A &amp; R&D & co</title>"), "Q&A & R&D & co"},
        {Rss("<title>&undefined; &nbsp &#; &</title>"), "&undefined; &nbsp &#; &"},
        {Rss("<title>&#233;&#xE9;&#39 &#146;s</title>"), "\u00E9\u00E9' \u2019s"},
        {Rss("<title>&#0;&#xD800;&#x110000;&#99999999999;</title>"), "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {Rss("<title>1 < 2 <= 3</title>"), "1 < 2 <= 3"},
        {Rss("<title><![CDATA[&nbsp; & <b>]]> &amp;</title>"), "&nbsp; & <b> &"},
        {Rss("<!-- a & b --><title>t</title>"), "t"},
        {Rss("<link>http://example.invalid/?a=1&b=2&amp;c=3</link><title t=\"x&y\">t</title>"),
         "t"},
    };
    for (const TTextRow& row : rows) EXPECT_EQ(Only(row.Document).Title, row.Title) << row.Document;
    // The last row compares only the title, so the link is checked here: the bare "&b" is kept,
    // "&amp;c" is expanded once, and the address comes out with two plain ampersands.
    EXPECT_EQ(Only(Rss("<link>http://example.invalid/?a=1&b=2&amp;c=3</link>")).Link,
              "http://example.invalid/?a=1&b=2&c=3");
}

// HttpCharset is the bare charset name, in the form CharsetFromContentType gives, not a whole
// Content-Type value. It is empty when HTTP names none.
struct TBytesRow {
    std::string Document;
    std::string HttpCharset;
    std::string Title;
};

TEST(FeedReading, DecodesCharsetsAndReplacesInvalidBytes) {
    // Bytes 0x93 and 0x94 are curly quotes in windows-1252 but control characters in true
    // ISO-8859-1, so they tell the two charsets apart; 0xE9 is the same letter in both.
    const std::string title = "<title>\x93quoted\x94 caf\xE9</title>";
    const std::string curly = "\u201Cquoted\u201D caf\u00E9";
    // A byte order mark wins over the declaration: E2 82 AC is read as one euro sign although
    // windows-1252 is declared. The declaration in turn wins over HTTP. Invalid UTF-8 gives one
    // U+FFFD per byte, so the encoded surrogate ED A0 80 gives three and the cut E2 82 gives two,
    // but EF BF BE is a well-formed U+FFFE and gives one. Literals are split after a hex escape
    // where the next letter, such as "b", would be read as another hex digit.
    const TBytesRow rows[] = {
        // A legacy charset named by the document, or by HTTP when the document names none.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + Rss(title), "", curly},
        {"<?xml version=\"1.0\"?>" + Rss(title), "windows-1252", curly},
        {"<?xml version='1.0' encoding='UTF-8'?>" + Rss("<title>caf\xC3\xA9</title>"),
         "windows-1252", "caf\u00E9"},
        // "iso-8859-1" and "us-ascii" labels are read as windows-1252.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Rss(title), "", curly},
        {Rss(title), "us-ascii", curly},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?>" +
             Rss("<title>\xF0\xD2\xC9\xD7\xC5\xD4</title>"),
         "", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        // Invalid bytes are U+FFFD; forbidden control characters are dropped.
        {Rss("<title>a\xFF"
             "b\xC3(c\xED\xA0\x80"
             "d\xEF\xBF\xBE</title>"),
         "",
         "a\uFFFD"
         "b\uFFFD(c\uFFFD\uFFFD\uFFFD"
         "d\uFFFD"},
        {Rss("<title>a\x01"
             "b\x1B"
             "c\x7F</title>"),
         "", "abc\x7F"},
        {Rss("<title>cut \xE2\x82</title>"), "", "cut \uFFFD\uFFFD"},
        // Byte order marks, UTF-16, white space before the declaration, a wrong UTF-16 label.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
             Rss("<title>\xE2\x82\xAC</title>"),
         "", "\u20AC"},
        {"\n\n  <?xml version=\"1.0\"?>" + Rss("<title>t</title>"), "", "t"},
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?>" + Rss("<title>t</title>"), "", "t"},
        {"<?xml version=\"1.0\" encoding=\"no-such-charset\"?>" + Rss("<title>t\xFF</title>"), "",
         "t\uFFFD"},
    };
    // The address is left empty, so the charset name is the one thing the source adds to the
    // document.
    for (const TBytesRow& row : rows)
        EXPECT_EQ(Only(row.Document, {"", row.HttpCharset}).Title, row.Title) << row.Document;

    // The declaration says "UTF-16" without a byte order, so the same text can serve for both
    // orders below.
    const std::u16string utf16 =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
        u"<rss><channel><item><title>\u00E9t\u00E9</title></item>"
        u"</channel></rss>";
    // FF FE marks the low byte first, FE FF the high byte first.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Each code unit is split by hand so the result does not depend on the byte order of the
    // machine: 0x00E9 is added to `le` as E9 00 and to `be` as 00 E9.
    for (const char16_t c : utf16) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    EXPECT_EQ(Only(le).Title, "\u00E9t\u00E9");
    EXPECT_EQ(Only(be).Title, "\u00E9t\u00E9");
    // The parameter's name is matched in any letter case, quotes are removed, the value is put in
    // lower case and later parameters are ignored. Without a charset parameter the result is
    // empty.
    EXPECT_EQ(CharsetFromContentType("text/xml; Charset=\"ISO-8859-1\"; x=y"), "iso-8859-1");
    EXPECT_EQ(CharsetFromContentType("application/rss+xml;charset=utf-8"), "utf-8");
    EXPECT_EQ(CharsetFromContentType("text/xml"), "");
}

// Titles lists the surviving entries in document order.
struct TBrokenRow {
    std::string Document;
    std::vector<std::string> Titles;
};

// An entry counts once its own end tag has been read. The third item is therefore dropped even
// where its title is complete, and also where a wrong end tag inside it breaks the document. What
// follows the end of the root costs no entry.
TEST(FeedReading, KeepsTheCompleteEntriesOfABrokenDocument) {
    const std::string two = "<item><title>1</title></item><item><title>2</title></item>";
    // The zero bytes are made with a count, because a literal "\0\0\0" would end at its first byte
    // and add nothing to the document.
    const TBrokenRow rows[] = {
        {"<rss><channel>" + two + "<item><title>3</ti", {"1", "2"}},
        {"<rss><channel>" + two + "<item><title>3</title>", {"1", "2"}},
        {"<rss><channel>" + two, {"1", "2"}},
        {"<rss><channel>" + two + "<item><b>3</i></item>", {"1", "2"}},
        {"<rss><channel>" + two + "</channel></rss><br /><b>Warning</b>: junk", {"1", "2"}},
        {"<rss><channel>" + two + "</channel></rss></rss>", {"1", "2"}},
        {"<rss><channel>" + two + "</channel></rss>" + std::string(3, '\0'), {"1", "2"}},
        // Undeclared prefixes are no fault.
        {"<rss><channel><item><title>1</title><dc:date>2003-01-01</dc:date>"
         "<foo:bar>x</foo:bar></item></channel></rss>",
         {"1"}},
    };
    // Rows can hold two entries, so ParseFeed is called directly; Only would report these as
    // failures.
    for (const TBrokenRow& row : rows) {
        std::vector<std::string> titles;
        for (const TFeedEntry& e : ParseFeed(row.Document)) titles.push_back(e.Title);
        EXPECT_EQ(titles, row.Titles) << row.Document;
    }
}

// Entry is filled in the order title, link, description, date. An entry without a readable date is
// expected to have the date 0.
struct TEntryRow {
    std::string Document;
    TFeedEntry Entry;
};

// With the default address there is nothing to resolve a relative link against. All four fields
// are compared, so a row must leave empty whatever the parser should not find.
void ExpectEntries(const std::vector<TEntryRow>& rows, const std::string& address = {}) {
    for (const TEntryRow& row : rows) {
        const TFeedEntry got = Only(row.Document, {address, ""});
        EXPECT_EQ(got.Title, row.Entry.Title) << row.Document;
        EXPECT_EQ(got.Link, row.Entry.Link) << row.Document;
        EXPECT_EQ(got.Description, row.Entry.Description) << row.Document;
        // Dates are floating-point numbers reached by two different computations, so they are
        // compared with a tolerance and not for equality.
        EXPECT_NEAR(got.Date, row.Entry.Date, 1e-7) << row.Document;
    }
}

TEST(FeedReading, ExtensionElementsNeverReplaceTheCoreValues) {
    // The string starts with a space because Rss pastes it straight after an attribute.
    const std::string ns =
        " xmlns:media=\"http://search.yahoo.com/mrss/\""
        " xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
        " xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"";
    // This date lies more than two years after the dc:date used beside it, far outside the
    // tolerance, so taking the wrong element cannot pass.
    const std::string pub = "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>";
    // The competing elements hold different texts, such as T, M and DT for the title, so a failing
    // row shows which one was taken. The first two rows hold the same core values in opposite
    // orders: the choice must rest on what an element is, not on which comes first or last. In the
    // row with both, content:encoded gives the description "C" although itunes:summary precedes
    // it.
    ExpectEntries({
        {Rss("<title>T</title><link>http://e.invalid/</link><description>D</description>" + pub +
                 "<media:title>M</media:title><media:description>MD</media:description>"
                 "<media:content url=\"http://e.invalid/v.mp4\"/><itunes:summary>I</itunes:summary>"
                 "<dc:title>DT</dc:title><dc:description>DD</dc:description>"
                 "<dc:date>2001-01-01T00:00:00Z</dc:date>",
             ns),
         {"T", "http://e.invalid/", "D", Day(2003, 6, 10, 4)}},
        // The same with the extensions first.
        {Rss("<dc:date>2001-01-01T00:00:00Z</dc:date><media:title>M</media:title>"
             "<itunes:summary>I</itunes:summary><content:encoded>C</content:encoded>"
             "<media:content url=\"http://e.invalid/v.mp4\"/>"
             "<title>T</title><description>D</description>" +
                 pub + "<link>http://e.invalid/</link>",
             ns),
         {"T", "http://e.invalid/", "D", Day(2003, 6, 10, 4)}},
        // dc:date only without pubDate or updated; an unreadable pubDate counts as none.
        {Rss("<title>T</title><dc:date>2001-01-01T00:00:00Z</dc:date>", ns),
         {"T", "", "", Day(2001, 1, 1)}},
        {Rss("<title>T</title><pubDate>soon</pubDate><dc:date>2001-01-01</dc:date>", ns),
         {"T", "", "", Day(2001, 1, 1)}},
        {Atom("<title>T</title><dc:date>2001-01-01T00:00:00Z</dc:date>"
              "<updated>2005-07-01T00:00:00Z</updated>",
              " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""),
         {"T", "", "", Day(2005, 7, 1)}},
        // Extensions fill what the item lacks: content:encoded, then dc, then itunes.
        {Rss("<title>T</title><itunes:summary>I</itunes:summary><content:encoded>C"
             "</content:encoded>",
             ns),
         {"T", "", "C", 0}},
        {Rss("<itunes:summary>I</itunes:summary><dc:title>DT</dc:title>", ns), {"DT", "", "I", 0}},
    });
}

TEST(FeedReading, FindsAndResolvesLinks) {
    // The last part, "feed.xml", is dropped when a relative link is resolved: "g/1" becomes
    // /news/g/1 and "../x" becomes /x, while "/a/b?c=1" replaces the whole path.
    const std::string address = "http://feeds.invalid/news/feed.xml";
    ExpectEntries(
        {
            {Rss("<guid>http://e.invalid/g</guid>"), {"", "http://e.invalid/g", "", 0}},
            {Rss("<guid isPermaLink=\"true\">g/1</guid>"),
             {"", "http://feeds.invalid/news/g/1", "", 0}},
            {Rss("<guid isPermaLink=\"false\">http://e.invalid/g</guid>"), {"", "", "", 0}},
            {Rss("<guid>http://e.invalid/g</guid><link>http://e.invalid/l</link>"),
             {"", "http://e.invalid/l", "", 0}},
            {Rss("<link> /a/b?c=1 </link>"), {"", "http://feeds.invalid/a/b?c=1", "", 0}},
            {Rss("<link>../x</link>"), {"", "http://feeds.invalid/x", "", 0}},
            {"<rss xml:base=\"http://base.invalid/dir/\"><channel><item "
             "xml:base=\"sub/\"><link>page</link></item></channel></rss>",
             {"", "http://base.invalid/dir/sub/page", "", 0}},
            {Atom("<link rel=\"self\" href=\"/self\"/><link rel=\"enclosure\" href=\"a.mp3\"/>"
                  "<link rel=\"alternate\" type=\"text/html\" href=\"story\"/>"
                  "<link rel=\"alternate\" href=\"second\"/>"),
             {"", "http://feeds.invalid/news/story", "", 0}},
            {Atom("<link rel=\"related\" href=\"http://e.invalid/r\"/>"),
             {"", "http://e.invalid/r", "", 0}},
            {Atom("<link href=\"x\" xml:base=\"http://other.invalid/\"/>",
                  " xml:base=\"http://base.invalid/\""),
             {"", "http://other.invalid/x", "", 0}},
            {Atom("<link href=\"x\"/>", " xml:base=\"http://base.invalid/a/\""),
             {"", "http://base.invalid/a/x", "", 0}},
        },
        address);
    // Without the feed's address a relative link stays as written.
    EXPECT_EQ(Only(Rss("<link>/a</link>")).Link, "/a");
}

TEST(FeedReading, ReadsAtomTextAtom03AndCdf) {
    // The root is left open, so rows that use it must close both the entry and the feed.
    const std::string atom03 = "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">";
    // For xhtml the wrapping div is dropped and prefixes are removed, so xhtml:p becomes p; the
    // value is markup, so "&amp;" stays escaped. Type html is unescaped once, which turns
    // "&amp;amp;" into "&amp;". Content of type image/png gives no description. In Atom 0.3
    // `issued` wins over `modified`, and `modified` serves where it stands alone. The CDF time has
    // no zone and is read as UTC.
    ExpectEntries({
        {Atom("<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">A <i>b</i> "
              "&amp; c</div></title>"
              "<content type=\"xhtml\"><xhtml:div xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">"
              "<xhtml:p class=\"x\">P</xhtml:p></xhtml:div></content>"),
         {"A <i>b</i> &amp; c", "", "<p class=\"x\">P</p>", 0}},
        {Atom("<title type=\"html\">A &lt;b&gt;B&lt;/b&gt; &amp;amp;</title>"
              "<summary type=\"text\">x &lt; y</summary>"),
         {"A <b>B</b> &amp;", "", "x < y", 0}},
        {Atom("<title>T</title><content type=\"image/png\">iVBORw0KGgo=</content>"),
         {"T", "", "", 0}},
        {atom03 + "<entry><title mode=\"escaped\" type=\"text/html\">&lt;b&gt;E&lt;/b&gt;</title>"
                  "<link rel=\"alternate\" type=\"text/html\" href=\"http://e.invalid/03\"/>"
                  "<modified>2004-02-02T00:00:00Z</modified><issued>2004-01-01T00:00:00Z</issued>"
                  "<content type=\"text/html\" mode=\"base64\">PGk+QjY0PC9pPg==</content>"
                  "</entry></feed>",
         {"<b>E</b>", "http://e.invalid/03", "<i>B64</i>", Day(2004, 1, 1)}},
        {atom03 + "<entry><title>T</title><modified>2004-02-02T00:00:00Z</modified>"
                  "<summary type=\"application/xhtml+xml\" mode=\"xml\"><div "
                  "xmlns=\"http://www.w3.org/1999/xhtml\"><b>X</b></div></summary></entry></feed>",
         {"T", "", "<b>X</b>", Day(2004, 2, 2)}},
        // RSS descriptions with raw markup keep it.
        {Rss("<title>T</title><description>a <p>b <br/>c</p></description>"),
         {"T", "", "a <p>b <br/>c</p>", 0}},
        // CDF channels.
        {"<?xml version=\"1.0\"?><CHANNEL HREF=\"http://e.invalid/\" BASE=\"http://e.invalid/\">"
         "<TITLE>Channel</TITLE><ABSTRACT>About</ABSTRACT>"
         "<ITEM HREF=\"http://e.invalid/1.htm\" LASTMOD=\"1998-11-05T22:12\">"
         "<TITLE>One</TITLE><ABSTRACT>First</ABSTRACT></ITEM></CHANNEL>",
         {"One", "http://e.invalid/1.htm", "First", Day(1998, 11, 5, 22, 12)}},
    });
    // Nested CDF channels give their items too.
    const auto nested = ParseFeed(
        "<Channel><Item href=\"a\"><Title>A</Title></Item><Channel><Title>Sub</Title>"
        "<Item href=\"b\"><Title>B</Title></Item></Channel></Channel>");
    // ASSERT, because the lines below index the second entry. The subchannel's own title must not
    // become an entry: one item outside and one inside make two.
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1].Title, "B");
    // The document gives no base and no address is passed, so the link stays "b".
    EXPECT_EQ(nested[1].Link, "b");
}

TEST(FeedReading, BoundsTheRepairedText) {
    // Every "&" grows to "&amp;": the repaired text stops at the bound, before a character.
    const TFeedRepair amps(std::string(1000, '&'), 64);
    // Unbounded, 1000 ampersands would grow to 5000 bytes. Twelve whole references take 60 of the
    // 64 bytes and four more bytes start a thirteenth, so the bound may cut a reference, though
    // not a character, as the next case shows.
    EXPECT_TRUE(amps.Repaired());
    EXPECT_EQ(amps.Text().size(), 64u);
    EXPECT_EQ(amps.Text().substr(0, 10), "&amp;&amp;");
    // U+FFFD takes three bytes in UTF-8. A second one would need six where four are allowed, so
    // the text ends after the first, one byte short of the bound.
    const TFeedRepair wide("\xFF\xFF\xFF", 4);
    EXPECT_EQ(wide.Text(), "\uFFFD");
    // `clean` must outlive `same`: text that needs no repair is not copied, and Text() then points
    // into this string.
    const std::string clean = "<rss>" + std::string(100, 'x') + "</rss>";
    const TFeedRepair same(clean, 16);
    // Cutting to the bound does not count as a repair; the 111 bytes are reduced to a view of the
    // first 16.
    EXPECT_FALSE(same.Repaired());
    EXPECT_EQ(same.Text(), std::string_view(clean).substr(0, 16));
    EXPECT_EQ(same.Text().data(), clean.data());  // no copy
}

}  // namespace
}  // namespace lumivale
