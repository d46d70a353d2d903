#pragma once
// The RSS reader: downloads each feed of the package's address list once, one feed a line, and
// merges its entries into the news list on the GUI thread, feed by feed.
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "handover/GuiHandOver.h"
#include "net/FeedParser.h"
#include "net/HttpGet.h"
#include "net/RssItems.h"

namespace lumivale {

inline constexpr std::string_view kRssUserAgent = "Lumivale 5.0; RSS reader";

// The client settings of the reader: 10 s read time-out, 5 redirects, its user agent, 4 MB.
THttpOptions RssHttpOptions();

// One address a line ("\r\n", "\n" or "\r"); an empty line is kept (it fails and is skipped),
// a final line break starts no further line.
std::vector<std::string> SplitAddressLines(std::string_view text);

// Turns the entries of feed `feedIndex` into a batch for the list.
std::vector<TRssItem> BatchFromFeed(const std::vector<TFeedEntry>& entries, std::int32_t feedIndex);

class TRssReaderThread final {
  public:
    // Starts at once. `items` is the list the band reads; it is touched on the GUI thread only
    // (through `gui`). `merged` (may be empty) is told, on the GUI thread, after each merge.
    TRssReaderThread(QObject& gui, std::string addresses, std::shared_ptr<TRssItemList> items,
                     THttpOptions http = RssHttpOptions(),
                     std::function<void(std::size_t feed, std::size_t count)> merged = {});
    ~TRssReaderThread();
    TRssReaderThread(const TRssReaderThread&) = delete;
    TRssReaderThread& operator=(const TRssReaderThread&) = delete;

    void RequestStop() { thread_.request_stop(); }
    void Join();
    // The run ended normally (every feed tried).
    bool Finished() const { return finished_; }

  private:
    void Execute(std::stop_token stop);

    TGuiHandOver gui_;
    std::vector<std::string> addresses_;
    std::shared_ptr<TRssItemList> items_;
    THttpOptions http_;
    std::function<void(std::size_t, std::size_t)> merged_;
    std::atomic<bool> finished_{false};
    std::jthread thread_;  // last: started when everything above exists
};

}  // namespace lumivale
