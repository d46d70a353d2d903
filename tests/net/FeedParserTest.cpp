// The feed parser: entries of RSS 2.0, RDF and Atom feeds, their dates, and documents it
// refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "net/FeedDates.h"
#include "net/FeedParser.h"

namespace lumivale {
namespace {

// 2003-06-10 04:00:00 UTC in days since 1899-12-30.
double Day(int y, int m, int d, int h = 0, int min = 0, double s = 0) {
    // The optional is opened without a check, so the parts must form a real date; an impossible
    // one such as 29 February 2003 gives an empty optional. Whole days stand before the point and
    // the time of day after it, so 04:00 adds 4/24.
    return *DateTimeFromUtc(y, m, d, h, min, s);
}

TEST(FeedDates, DaysCountFromTheEndOf1899) {
    EXPECT_EQ(Day(1899, 12, 30), 0.0);
    EXPECT_EQ(Day(1900, 1, 1), 2.0);
    // 1 January 2000 is day 36526, and noon adds half a day.
    EXPECT_DOUBLE_EQ(Day(2000, 1, 1, 12), 36526.5);
    // 2003 is no leap year: the date is turned down, not rolled over to 1 March.
    EXPECT_FALSE(DateTimeFromUtc(2003, 2, 29, 0, 0, 0));
}

// The expected values are in UTC, so a zone's offset is taken away from the written time: 04:00
// +0200 becomes 02:00, 04:00 EST, five hours behind, becomes 09:00, and 23:59:59 -0130 on 1
// January becomes 01:29:59 on the 2nd.
TEST(FeedDates, ReadsRfc822AndRfc3339) {
    struct Case {
        const char* Text;
        // The same 0 would also be midnight of 1899-12-30, so that day cannot serve as an expected
        // date here.
        double Expected;  // 0: no date
    };
    // Gaps are filled and errors are not: a missing time means midnight, a missing day the first
    // of the month and a missing zone UTC, but an unknown zone name, hour 25 or 31 February gives
    // no date at all. Years of two digits fall in both centuries, 03 being 2003 and 99 being 1999.
    const Case cases[] = {
        {"Tue, 10 Jun 2003 04:00:00 GMT", Day(2003, 6, 10, 4)},
        {"10 Jun 2003 04:00 +0200", Day(2003, 6, 10, 2)},
        {"Tue, 10 June 2003 04:00:00 EST", Day(2003, 6, 10, 9)},
        {"Sat, 07 Sep 02 00:00:01 PDT", Day(2002, 9, 7, 7, 0, 1)},
        {"  Wed, 1 Jan 1997 23:59:59 -0130 ", Day(1997, 1, 2, 1, 29, 59)},
        {"2003-12-13T18:30:02Z", Day(2003, 12, 13, 18, 30, 2)},
        {"2003-12-13T18:30:02.25+01:00", Day(2003, 12, 13, 17, 30, 2.25)},
        {"2003-12-13t18:30:02-05:30", Day(2003, 12, 14, 0, 0, 2)},
        {"2003-12-13", Day(2003, 12, 13)},
        {"2003-12", Day(2003, 12, 1)},
        {"", 0},
        {"yesterday", 0},
        {"Tue, 31 Feb 2003 04:00:00 GMT", 0},
        {"2003-12-13T25:00:00Z", 0},
        {"Tue, 10 Jun 2003 04:00:00 Mars", 0},
        // As servers write them.
        {"Tue, 10 Jun 2003 04:00:00 +02:00", Day(2003, 6, 10, 2)},
        {"Tue, 10 Jun 2003 04:00:00 CET", Day(2003, 6, 10, 3)},
        {"Tue, 10 Jun 2003 04:00:00 CEST", Day(2003, 6, 10, 2)},
        {"Tue, 10 Jun 2003 04:00:00 MET", Day(2003, 6, 10, 3)},
        {"Tue, 10 Jun 2003 04:00:00 UT", Day(2003, 6, 10, 4)},
        {"Tue, 10 Jun 2003 04:00:00 Z", Day(2003, 6, 10, 4)},
        {"Tue, 10 Jun 2003 04:00:00 A", Day(2003, 6, 10, 5)},  // military: A is -1
        {"Tue, 10 Jun 2003 04:00:00 N", Day(2003, 6, 10, 3)},  // N is +1
        {"Tue, 10 Jun 2003 04:00:00 GMT+2", Day(2003, 6, 10, 2)},
        {"Tue, 10 Jun 2003 04:00:00 +0000 (UTC)", Day(2003, 6, 10, 4)},
        {"Tue,, 10 Jun 2003 04:00:00 GMT", Day(2003, 6, 10, 4)},
        {"Tuesday, 10 Jun 2003 04:00:00 GMT", Day(2003, 6, 10, 4)},
        {"Tue 10-Jun-2003 04:00 GMT", Day(2003, 6, 10, 4)},
        {"Tue, 10 Jun 2003", Day(2003, 6, 10)},
        {"10 Jun 03 04:00 GMT", Day(2003, 6, 10, 4)},
        {"10 Jun 99 04:00 GMT", Day(1999, 6, 10, 4)},
        {"Sun Nov  6 08:49:37 1994", Day(1994, 11, 6, 8, 49, 37)},
        {"Mon Jan  2 15:04:05 MST 2006", Day(2006, 1, 2, 22, 4, 5)},
        {"2003-12-13T18:30:02", Day(2003, 12, 13, 18, 30, 2)},  // no zone: UTC
        {"2003-12-13 18:30", Day(2003, 12, 13, 18, 30)},
        {"2003-12-13T18:30:02+0100", Day(2003, 12, 13, 17, 30, 2)},
        {"20031213T183002Z", Day(2003, 12, 13, 18, 30, 2)},
        {"Tue, 10 Jun 2003 04:00:00 XYZ", 0},
        {"13/12/2003", 0},
    };
    for (const Case& c : cases) {
        const double got = ParseFeedDate(c.Text);
        // The tolerance of 1e-7 days is about 9 milliseconds: wide enough for rounding, yet narrow
        // enough to notice a lost quarter second in the row with 2.25 seconds.
        EXPECT_NEAR(got, c.Expected, 1e-7) << c.Text;
    }
}

// The channel and its image have titles and links of their own, which must neither become entries
// nor slip into one.
TEST(FeedParser, ReadsRss2Entries) {
    const auto entries = ParseFeed(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/"><channel>
  <title>Channel</title><link>http://example.invalid/</link>
  <image><title>Logo</title><link>http://example.invalid/logo</link></image>
  <item><title>First &amp; best</title><link>http://example.invalid/1</link>
    <description><![CDATA[<b>bold</b> text]]></description>
    <pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><category>x</category></item>
  <item><title>Second</title><dc:date>2003-06-11T00:00:00Z</dc:date></item>
  <item><description>no title</description></item>
</channel></rss>)");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Title, "First & best");
    EXPECT_EQ(entries[0].Link, "http://example.invalid/1");
    // CDATA keeps its markup as plain characters, whereas the entity in the title above is decoded
    // to "&".
    EXPECT_EQ(entries[0].Description, "<b>bold</b> text");
    EXPECT_DOUBLE_EQ(entries[0].Date, Day(2003, 6, 10, 4));
    EXPECT_EQ(entries[1].Title, "Second");
    // This item has no pubDate, so its date comes from dc:date, written in the other date format.
    EXPECT_DOUBLE_EQ(entries[1].Date, Day(2003, 6, 11));
    // An item without a title is still an entry; what it lacks stays empty, and its date is 0.
    EXPECT_EQ(entries[2].Title, "");
    EXPECT_EQ(entries[2].Date, 0);
}

// In RDF the items stand beside the channel instead of inside it, and their elements belong to a
// default namespace. The rdf:li in the channel only refers to the item, so it must not be counted
// as a second entry.
TEST(FeedParser, ReadsRdfEntries) {
    const auto entries = ParseFeed(R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
         xmlns="http://purl.org/rss/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel rdf:about="http://example.invalid/"><title>Channel</title>
    <items><rdf:Seq><rdf:li resource="http://example.invalid/a"/></rdf:Seq></items></channel>
  <item rdf:about="http://example.invalid/a"><title>A</title>
    <link>http://example.invalid/a</link><description>About A</description>
    <dc:date>2004-01-02T03:04:05+00:00</dc:date></item>
</rdf:RDF>)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Title, "A");
    EXPECT_EQ(entries[0].Link, "http://example.invalid/a");
    EXPECT_EQ(entries[0].Description, "About A");
    EXPECT_DOUBLE_EQ(entries[0].Date, Day(2004, 1, 2, 3, 4, 5));
}

// Atom offers several candidates for one field, and the first entry shows which one wins, while
// the second shows what is used when the preferred one is absent.
TEST(FeedParser, ReadsAtomEntries) {
    const auto entries = ParseFeed(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Feed</title>
  <link href="http://example.invalid/"/>
  <entry><title type="html">Atom one</title>
    <link rel="enclosure" href="http://example.invalid/file.mp3"/>
    <link href="http://example.invalid/one"/>
    <updated>2005-07-01T00:00:00Z</updated><published>2005-06-01T00:00:00Z</published>
    <summary>Short</summary><content type="html">Long</content></entry>
  <entry><title>Atom two</title><link rel="alternate" href="http://example.invalid/two"/>
    <updated>2005-07-02T00:00:00Z</updated>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml">Only <b>content</b></div></content>
  </entry>
</feed>)");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Title, "Atom one");
    // The enclosure comes first in the document but is passed over; a link without rel counts as
    // the alternate one.
    EXPECT_EQ(entries[0].Link, "http://example.invalid/one");
    // The summary goes before the content when both are there.
    EXPECT_EQ(entries[0].Description, "Short");
    EXPECT_DOUBLE_EQ(entries[0].Date, Day(2005, 6, 1));  // published before updated
    EXPECT_EQ(entries[1].Link, "http://example.invalid/two");
    // The div that XHTML content is wrapped in is dropped, while the markup inside it is written
    // out again as text.
    EXPECT_EQ(entries[1].Description, "Only <b>content</b>");
    // With no published date, the updated one is taken.
    EXPECT_DOUBLE_EQ(entries[1].Date, Day(2005, 7, 2));
}

TEST(FeedParser, ReadsAtMostTheEntryLimit) {
    std::string feed = "<rss><channel>";
    // The titles are the running numbers 0 to 599, so the title of an entry tells its place in the
    // feed.
    for (int i = 0; i < 600; ++i) feed += "<item><title>" + std::to_string(i) + "</title></item>";
    feed += "</channel></rss>";
    const auto entries = ParseFeed(feed);
    ASSERT_EQ(entries.size(), kMaxFeedEntries);
    // Counting from 0, the 500th entry is "499": the first ones are kept and the surplus at the
    // end is left out.
    EXPECT_EQ(entries.back().Title, "499");
    // The rest is not even read: a document cut after the limit still gives its entries.
    EXPECT_EQ(ParseFeed(feed.substr(0, feed.size() / 2), {}, 3).size(), 3u);
}

TEST(FeedParser, RefusesWhatIsNotAFeed) {
    // Nothing at all, well-formed markup with another root, and a feed that breaks off inside its
    // first item.
    const char* documents[] = {
        "",
        "<html><body>not a feed</body></html>",
        "<rss><channel><item><title>cut",
    };
    // The cut feed throws because its end is reached while entries are still wanted, unlike the
    // halved document of the limit test, where three had already been found.
    for (const char* document : documents) EXPECT_THROW(ParseFeed(document), TXmlError) << document;
}

// The same feed of one entry follows each document type, so the declaration alone decides between
// reading and refusing.
TEST(FeedParser, ADoctypeIsPassedOverUnlessItDeclaresSomething) {
    // Only an internal subset can define an entity; the external part is never fetched.
    struct Case {
        const char* Doctype;
        bool Read;
    };
    // What counts is a "[" outside quotes, which opens the internal subset. Its mere presence is
    // enough: the last row declares nothing between its brackets and is refused as well.
    const Case cases[] = {
        {R"(<!DOCTYPE rss PUBLIC "-//Netscape Communications//DTD RSS 0.91//EN"
              "http://my.netscape.com/publish/formats/rss-0.91.dtd">)",
         true},
        {R"(<!DOCTYPE rss SYSTEM "http://127.0.0.1:9/rss.dtd">)", true},
        {R"(<!DOCTYPE rss SYSTEM "http://127.0.0.1:9/[rss].dtd">)", true},  // a "[" in its quotes
        {"<!DOCTYPE rss>", true},
        {R"(<!DOCTYPE rss [<!ENTITY ext SYSTEM "file:///etc/passwd">]>)", false},
        {R"(<!DOCTYPE rss SYSTEM "rss.dtd" [<!ENTITY t "text">]>)", false},
        {R"(<!DOCTYPE rss [<!NOTATION n SYSTEM "n">]>)", false},
        {"<!DOCTYPE rss [ ]>", false},
    };
    for (const Case& c : cases) {
        const std::string document =
            std::string("<?xml version=\"1.0\"?>") + c.Doctype +
            "<rss version=\"0.91\"><channel><title>News</title><item><title>First</title>"
            "<link>http://example.com/1</link></item></channel></rss>";
        if (!c.Read) {
            // Refusal means an exception and not an empty list, so a caller can tell it from a
            // feed without entries.
            EXPECT_THROW(ParseFeed(document), TXmlError) << c.Doctype;
            continue;
        }
        const auto entries = ParseFeed(document);
        ASSERT_EQ(entries.size(), 1u) << c.Doctype;
        EXPECT_EQ(entries[0].Title, "First");
        EXPECT_EQ(entries[0].Link, "http://example.com/1");
    }
}

TEST(FeedParser, RefusesEntityExpansionAtOnce) {
    // Ten levels of ten references: 10^10 copies if expanded.
    std::string dtd = "<!ENTITY e0 \"lol\">";
    // Entity e1 names e0 ten times, e2 names e1 ten times, and so on up to e10. The text stays
    // small, but the title's single reference would grow to 10^10 times three letters, some 30 GB.
    for (int i = 1; i <= 10; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    const std::string document =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [" + dtd +
        "]><rss><channel><item><title>&e10;</title></item></channel></rss>";
    try {
        ParseFeed(document);
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not take it for a refusal.
        FAIL() << "accepted";
    } catch (const TXmlError& e) {
        // The message has to name the document type, which shows that the reader stopped there and
        // not at some later trouble with the title.
        EXPECT_NE(std::string(e.what()).find("document type"), std::string::npos) << e.what();
    }
}

// Going beyond a bound is no error here: the parser stops and hands back what it has, where a
// document type with a subset makes it throw.
TEST(FeedParser, StopsAtTagsNestingAndDeclarationsBeyondItsBounds) {
    // Each would cost the reader time that grows with its square; the entries before it stay.
    const std::string first = "<rss><channel><item><title>first</title></item>";
    std::string attributes = "<item";
    for (int i = 0; i < 300; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    std::string nesting = "<item>", declarations = "<item>";
    // Both strings open 300 elements and close none; the second also declares a new namespace
    // prefix at each level, p0 to p299, so that the declarations in force pile up.
    for (int i = 0; i < 300; ++i) {
        nesting += "<a>";
        declarations += "<a xmlns:p" + std::to_string(i) + "=\"urn:x\">";
    }
    for (const std::string& hostile : {attributes + ">", nesting, declarations}) {
        // For the two nested texts the end tag that follows does not match the innermost open
        // element, so the parser must have stopped before it to return normally.
        const auto entries = ParseFeed(first + hostile + "</item></channel></rss>");
        // The item that goes too far is left out, which leaves just the finished one before it.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Title, "first");
    }
}

}  // namespace
}  // namespace lumivale
