// The network features in the real saver against a local server: a media update that adds two
// pictures and retires one, the added pictures shown again by a run without network, and hostile
// servers during which the slides keep changing, memory stays bounded and Escape ends the saver.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/SaverProcess.h"
#include "host/Screenshots.h"
#include "net/TestHttpServer.h"
#include "net/UpdateList.h"
#include "net/UpdateSlots.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Network Test";

std::vector<std::uint8_t> Picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return SaveImage(image, "PNG");
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

PackageDescription TwoItems(const std::string& updateUrl, const std::string& rssUrl) {
    PackageDescription d = EmptyDescription(kTitle);
    d.Settings.Seconds = 1;
    d.Settings.ExitESC = 1;
    d.Settings.AutoUpdateAvailable = updateUrl.empty() ? 0 : 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    d.Strings.S[18] = updateUrl;
    d.Strings.S[19] = rssUrl;
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0)}) {
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        d.Items.push_back({item, RawPayload(Picture(colour))});
    }
    return d;
}

// The peak resident memory of a running process, in MiB.
long PeakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

class SaverNetwork : public ::testing::Test {
  protected:
    std::map<std::string, std::string> Env(const std::string& platform = "offscreen") const {
        std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", platform},
                                                  {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                                  {"XDG_DATA_HOME", (dir_ / "data").string()},
                                                  {"XDG_RUNTIME_DIR", dir_.Path().string()},
                                                  {"DISPLAY", ""}};
        // Every address of these tests is 127.0.0.1, reached without a proxy.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env[v] = "";
        return env;
    }
    TSettingsStore Store() const {
        return TSettingsStore(TSettingsStore::RootUnder(dir_ / "config"));
    }
    static bool Shown(const std::vector<std::string>& slides, const std::string& item) {
        for (const auto& s : slides)
            if (s.rfind(item + " ", 0) == 0) return true;
        return false;
    }
    ScratchDir dir_;
};

TEST_F(SaverNetwork, MediaUpdateAddsTwoPicturesAndRetiresOneForTheNextRunToo) {
    const auto oldFile = dir_.Write("old.png", Picture(qRgb(0, 0, 255)));
    std::optional<TestHttpServer> server(std::in_place);
    {
        // An earlier run added "old.png".
        TRegistryKey key(UpdatesKeyPath(kTitle));
        TUpdateCommand old;
        old.Url = server->Url("/old.png");
        WriteUpdateSlot(key, 0, EntryFromCommand(old, "old.png", oldFile.string()));
        ASSERT_TRUE(Store().SaveKey(key));
    }
    const auto item = [&](const std::string& verb, const std::string& path) {
        return "<item><command>" + verb + "</command><url>" + server->Url(path) +
               "</url><caption>" + path + "</caption><imagesize>fit</imagesize></item>";
    };
    server->Route("/a.png", Body(Text(Picture(qRgb(255, 255, 0))), "image/png"));
    server->Route("/b.png", Body(Text(Picture(qRgb(0, 255, 255))), "image/png"));
    server->Route("/commands.xml", Body("<items>" + item("add", "/a.png") + item("add", "/b.png") +
                                        item("delete", "/old.png") + "</items>"));
    const auto exe = MakeSaver(dir_, "saver", TwoItems(server->Url("/commands.xml"), ""));
    {
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate XML file contains 3 items"))
            << saver.Stderr();
        ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate added a.png"));
        ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate added b.png"));
        ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate retired " + server->Url("/old.png")));
        // Items 0 and 1 come with the package, 2 from the earlier run, 3 and 4 are new; the
        // retired item stays in this run's slideshow.
        const auto slides = WaitForSlides(saver, 7);
        EXPECT_TRUE(Shown(slides, "2") && Shown(slides, "3") && Shown(slides, "4"))
            << ::testing::PrintToString(slides);
    }
    const auto key = Store().OpenKey(UpdatesKeyPath(kTitle));
    ASSERT_TRUE(key);
    const auto entries = ReadUpdateList(*key);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].Active);
    EXPECT_EQ(entries[1].Url, server->Url("/a.png"));
    EXPECT_EQ(entries[1].Caption, "/a.png");
    EXPECT_EQ(entries[2].FileName, "b.png");
    const auto folder = dir_ / "data" / "Lumivale" / kTitle;
    EXPECT_EQ(entries[1].FullFileName, (folder / "a.png").string());
    EXPECT_EQ(ReadFile(folder / "b.png"), Picture(qRgb(0, 255, 255)));

    // No network now: the added pictures are items 2 and 3, the retired one is gone.
    server.reset();
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    const auto slides = WaitForSlides(saver, 6);
    ASSERT_GE(slides.size(), 6u) << saver.Stderr();
    EXPECT_EQ(std::vector<std::string>(slides.begin(), slides.begin() + 6),
              (std::vector<std::string>{"0 0", "1 0", "2 0", "3 0", "0 0", "1 0"}));
}

