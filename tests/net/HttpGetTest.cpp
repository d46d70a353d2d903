// HTTP GET against a local server: bodies, redirects and their schemes, the bounds on what a
// server sends, the read time-out, the deadline, and a stop request.
#include "net/HttpGet.h"

#include <gtest/gtest.h>

#include <thread>

#include "net/NetTestSupport.h"
#include "net/TestHttpServer.h"

namespace lumivale {
namespace {

using namespace std::chrono_literals;
using test::TestHttpServer;

// GoogleTest builds a new fixture for each test, so routes and logged requests do not carry over
// from one test to the next. `server_` is constructed before SetUp runs, so in the first test its
// constructor runs before the core application exists.
class HttpGetTest : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureCoreApplication(); }
    THttpResult Get(const std::string& address, std::string& body, THttpOptions options = {}) {
        // A default-constructed stop token can never signal a stop, so a call through here ends by
        // itself: by success, an error or one of the time limits.
        return HttpGetText(address, options, std::stop_token(), body);
    }
    TestHttpServer server_;
};

TEST_F(HttpGetTest, GetsTheBodyWithTheUserAgent) {
    server_.Route("/feed.xml", test::Body("<rss/>"));
    THttpOptions options;
    options.UserAgent = "Lumivale 5.0; RSS reader";
    std::string body;
    const THttpResult r = Get(server_.Url("/feed.xml"), body, options);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(body, "<rss/>");
    EXPECT_EQ(r.Bytes, 6);
    // ASSERT, because the next check indexes the first request. The line end in its search text
    // makes the header value match to its end, with nothing appended.
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_NE(server_.Requests()[0].find("User-Agent: Lumivale 5.0; RSS reader\r\n"),
              std::string::npos);

    // `body` still holds "<rss/>" from the first call, so finding it empty shows that a failed get
    // clears what the caller passed in.
    const THttpResult missing = Get(server_.Url("/none"), body);
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(body.empty());
}

TEST_F(HttpGetTest, WorksOnAWorkerThread) {
    server_.Route("/a", test::Body("worker"));
    std::string body;
    THttpResult r;
    // The join in the same statement makes it safe to read `r` and `body` below. Meanwhile the
    // main thread serves no Qt events, so the get must manage without them.
    std::thread([&] { r = HttpGetText(server_.Url("/a"), {}, std::stop_token(), body); }).join();
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(body, "worker");
}

TEST_F(HttpGetTest, FollowsRedirectsWithinTheLimitToHttpOnly) {
    // The first target is a bare path and the second a full address, so both forms are followed.
    server_.Route("/r1", test::Redirect("/r2", 301));
    server_.Route("/r2", test::Redirect(server_.Url("/end"), 307));
    server_.Route("/end", test::Body("end"));
    // /loop0 leads to /loop1 and so on up to /loop6. Starting at /loop1 takes five redirects, the
    // most allowed; starting at /loop0 takes six.
    for (int i = 0; i < 6; ++i)
        server_.Route("/loop" + std::to_string(i), test::Redirect("/loop" + std::to_string(i + 1)));
    server_.Route("/loop6", test::Body("too far"));
    server_.Route("/to-file", test::Redirect("file:///etc/passwd"));
    server_.Route("/to-data", test::Redirect("data:text/plain,secret"));
    std::string body;
    const THttpResult ok = Get(server_.Url("/r1"), body);
    ASSERT_TRUE(ok.Ok) << ok.Error;
    EXPECT_EQ(body, "end");

    const THttpResult five = Get(server_.Url("/loop1"), body);  // five redirects
    EXPECT_TRUE(five.Ok) << five.Error;
    const THttpResult six = Get(server_.Url("/loop0"), body);
    EXPECT_FALSE(six.Ok);
    EXPECT_NE(six.Error.find("redirects"), std::string::npos) << six.Error;

    // The address asked for is http here, so the scheme has to be checked again on the redirect's
    // target.
    for (const char* path : {"/to-file", "/to-data"}) {
        const THttpResult r = Get(server_.Url(path), body);
        EXPECT_FALSE(r.Ok) << path;
        EXPECT_NE(r.Error.find("only http and https"), std::string::npos) << r.Error;
        EXPECT_TRUE(body.empty());
    }
}

