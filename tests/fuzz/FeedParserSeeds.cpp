// Writes the feed fuzzer's seed corpus: small RSS, RDF, Atom, Atom 0.3 and CDF feeds with the
// faults the parser repairs. The first byte of each file picks the HTTP charset (0: none).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Turns feed texts held as string literals into files in the directory named on the command line.
// Each Save call stands alone and shares only that directory, so a new seed needs one more call
// with an unused name; a repeated name overwrites the earlier file.
void Save(const std::filesystem::path& dir, const std::string& name, char charset,
          const std::string& feed) {
    // Binary mode keeps every byte as given. The charset is a char, so 0 goes out as one NUL byte,
    // not as the digit.
    std::ofstream(dir / name, std::ios::binary) << charset << feed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: feed_parser_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Must come before the first Save, since ofstream creates no directories. An existing
    // directory is fine.
    std::filesystem::create_directories(dir);
    // The faults here are bare ampersands, HTML entities that XML doesn't define and a doubled
    // comma in the date.
    Save(dir, "rss", 0,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>c</title><item>"
         "<title>a &amp; b&nbsp;&eacute; Q&A &#146;</title><link>/x?a=1&b=2</link>"
         "<guid isPermaLink=\"true\">g</guid><description><![CDATA[<b>x</b>]]></description>"
         "<pubDate>Tue,, 10 Jun 2003 04:00:00 +02:00</pubDate><dc:date>2003-01-01</dc:date>"
         "</item></channel></rss>");
    // The dc prefix is used without being declared.
    Save(dir, "rdf", 1,
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\"><item rdf:about=\"a\"><title>A</title>"
         "<link>a</link><dc:date>2004-01-02T03:04:05</dc:date></item></rdf:RDF>");
    Save(dir, "atom", 0,
         "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://b.invalid/\"><entry>"
         "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">A <i>b</i></div>"
         "</title><link rel=\"alternate\" href=\"e\"/><updated>2005-07-01T00:00:00Z</updated>"
         "<content type=\"html\">&lt;p&gt;x&lt;/p&gt;</content></entry></feed>");
    Save(dir, "atom03", 0,
         "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><entry><title "
         "mode=\"escaped\">t</title><issued>Sun Nov  6 08:49:37 1994</issued><content "
         "mode=\"base64\">PGk+QjY0PC9pPg==</content></entry></feed>");
    Save(dir, "cdf", 2,
         "<CHANNEL HREF=\"http://e.invalid/\"><ITEM HREF=\"1.htm\" LASTMOD=\"1998-11-05T22:12\">"
         "<TITLE>One \x93q\x94</TITLE><ABSTRACT>First</ABSTRACT></ITEM></CHANNEL>");
    // Spaces part the byte order mark from the declaration, whose encoding contradicts the mark;
    // the text ends inside an open title.
    Save(dir, "broken", 0,
         "\xEF\xBB\xBF  <?xml version=\"1.0\" encoding=\"windows-1252\"?><rss><channel><item>"
         "<title>1 < 2 \xFF</title></item><item><title>cut");
    // The length is explicit because a plain literal would end at its first NUL: 11 characters of
    // 2 bytes make 22.
    Save(dir, "utf16", 4, std::string("<\0r\0s\0s\0>\0<\0/\0r\0s\0s\0>\0", 22));
    return 0;
}
