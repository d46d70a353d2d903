// The network workers against a local server: the RSS reader merging two feeds, the media
// update's downloads and hand-overs, and hand-overs that give up when the saver is finishing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QObject>
#include <atomic>
#include <fstream>
#include <latch>

#include "handover/GuiHandOver.h"
#include "net/MediaUpdateThread.h"
#include "net/NetTestSupport.h"
#include "net/RssReaderThread.h"
#include "net/TestHttpServer.h"
#include "package/TestPackages.h"
#include "render/TestPictures.h"

namespace lumivale {
namespace {

using namespace std::chrono_literals;
using test::TestHttpServer;

// Titles and dates are pasted in unescaped, so they must be free of markup characters.
std::string Rss(const std::vector<std::pair<std::string, std::string>>& titledDates) {
    std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>c</title>";
    for (const auto& [title, date] : titledDates)
        feed += "<item><title>" + title + "</title><pubDate>" + date + "</pubDate></item>";
    return feed + "</channel></rss>";
}

// Waits (bounded, without serving events) until the thread sleeps: state S in its /proc stat.
bool WaitUntilAsleep(pid_t thread) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        // If the file cannot be read the line stays empty, no parenthesis is found, and the loop
        // tries again until its time is up.
        std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The search runs from the end because a thread's name may itself contain a parenthesis.
        // In "12 (net_tests) S 1" the state is two characters after the last one.
        const auto name = line.rfind(')');  // the state follows the name in parentheses
        if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S')
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Workers are locals of the tests, so they are destroyed before `gui_` and `server_`, which they
// use. `gui_` belongs to the test's thread, so work handed over to it runs only while that thread
// serves events.
class NetworkWorkers : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureCoreApplication();
        // The times of the two feeds interleave: 10:00 and 08:00 here, 09:00 and 11:00 in the
        // other, whose third entry has no date. Neither feed is in date order as a whole once they
        // are joined.
        server_.Route("/one.xml", test::Body(Rss({{"one-a", "Mon, 01 Jan 2024 10:00:00 GMT"},
                                                  {"one-b", "Mon, 01 Jan 2024 08:00:00 GMT"}})));
        server_.Route("/two.atom", test::Body(R"(<feed xmlns="http://www.w3.org/2005/Atom">
            <entry><title>two-a</title><updated>2024-01-01T09:00:00Z</updated></entry>
            <entry><title>two-b</title><updated>2024-01-01T11:00:00Z</updated></entry>
            <entry><title>two-c</title></entry></feed>)"));
    }
    std::vector<std::string> ReadFeeds(bool byPosition, const std::string& addresses) {
        // The list is shared with the reader and read here only after the reader has finished and
        // its hand-overs have been served.
        auto items = std::make_shared<TRssItemList>(byPosition);
        std::vector<std::size_t> merges;
        TRssReaderThread reader(gui_, addresses, items, RssHttpOptions(),
                                [&](std::size_t feed, std::size_t) { merges.push_back(feed); });
        EXPECT_TRUE(test::ServeEventsUntil([&] { return reader.Finished(); }));
        // The condition is never true, so this simply serves events for 50 ms, which lets
        // hand-overs still in the queue run. The false it returns is expected.
        test::ServeEventsUntil([] { return false; }, 50ms);
        // Feeds are numbered by their line in the address list. The empty line is number 1 and
        // merges nothing, but the second real feed is still number 2.
        EXPECT_EQ(merges, (std::vector<std::size_t>{0, 2}));
        std::vector<std::string> titles;
        for (const auto& item : items->Items()) titles.push_back(item.EntryTitle);
        return titles;
    }
    QObject gui_;
    TestHttpServer server_;
};

TEST_F(NetworkWorkers, TwoFeedsMergedByDateAndByPosition) {
    const std::string addresses =
        server_.Url("/one.xml") + "\r\n\r\n" + server_.Url("/two.atom");  // the empty line fails
    // Newest first: 11:00, 10:00, 09:00, 08:00, and the entry without a date last.
    EXPECT_EQ(ReadFeeds(false, addresses),
              (std::vector<std::string>{"two-b", "one-a", "two-a", "one-b", "two-c"}));
    // By position the feeds take turns: the first entry of each, then the second of each, then the
    // third, which only the second feed has. Dates play no part.
    EXPECT_EQ(ReadFeeds(true, addresses),
              (std::vector<std::string>{"one-a", "two-a", "one-b", "two-b", "two-c"}));
    // The log covers both calls of ReadFeeds above.
    for (const auto& request : server_.Requests())
        EXPECT_NE(request.find("User-Agent: Lumivale 5.0; RSS reader"), std::string::npos);
}

TEST_F(NetworkWorkers, AFeedIsReadWithItsHttpCharsetAndItsAddress) {
    // windows-1252 bytes the document does not declare, and a relative link, behind a redirect:
    // the HTTP charset decodes them and the address that answered resolves the link.
    server_.Route("/old/feed", test::Redirect("/news/feed.xml"));
    // The literal is split after \x93 because the "C" that follows would be read as a further hex
    // digit. The curly quotes expected below show that the label ISO-8859-1 is read as
    // windows-1252 here too.
    server_.Route("/news/feed.xml", test::Body("<rss><channel><item><title>\x93"
                                               "Caf\xE9\x94</title><link>story/1"
                                               "</link></item></channel></rss>",
                                               "text/xml; charset=ISO-8859-1"));
    auto items = std::make_shared<TRssItemList>(false);
    TRssReaderThread reader(gui_, server_.Url("/old/feed"), items);
    ASSERT_TRUE(test::ServeEventsUntil([&] { return reader.Finished(); }));
    // Finished() may be true before the last hand-over has run, so the items are waited for
    // separately.
    test::ServeEventsUntil([&] { return !items->Items().empty(); });
    ASSERT_EQ(items->Items().size(), 1u);
    EXPECT_EQ(items->Items()[0].EntryTitle, "\u201CCaf\u00E9\u201D");
    // Resolved against the address first asked for, the link would be /old/story/1.
    EXPECT_EQ(items->Items()[0].EntryLink, server_.Url("/news/story/1"));
}

TEST_F(NetworkWorkers, AReaderStopsWhileAServerSaysNothing) {
    server_.Route("/silent", test::Silence());
    auto items = std::make_shared<TRssItemList>(false);
    TRssReaderThread reader(gui_, server_.Url("/silent") + "\n" + server_.Url("/one.xml"), items);
    // The stop must come while the reader waits for the silent server, so the request has to
    // arrive first.
    ASSERT_TRUE(test::ServeEventsUntil([&] { return !server_.Requests().empty(); }));
    // Join alone would block until the silent request ran into a time limit, and this thread
    // serves no events meanwhile.
    reader.RequestStop();
    reader.Join();
    // A stopped reader does not count as finished, so a wait on Finished() would not end after a
    // stop.
    EXPECT_FALSE(reader.Finished());
    // Events are served once more so that a late hand-over, if one were queued, would show up in
    // the list.
    test::ServeEventsUntil([] { return false; }, 50ms);
    EXPECT_TRUE(items->Items().empty());
    EXPECT_EQ(server_.Requests().size(), 1u);  // the next feed was not asked for
}

TEST_F(NetworkWorkers, AHandOverGivesUpWhenTheGuiThreadIsJoiningIt) {
    // The GUI thread serves no events while it joins: without the stop the worker would wait
    // for ever.
    const TGuiHandOver handOver(gui_);
    std::atomic<bool> ran = false;
    // It starts as true so that the false expected below can come only from Run. It is a plain
    // bool, which is safe because it is read after the join.
    bool handed = true;
    std::latch started(1);
    // The system's thread id is needed to find the worker under /proc; std::thread::id would not
    // do.
    std::atomic<pid_t> workerId = 0;
    std::jthread worker([&](std::stop_token stop) {
        workerId = gettid();
        started.count_down();
        handed = handOver.Run([&] { ran = true; }, stop);
    });
    // The worker stores its id before it counts down, so the id is set once this wait returns.
    started.wait();
    // Once it has posted its task the worker waits for it, asleep; only then comes the stop.
    ASSERT_TRUE(WaitUntilAsleep(workerId)) << "the worker never waited for its task";
    worker.request_stop();
    worker.join();
    EXPECT_FALSE(handed);
    // If the abandoned task were still able to run, serving events now would run it.
    test::ServeEventsUntil([] { return false; }, 50ms);
    EXPECT_FALSE(ran) << "a task whose worker gave up must not run";

    // The same hand-over again, this time with events served: the task runs and Run returns true.
    // `handed` is false from the first part, so the true must be new.
    std::jthread served(
        [&](std::stop_token stop) { handed = handOver.Run([&] { ran = true; }, stop); });
    EXPECT_TRUE(test::ServeEventsUntil([&] { return ran.load(); }));
    served.join();
    EXPECT_TRUE(handed);
}

// The url is pasted unescaped, so it must not contain an ampersand. The font colour is the value
// that OnDownloaded checks, which shows that attributes travel with the command.
std::string ItemXml(const std::string& command, const std::string& url) {
    return "<item><command>" + command + "</command><url>" + url +
           "</url><caption fontcolor=\"#00FF00\">Added</caption>"
           "<imagesize>fit</imagesize></item>";
}

TEST_F(NetworkWorkers, MediaUpdateDownloadsAddsAndRetires) {
    test::ScratchDir dir;
    const auto folder = dir / "downloads";
    std::filesystem::create_directories(folder);
    // This file takes the name "a.png" before the update runs, so the download must find another
    // name and leave it alone.
    std::ofstream(folder / "a.png") << "an older file of the same name";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto png = test::SaveImage(picture, "PNG");
    const auto jpeg = test::SaveImage(picture, "JPEG");
    server_.Route("/a.png", test::Body(std::string(png.begin(), png.end()), "image/png"));
    server_.Route("/b.jpg", test::Body(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    server_.Route("/broken.png", test::Body("not a picture", "image/png"));
    server_.Route("/q.png?x=1", test::Body(std::string(png.begin(), png.end()), "image/png"));
    server_.Route("/empty.png", test::Body(""));
    // Nine commands: one delete, one add of a known address, and seven adds of new ones. Of those
    // seven, two are reported as downloaded, two are only kept on disk and three leave nothing.
    // "ADD" shows that the command is matched in any letter case.
    server_.Route(
        "/commands.xml",
        test::Body(
            "<items>" + ItemXml("add", server_.Url("/a.png")) +
            ItemXml("ADD", server_.Url("/b.jpg")) + ItemXml("delete", server_.Url("/OLD.png")) +
            ItemXml("add", server_.Url("/known.png")) + ItemXml("add", server_.Url("/broken.png")) +
            ItemXml("add", server_.Url("/q.png?x=1")) + ItemXml("add", server_.Url("/empty.png")) +
            ItemXml("add", server_.Url("/missing.png")) + ItemXml("add", "file:///etc/hostname") +
            "</items>"));

    TMediaUpdateSetup setup;
    setup.UpdateUrl = server_.Url("/commands.xml");
    // An add of a known address is skipped before approval, so known.png needs no route and
    // appears in none of the lists below.
    setup.Known = {{server_.Url("/old.png"), true}, {server_.Url("/known.png"), true}};
    setup.DownloadFolder = folder;
    setup.CommandHttp = CommandFileHttpOptions();
    setup.MediaHttp = MediaFileHttpOptions();
    std::vector<std::string> deleted, approved, downloaded, statuses;
    std::vector<TDownloadedFile> files;
    TMediaUpdateHooks hooks;
    hooks.OnDelete = [&](const TUpdateCommand& c) { deleted.push_back(c.Url); };
    // Approval is asked before the download starts, so names whose download later fails are
    // recorded too.
    hooks.OnApprove = [&](const TUpdateCommand& c) {
        approved.push_back(c.FileName);
        return true;
    };
    hooks.OnDownloaded = [&](const TUpdateCommand& c, const TDownloadedFile& f) {
        downloaded.push_back(c.FileName);
        EXPECT_EQ(c.FontColorText, "#00FF00");
        files.push_back(f);
    };
    hooks.OnStatus = [&](bool failed, const std::string& s) {
        EXPECT_FALSE(failed);
        statuses.push_back(s);
    };
    // `setup` is moved from here, so the checks below use `folder` and not setup.DownloadFolder.
    TMediaUpdateThread update(gui_, std::move(setup), hooks);
    ASSERT_TRUE(test::ServeEventsUntil([&] { return update.Done(); }));
    // The status and the files are handed over through this thread's events, so any still waiting
    // are served before the lists are checked.
    test::ServeEventsUntil([] { return false; }, 50ms);

    EXPECT_FALSE(update.Failed());
    EXPECT_EQ(update.Status(), "XML file contains 9 items");
    // The status hook is called once for the whole update, not once per item.
    EXPECT_EQ(statuses, std::vector<std::string>{"XML file contains 9 items"});
    // The hook gets the address as the command spells it, in capitals, and not as the known list
    // does.
    EXPECT_EQ(deleted, std::vector<std::string>{server_.Url("/OLD.png")});
    // Approval follows document order. The file: address passes this step and fails only at the
    // download, since HTTP gets refuse other schemes.
    EXPECT_EQ(approved, (std::vector<std::string>{"a.png", "b.jpg", "broken.png", "q.png?x=1",
                                                  "empty.png", "missing.png", "hostname"}));
    EXPECT_EQ(downloaded, (std::vector<std::string>{"a.png", "b.jpg"}));
    // ASSERT, because both entries are indexed below.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].FileName, "0a.png");  // "a.png" was taken
    EXPECT_EQ(files[0].FullFileName, folder / "0a.png");
    // The saved bytes are those the server sent; the picture is not encoded again.
    EXPECT_EQ(test::ReadFile(folder / "0a.png"), png);
    EXPECT_EQ(files[1].FileName, "b.jpg");
    // Unreadable pictures stay on disk, unlisted; nothing is kept of an empty or failed one.
    EXPECT_TRUE(std::filesystem::exists(folder / "broken.png"));
    // The "?" is replaced in the name on disk, while the approval hook saw the name with it. The
    // file is a good PNG, yet it is not reported as downloaded.
    EXPECT_TRUE(std::filesystem::exists(folder / "q.png_x=1"));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.png"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++count;
    // The five are the older a.png, 0a.png, b.jpg, broken.png and q.png_x=1.
    EXPECT_EQ(count, 5u) << "no partial download is left behind";
}

TEST_F(NetworkWorkers, MediaUpdateStatusOnFailure) {
    // The document is cut off before its end tags, so it downloads well but cannot be parsed. The
    // other case, /none.xml, has no route and fails already at the download.
    server_.Route("/bad.xml", test::Body("<items><item>"));
    for (const auto& [path, prefix] : std::vector<std::pair<std::string, std::string>>{
             {"/bad.xml", "Invalid XML file structure\r\n"},
             {"/none.xml", "Unable to download XML file\r\n"}}) {
        TMediaUpdateSetup setup;
        setup.UpdateUrl = server_.Url(path);
        setup.CommandHttp = CommandFileHttpOptions();
        // No hooks are set, and the setup has no folder: an update that fails at the command file
        // gets as far as neither.
        TMediaUpdateThread update(gui_, std::move(setup), {});
        ASSERT_TRUE(test::ServeEventsUntil([&] { return update.Done(); }));
        EXPECT_TRUE(update.Failed());
        // Searching backwards from position 0 can match only at the start, so 0 means that the
        // status begins with the prefix. The details after the line break are left open.
        EXPECT_EQ(update.Status().rfind(prefix, 0), 0u) << update.Status();
    }
}

}  // namespace
}  // namespace lumivale
