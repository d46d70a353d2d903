/*
 * Fetches the listed feeds one after another on a worker thread, turns each body into a batch of
 * entries and has the batch merged on the GUI thread before going on. A feed that fails to
 * download or parse is logged and passed over, so the later ones still get their turn. The stop
 * token is checked around each download and goes along with the download and the hand-over.
 */
#include "net/RssReaderThread.h"

#include <iostream>

#include "net/FeedCharset.h"
#include "net/FeedParser.h"
#include "net/WorkerPriority.h"

namespace lumivale {

THttpOptions RssHttpOptions() {
    THttpOptions o;
    o.UserAgent = std::string(kRssUserAgent);
    o.ReadTimeoutMs = 10000;
    o.DeadlineMs = 60000;
    o.MaxRedirects = 5;
    o.MaxBytes = std::int64_t{4} << 20;
    return o;
}

std::vector<std::string> SplitAddressLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    // The index runs one past the end so that a last line without a break is still emitted.
    // "a\r\nb" gives "a" and "b", and "a\n\nb" gives "a", "" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        if (i == text.size() && start == i) break;  // a final line break ends the last line
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the "\n" of a "\r\n" pair, which would otherwise count as a further, empty
        // line.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

std::vector<TRssItem> BatchFromFeed(const std::vector<TFeedEntry>& entries,
                                    std::int32_t feedIndex) {
    std::vector<TRssItem> batch;
    batch.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TRssItem item;
        item.EntryTitle = entries[i].Title;
        item.EntryDescription = entries[i].Description;
        item.EntryLink = entries[i].Link;
        item.EntryDate = entries[i].Date;
        item.FeedIndex = feedIndex;
        // The place within this feed, counted from 0. When the list sorts by position, the first
        // entries of all feeds come before the second ones.
        item.EntryIndex = static_cast<std::int32_t>(i);
        batch.push_back(std::move(item));
    }
    return batch;
}

TRssReaderThread::TRssReaderThread(QObject& gui, std::string addresses,
                                   std::shared_ptr<TRssItemList> items, THttpOptions http,
                                   std::function<void(std::size_t, std::size_t)> merged)
    : gui_(gui),
      addresses_(SplitAddressLines(addresses)),
      items_(std::move(items)),
      http_(std::move(http)),
      merged_(std::move(merged)),
      thread_([this](std::stop_token stop) { Execute(std::move(stop)); }) {}

TRssReaderThread::~TRssReaderThread() {
    // The stop request comes first, so that the join does not wait for the remaining feeds.
    RequestStop();
    Join();
}

void TRssReaderThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TRssReaderThread::Execute(std::stop_token stop) {
    LowerThreadPriority();
    for (std::size_t f = 0; f < addresses_.size(); ++f) {
        if (stop.stop_requested()) return;
        try {
            std::string body;
            const THttpResult got = HttpGetText(addresses_[f], http_, stop, body);
            if (stop.stop_requested()) return;
            if (!got.Ok) {
                std::cerr << "RSS feed " << f + 1 << " not read: " << got.Error << std::endl;
                continue;
            }
            // Shared ownership keeps the entries alive for as long as the task exists, and copying
            // the task does not copy them.
            auto batch = std::make_shared<std::vector<TRssItem>>(
                BatchFromFeed(ParseFeed(body, {got.Url, CharsetFromContentType(got.ContentType)}),
                              static_cast<std::int32_t>(f)));
            // The feed text can be megabytes long and is no longer needed, so its memory is given
            // up before the hand-over.
            body.clear();
            body.shrink_to_fit();
            // The list and the hook belong to the GUI thread: the task holds its own copies.
            gui_.Run(
                [items = items_, batch, merged = merged_, f] {
                    items->Merge(*batch);
                    if (merged) merged(f, items->Items().size());
                },
                stop);
        } catch (const std::exception& e) {
            std::cerr << "RSS feed " << f + 1 << " skipped: " << e.what() << std::endl;
        }
    }
    addresses_.clear();
    // Set only after the loop has run out without a stop request. Feeds that failed do not prevent
    // it.
    finished_ = !stop.stop_requested();
}

}  // namespace lumivale