TEST_F(SaverNetwork, AShowOfOneItemStartsMovingWhenASecondArrives) {
    TestHttpServer server;
    server.Route("/late.png", Body(Text(Picture(qRgb(255, 0, 255))), "image/png"));
    server.Route("/commands.xml", Body("<items><item><command>add</command><url>" +
                                       server.Url("/late.png") + "</url></item></items>"));
    PackageDescription d = TwoItems(server.Url("/commands.xml"), "");
    d.Items.pop_back();
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate added late.png")) << saver.Stderr();
    const auto slides = WaitForSlides(saver, 3);
    ASSERT_GE(slides.size(), 3u) << saver.Stderr();
    // The slide already prepared (the only item, again) may come first.
    EXPECT_TRUE(Shown(std::vector<std::string>(slides.begin(), slides.begin() + 3), "1"))
        << ::testing::PrintToString(slides);
}

TEST_F(SaverNetwork, TheReaderMergesFeedsWhileTheSlidesGoOn) {
    TestHttpServer server;
    server.Route("/one.xml", Body("<rss><channel><item><title>a</title></item>"
                                  "<item><title>b</title></item></channel></rss>"));
    server.Route("/two.xml", Body("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>"
                                  "<title>c</title></entry></feed>"));
    const auto exe = MakeSaver(
        dir_, "saver", TwoItems("", server.Url("/one.xml") + "\r\n" + server.Url("/two.xml")));
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    EXPECT_TRUE(saver.WaitForLog("Trace RssMerged 0 2")) << saver.Stderr();
    EXPECT_TRUE(saver.WaitForLog("Trace RssMerged 1 3"));
    EXPECT_GE(WaitForSlides(saver, 2).size(), 2u);
}

// The user's stored "Turn Off RSS" and "Turn Off Auto Updates" win over the package's defaults,
// both ways: switched off, the server sees no request; switched on, it sees both.
TEST_F(SaverNetwork, TheUsersStoredFeatureChoicesDecideWhatIsRequested) {
    const struct { bool PackageOff, UserOff; } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        TestHttpServer server;
        server.Route("/commands.xml", Body("<items></items>"));
        server.Route("/feed.xml",
                     Body("<rss><channel><item><title>a</title></item></channel></rss>"));
        PackageDescription d = TwoItems(server.Url("/commands.xml"), server.Url("/feed.xml"));
        d.Settings.DisableRSS = c.PackageOff ? 1 : 0;
        d.Settings.DisableAutoupdate = c.PackageOff ? 1 : 0;
        const auto exe = MakeSaver(dir_, "saver", d);
        TRegistryKey key(SettingsKeyPath(kTitle));
        key.WriteBool("DisableRSS", c.UserOff);
        key.WriteBool("DisableAutoupdate", c.UserOff);
        ASSERT_TRUE(Store().SaveKey(key));
        SaverProcess saver(dir_, exe, {"/s"}, Env());
        if (c.UserOff) {
            // Three slides take two seconds: time enough for both requests to have been made.
            ASSERT_GE(WaitForSlides(saver, 3).size(), 3u) << saver.Stderr();
            EXPECT_TRUE(server.Requests().empty()) << ::testing::PrintToString(server.Requests());
            EXPECT_FALSE(saver.Logged("Trace RssMerged 0 1"));
        } else {
            EXPECT_TRUE(saver.WaitForLog("Trace RssMerged 0 1")) << saver.Stderr();
            EXPECT_TRUE(saver.WaitForLog("Trace MediaUpdate XML file contains 0 items"));
            EXPECT_EQ(server.Requests().size(), 2u);
        }
    }
}

