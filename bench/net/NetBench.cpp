// The feed parser on 4 MB feeds (RSS 2.0 and Atom, entries of 8 KB up to the 500-entry limit),
// and how long a network worker takes to stop while a local server says nothing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "net/FeedParser.h"
#include "net/HttpGet.h"
#include "net/TestHttpServer.h"

namespace lumivale {
namespace {

constexpr std::size_t kFeedBytes = std::size_t{4} << 20;

std::string Feed(bool atom) {
    const std::string description(kFeedBytes / kMaxFeedEntries - 400, 'd');
    std::string feed = atom ? "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                            : "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>";
    for (std::size_t i = 0; feed.size() < kFeedBytes - 4096; ++i) {
        const std::string n = std::to_string(i);
        feed += atom ? "<entry><title>Entry " + n + " &amp; more</title><link href=\"http://" +
                           "example.invalid/" + n + "\"/><updated>2024-01-02T03:04:05Z</updated>" +
                           "<summary>" + description + "</summary></entry>"
                     : "<item><title>Entry " + n + " &amp; more</title><link>http://" +
                           "example.invalid/" + n + "</link><pubDate>Tue, 02 Jan 2024 " +
                           "03:04:05 GMT</pubDate><description><![CDATA[" + description +
                           "]]></description></item>";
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
