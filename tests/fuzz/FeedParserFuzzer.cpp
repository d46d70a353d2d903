// Feeds arbitrary bytes to the feed parser, under each kind of HTTP charset (the first byte picks
// one), and to its repair pass and date reader on their own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/FeedCharset.h"
#include "net/FeedDates.h"
#include "net/FeedParser.h"
#include "net/FeedRepair.h"

namespace {

using namespace lumivale;

constexpr std::array<std::string_view, 6> kCharsets = {"",          "utf-8",    "iso-8859-1",
                                                       "shift_jis", "utf-16le", "koi8-r"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view charset = kCharsets[data[0] % kCharsets.size()];
    const std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const auto entries =
            ParseFeed(document, {"http://feed.invalid/dir/feed.xml", std::string(charset)});
        if (entries.size() > kMaxFeedEntries) __builtin_trap();
    } catch (const TXmlError&) {
    }
    const TFeedUtf8 utf8(document, charset);
    const TFeedRepair repaired(utf8.Text(), 256);
    if (repaired.Text().size() > 256) __builtin_trap();
    (void)ParseFeedDate(document.substr(0, 64));
    return 0;
}