// A maker's window (--window) runs the show alone: no media update, no news feed, and the user's
// settings neither read nor written; with --settings it is the user's saver in a window.
TEST_F(SaverNetwork, AWindowUsesTheNetworkAndTheUsersSettingsOnlyWithSettings) {
    TestHttpServer server;
    server.Route("/added.png", Body(Text(Picture(qRgb(255, 255, 0))), "image/png"));
    server.Route("/commands.xml", Body("<items><item><command>add</command><url>" +
                                       server.Url("/added.png") + "</url></item></items>"));
    server.Route("/feed.xml", Body("<rss><channel><item><title>a</title></item></channel></rss>"));
    const auto exe =
        MakeSaver(dir_, "saver", TwoItems(server.Url("/commands.xml"), server.Url("/feed.xml")));
    TRegistryKey key(SettingsKeyPath(kTitle));
    key.WriteInteger("Seconds", 60);  // the package says one second
    ASSERT_TRUE(Store().SaveKey(key));
    const auto settingsFile = Store().KeyFile(key.Path());
    const auto stored = ReadFile(settingsFile);
    {
        SaverProcess saver(dir_, exe, {"--window", "320x240"}, Env());
        // The package's one-second slides: the user's minute was not read. The workers would
        // have asked the server as the show started, three slides ago.
        ASSERT_GE(WaitForSlides(saver, 3).size(), 3u) << saver.Stderr();
        EXPECT_TRUE(server.Requests().empty()) << ::testing::PrintToString(server.Requests());
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
    }
    EXPECT_EQ(ReadFile(settingsFile), stored);
    EXPECT_FALSE(Store().OpenKey(UpdatesKeyPath(kTitle)).has_value()) << "updates were written";

    SaverProcess saver(dir_, exe, {"--window", "320x240", "--settings"}, Env());
    EXPECT_TRUE(saver.WaitForLog("Trace RssMerged 0 1")) << saver.Stderr();
    ASSERT_TRUE(saver.WaitForLog("Trace MediaUpdate added added.png")) << saver.Stderr();
    const auto updates = Store().OpenKey(UpdatesKeyPath(kTitle));
    ASSERT_TRUE(updates.has_value()) << "the update was not stored";
    EXPECT_EQ(ReadUpdateList(*updates).size(), 1u);
}

// The news band on screen: the entry of a local feed over the slides, black text in a white
// box at the bottom centre, over red slides.
TEST_F(SaverNetwork, TheNewsBandShowsTheFeedsEntryOverTheSlides) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"480x360x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    TestHttpServer server;
    server.Route("/feed.xml", Body("<rss><channel><item><title>Headline</title><description>"
                                   "Some news of the day</description></item></channel></rss>"));
    PackageDescription d = TwoItems("", server.Url("/feed.xml"));
    for (auto& item : d.Items) {
        item.Payload = RawPayload(Picture(qRgb(255, 0, 0)));
        item.Record.SizeMode = 1;  // the whole screen
    }
    d.Settings.RssBackground = 2;  // white at 191/255
    d.Settings.RssPosition = 6;    // bottom centre
    d.Settings.RssMargin = 10;
    d.Settings.RssFontSize = 14;
    d.Settings.RssFontColor = 0;  // black
    d.Settings.RssTextFlag = 1;
    const auto exe = MakeSaver(dir_, "saver", d);
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {"/s"}, env);
    ASSERT_TRUE(saver.WaitForLog("Trace RssMerged 0 1")) << saver.Stderr();
    // The band comes with the next slide: its box reaches 10 pixels above the bottom edge, the
    // text is the only dark thing on screen.
    const QRgb box = qRgb(255, 191, 191) & 0xFFFFFF;
    const QRect lower(0, 180, 480, 170);
    const auto dark = [&](const QImage& s) {
        int n = 0;
        for (int y = lower.top(); y <= lower.bottom(); ++y)
            for (int x = lower.left(); x <= lower.right(); ++x) n += qRed(RgbAt(s, x, y)) < 128;
        return n;
    };
    const QImage screen = WaitForScreen(
        dir_, x.Display(),
        [&](const QImage& s) { return Near(RgbAt(s, 240, 347), box, 12) && dark(s) > 20; }, 20s);
    EXPECT_TRUE(Near(RgbAt(screen, 240, 347), box, 12))
        << "no box: " << std::hex << RgbAt(screen, 240, 347);
    EXPECT_GT(dark(screen), 20) << "no text";
    EXPECT_TRUE(Near(RgbAt(screen, 240, 355), qRgb(255, 0, 0), 12))
        << "the band is not 10 pixels up";
    EXPECT_TRUE(Near(RgbAt(screen, 240, 20), qRgb(255, 0, 0), 12)) << "the slide is not seen";
}