TEST_F(HttpGetTest, OnlyHttpAddressesAreFetched) {
    std::string body;
    for (const char* address :
         {"file:///etc/passwd", "data:,x", "qrc:/x", "ftp://127.0.0.1/x", "", "no address"}) {
        EXPECT_FALSE(IsHttpAddress(address)) << address;
        EXPECT_FALSE(Get(address, body).Ok) << address;
    }
    // The scheme is matched in any letter case.
    EXPECT_TRUE(IsHttpAddress("HTTPS://127.0.0.1/x"));
    // The refused addresses, the empty one included, must fail without any request reaching the
    // server.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpGetTest, BodiesAreBounded) {
    server_.Route("/endless", test::EndlessBody());
    server_.Route("/exact", test::Body(std::string(1000, 'x')));
    THttpOptions options;
    // The bound is inclusive: a body of 1000 bytes passes at 1000 and fails at 999.
    options.MaxBytes = 1000;
    std::string body;
    EXPECT_TRUE(Get(server_.Url("/exact"), body, options).Ok);
    EXPECT_EQ(body.size(), 1000u);
    options.MaxBytes = 999;  // told by the length, before the body is read
    const THttpResult declared = Get(server_.Url("/exact"), body, options);
    EXPECT_FALSE(declared.Ok);
    EXPECT_NE(declared.Error.find("larger"), std::string::npos) << declared.Error;

    // An endless body can be refused only while it arrives, and what was received by then is not
    // handed to the caller.
    options.MaxBytes = 1 << 20;
    const THttpResult endless = Get(server_.Url("/endless"), body, options);
    EXPECT_FALSE(endless.Ok);
    EXPECT_NE(endless.Error.find("larger"), std::string::npos) << endless.Error;
    EXPECT_TRUE(body.empty());
}

TEST_F(HttpGetTest, ATrickleMeetsTheDeadlineAndSilenceTheReadTimeOut) {
    server_.Route("/trickle", test::Trickle(50));
    server_.Route("/silent", test::Silence());
    THttpOptions options;
    // The deadline is far shorter than the read time-out, so it is the limit that ends the
    // trickle, although data keeps coming.
    options.DeadlineMs = 600;
    options.ReadTimeoutMs = 10000;
    std::string body;
    const THttpResult trickle = Get(server_.Url("/trickle"), body, options);
    EXPECT_FALSE(trickle.Ok);
    EXPECT_NE(trickle.Error.find("took longer"), std::string::npos) << trickle.Error;

    // Now the read time-out is the shorter limit. Its message is not fixed here; it just must not
    // be empty.
    options.DeadlineMs = 60000;
    options.ReadTimeoutMs = 300;
    const THttpResult silent = Get(server_.Url("/silent"), body, options);
    EXPECT_FALSE(silent.Ok);
    EXPECT_FALSE(silent.Error.empty());
}

TEST_F(HttpGetTest, AStopRequestEndsATransfer) {
    server_.Route("/silent", test::Silence());
    std::stop_source stop;
    THttpResult r;
    std::thread worker([&] {
        std::string body;
        r = HttpGetText(server_.Url("/silent"), {}, stop.get_token(), body);
    });
    // The stop waits until the server has logged the request, so that it meets a transfer under
    // way and not one yet to start.
    ASSERT_TRUE(test::ServeEventsUntil([&] { return !server_.Requests().empty(); }, 10s));
    stop.request_stop();
    worker.join();  // the read time-out and deadline are far away
    EXPECT_FALSE(r.Ok);
    // `r` is written by the worker and may be read only after the join.
    EXPECT_EQ(r.Error, "stopped");
}

}  // namespace
}  // namespace lumivale
