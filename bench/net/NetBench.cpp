// The feed parser on 4 MB feeds (RSS 2.0 and Atom, entries of 8 KB up to the 500-entry limit),
// clean and as servers break them (HTML references, stray ampersands, windows-1252 bytes under
// a UTF-8 label); its repair pass alone; and how long a network worker takes to stop while a
// local server says nothing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "net/FeedCharset.h"
#include "net/FeedParser.h"
#include "net/FeedRepair.h"
#include "net/HttpGet.h"
#include "net/TestHttpServer.h"

namespace lumivale {
namespace {

constexpr std::size_t kFeedBytes = std::size_t{4} << 20;

// A sentence of description with what real feeds break: one HTML reference, one stray "&" and
// one windows-1252 byte in every 80 bytes.
std::string BrokenText(std::size_t size) {
    const std::string piece = "Caf\xE9 &eacute;clair &nbsp;&mdash; Q&A for R&D, 10% off &hellip; ";
    std::string text;
    while (text.size() + piece.size() < size) text += piece;
    return text + std::string(size - text.size(), 'd');
}

std::string Feed(bool atom, bool broken = false) {
    const std::size_t size = kFeedBytes / kMaxFeedEntries - 400;
    const std::string description = broken ? BrokenText(size) : std::string(size, 'd');
    std::string feed = atom ? "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                            : "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>";
    for (std::size_t i = 0; feed.size() < kFeedBytes - 4096; ++i) {
        const std::string n = std::to_string(i);
        feed += atom ? "<entry><title>Entry " + n + " &amp; more</title><link href=\"http://" +
                           "example.invalid/" + n + "\"/><updated>2024-01-02T03:04:05Z</updated>" +
                           "<summary>" + description + "</summary></entry>"
                     : "<item><title>Entry " + n + " &amp; more</title><link>http://" +
                           "example.invalid/" + n + "</link><pubDate>Tue, 02 Jan 2024 " +
                           "03:04:05 GMT</pubDate><description>" +
                           (broken ? description : "<![CDATA[" + description + "]]>") +
                           "</description></item>";
    }
    return feed + (atom ? "</feed>" : "</channel></rss>");
}

void ParseFeed4MB(benchmark::State& state) {
    const std::string feed = Feed(state.range(0) != 0);
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = ParseFeed(feed).size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["MB"] = static_cast<double>(feed.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(ParseFeed4MB)->ArgName("atom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A feed with a fault every few words.
void ParseBrokenFeed4MB(benchmark::State& state) {
    const std::string feed = Feed(state.range(0) != 0, true);
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = ParseFeed(feed).size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(ParseBrokenFeed4MB)->ArgName("atom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The decoding and repair pass alone, on the clean and the broken RSS feed.
void RepairFeed4MB(benchmark::State& state) {
    const std::string feed = Feed(false, state.range(0) != 0);
    for (auto _ : state) {
        const TFeedUtf8 utf8(feed, "");
        const TFeedRepair repaired(utf8.Text(), kMaxFeedTextBytes);
        benchmark::DoNotOptimize(repaired.Text().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(RepairFeed4MB)->ArgName("broken")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From the stop request to the end of the worker, while its server never answers.
void StopWhileTheServerIsSilent(benchmark::State& state) {
    test::TestHttpServer server;
    server.Route("/silent", test::Silence());
    for (auto _ : state) {
        const std::size_t seen = server.Requests().size();
        std::jthread worker([&](std::stop_token stop) {
            std::string body;
            HttpGetText(server.Url("/silent"), {}, stop, body);
        });
        while (server.Requests().size() == seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto start = std::chrono::steady_clock::now();
        worker.request_stop();
        worker.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(StopWhileTheServerIsSilent)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivale

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