struct Hostile {
    const char* Name;
    std::function<HttpHandler(TestHttpServer&)> Handler;
};

std::string Billion() {
    std::string dtd = "<!ENTITY e0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE items [" + dtd +
           "]><items><item><command>add</command><url>&e10;</url></item></items>";
}

// A 50 MB title, sent without a length.
HttpHandler HugeTitle() {
    return [](HttpConnection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
                    "<rss><channel><item><title>"))
            return;
        const std::string chunk(1 << 20, 'T');
        for (int i = 0; i < 50 && c.Send(chunk); ++i) {
        }
        c.Send("</title></item></channel></rss>");
    };
}

const Hostile kHostile[] = {
    {"EntityExpansion", [](TestHttpServer&) { return Body(Billion()); }},
    {"ExternalEntity",
     [](TestHttpServer& s) {
         return Body("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"" +
                     s.Url("/secret") +
                     "\">]><rss><channel><item><title>&x;</title></item>"
                     "</channel></rss>");
     }},
    {"EndlessBody", [](TestHttpServer&) { return EndlessBody(); }},
    {"Trickle", [](TestHttpServer&) { return Trickle(1000); }},
    {"RedirectToFile", [](TestHttpServer&) { return Redirect("file:///etc/passwd"); }},
    {"HugeTitle", [](TestHttpServer&) { return HugeTitle(); }},
    {"NeverAnswers", [](TestHttpServer&) { return Silence(); }},
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.Name;
}

class SaverHostileServer : public SaverNetwork, public ::testing::WithParamInterface<Hostile> {};

TEST_P(SaverHostileServer, SlidesGoOnMemoryStaysBoundedAndEscapeEndsAtOnce) {
    if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
    Xvfb x({"320x240x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    TestHttpServer server;
    server.Route("/hostile", GetParam().Handler(server));
    const std::string url = server.Url("/hostile");
    const auto exe = MakeSaver(dir_, "saver", TwoItems(url, url));
    auto env = Env("xcb");
    env["DISPLAY"] = x.Display();
    SaverProcess saver(dir_, exe, {"/s"}, env);
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    const auto slides = WaitForSlides(saver, 4);
    ASSERT_GE(slides.size(), 4u) << saver.Stderr();
    EXPECT_GE(server.Requests().size(), 2u);  // the media update and the reader both asked
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.find("GET /secret"), std::string::npos) << "an entity was fetched";
    const long peak = PeakMiB(saver.Pid());
    std::cout << "peak resident memory with " << GetParam().Name << ": " << peak << " MiB"
              << std::endl;
    EXPECT_LT(peak, 300);
    ASSERT_TRUE(FocusWindow(x.Display(), kTitle)) << saver.Stderr();
    ASSERT_EQ(RunTool({"xdotool", "key", "Escape"}, x.Display()), 0);
    EXPECT_EQ(saver.WaitForExit(2s), 0) << saver.Stderr();
    for (const auto& line : saver.Log()) {  // "RssMerged feed entries": no entry at all
        if (line.rfind("Trace RssMerged ", 0) == 0) {
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), "0") << "a hostile feed gave an entry";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverHostileServer, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivale::test
