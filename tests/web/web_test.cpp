// Web requests against loopback servers of our own: what arrives, the three failure kinds, the
// frame a headless run reports in, abort, owners that go away, the network switched off.
#include "platform/web/web.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "tests/support/fake_server.h"
#include "tests/support/headless.h"
#include "tests/support/scripted_server.h"

using namespace pf;
using testing_support::FakeServer;
using testing_support::Headless;
using testing_support::ScriptedServer;

namespace {

// Sends real requests to loopback servers and checks what each one reports back. The shared
// fixture registers the routes below and starts its server before the test body runs, while a
// headless game pumps the web service as its frames run. The usual path is to build a request,
// hand it to send, step a frame and then read the result. Tests about blocking, queueing or a
// missing network build their own Web from settings and call pump by hand. Redirects and hung
// connections use a scripted server, whose reply has to be set before the request goes out.
void serveTestRoutes(FakeServer& s) {
    s.http().Get("/echo", [](const httplib::Request& q, httplib::Response& r) {
        // The server library has already undone the query's escaping here, so the reply shows the
        // text as the caller meant it. Joining the header on lets one comparison check both.
        r.set_content(q.get_param_value("text") + "|" + q.get_header_value("X-Test"), "text/plain");
    });
    s.http().Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_header_value("Content-Type") + "|" + q.body, "text/plain");
    });
    // The digits are captured from the path, so /status/200 is a successful reply whose body
    // "nope" is neither audio nor a picture. The decoding test relies on that.
    s.http().Get("/status/(\\d+)", [](const httplib::Request& q, httplib::Response& r) {
        r.status = std::stoi(q.matches[1]);
        r.set_content("nope", "text/plain");
    });
    s.http().Get("/slow", [](const httplib::Request&, httplib::Response& r) {
        // Five times the 0.3 s limit that the timeout case sets, so the limit runs out well before
        // the reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        r.set_content("late", "text/plain");
    });
    s.http().Get("/delay", [](const httplib::Request&, httplib::Response& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        r.set_content("ok", "text/plain");
    });
    // 100 MB, announced by its length or streamed without one.
    auto huge = [](bool announced) {
        // The flag is captured by value because the handler outlives this call and runs later on
        // the server's side.
        return [announced](const httplib::Request&, httplib::Response& r) {
            constexpr size_t kTotal = 100u << 20;
            // The provider runs after the handler has returned, so it shares ownership of the 1
            // MiB block instead of pointing at a local.
            auto chunk = std::make_shared<std::string>(1u << 20, 'x');
            if (announced) {
                r.set_content_provider(kTotal, "application/octet-stream",
                                       [chunk](size_t offset, size_t length, httplib::DataSink& sink) {
                                           // The library calls again with what is left until the
                                           // announced length is sent, here 100 writes of 1 MiB.
                                           // The minimum keeps a write from passing the end.
                                           size_t n = std::min(length, chunk->size());
                                           (void)offset;
                                           return sink.write(chunk->data(), n);
                                       });
            } else {
                // The count has to survive from one call of the provider to the next, and the
                // lambda cannot change its own captures, so it lives behind a shared pointer.
                auto sent = std::make_shared<size_t>(0);
                r.set_chunked_content_provider("application/octet-stream",
                                               [chunk, sent](size_t, httplib::DataSink& sink) {
                                                   // After 100 blocks the count equals the total. With
                                                   // no announced length, done is what ends the body;
                                                   // true alone would ask for another call.
                                                   if (*sent >= kTotal) {
                                                       sink.done();
                                                       return true;
                                                   }
                                                   *sent += chunk->size();
                                                   return sink.write(chunk->data(), chunk->size());
                                               });
            }
        };
    };
    s.http().Get("/huge", huge(true));
    s.http().Get("/huge-chunked", huge(false));
    s.http().Get("/wav", [](const httplib::Request&, httplib::Response& r) {
        // 800 samples at 8000 Hz in one channel make a clip of 0.1 s. The audio test expects both
        // numbers back.
        std::vector<float> v(800, 0.25f);
        auto bytes = encodeWav(v.data(), 800, 1, 8000);
        r.set_content(std::string(bytes.begin(), bytes.end()), "audio/wav");
    });
}

// Members are destroyed in reverse order, so the game goes first, while the server is still there
// for requests in flight.
class WebTest : public ::testing::Test {
protected:
    // The routes are in place before the server starts to listen. If the start fails, the fatal
    // assertion keeps the test body from running against no server.
    void SetUp() override {
        serveTestRoutes(server);
        ASSERT_TRUE(server.start());
    }
    FakeServer server;
    Headless game;
};

TEST_F(WebTest, GetAndPostCarryQueryHeadersAndBody) {
    // Without the escaping, the & in the value would begin a second parameter and the echo would
    // end at "a".
    auto get = WebRequest::get(server.url() + "/echo?text=" + escapeQueryValue("你好 a&b=c"));
    get->setRequestHeader("X-Test", "one");
    // Setting the same header again replaces the first value, as the expected "|two" shows.
    get->setRequestHeader("X-Test", "two");
    // The length is given because the literal begins with a zero byte, where a plain C string
    // would end.
    auto post = WebRequest::post(server.url() + "/echo", std::string("\0raw\xff", 5), "audio/wav");
    web().send(get);
    web().send(post);
    game.frames(1);
    ASSERT_TRUE(get->isDone() && post->isDone());
    EXPECT_EQ(get->result(), WebResult::Success);
    EXPECT_EQ(get->responseCode(), 200);
    EXPECT_EQ(get->text(), "你好 a&b=c|two");
    // Ten bytes of "audio/wav|" and the five posted bytes make 15.
    EXPECT_EQ(post->text(), std::string("audio/wav|\0raw\xff", 15));
    EXPECT_TRUE(get->error().empty());
}

TEST_F(WebTest, FailureKindsAreToldApartAndLogged) {
    struct Case {
        std::string url;
        double timeout;
        WebResult result;
        std::string errorHas;
    };
    const std::string closed = "http://127.0.0.1:" + std::to_string(FakeServer::closedPort());
    // Different causes share a kind: a refused connection and an expired limit are both connection
    // errors, and 404 and 500 are both protocol errors. The oversized body fails the same way
    // whether or not its length is announced.
    const Case cases[] = {
        {closed + "/x", 0, WebResult::ConnectionError, ""},
        {server.url() + "/slow", 0.3, WebResult::ConnectionError, "Request timeout"},
        {server.url() + "/status/404", 0, WebResult::ProtocolError, "404"},
        {server.url() + "/status/500", 0, WebResult::ProtocolError, "500"},
        {server.url() + "/huge", 0, WebResult::DataProcessingError, "larger than the limit"},
        {server.url() + "/huge-chunked", 0, WebResult::DataProcessingError, "larger than the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new capture for each case, so a line logged by an earlier case cannot satisfy this
        // one.
        log::Capture logs;
        auto r = WebRequest::get(c.url);
        r->setTimeout(c.timeout);
        web().send(r);
        game.frames(1);
        ASSERT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), c.result);
        EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << r->error();
        EXPECT_TRUE(r->errorLine().starts_with(webErrorPrefix(c.result))) << r->errorLine();
        EXPECT_TRUE(logs.contains(r->errorLine())) << r->errorLine();
        // A protocol error may keep the server's body, such as "nope"; the other failures must
        // leave the text empty.
        EXPECT_TRUE(r->text().empty() || c.result == WebResult::ProtocolError);
    }
}

TEST_F(WebTest, AudioAndPictureBodiesDecodeOrFailAsDataProcessing) {
    auto good = WebRequest::getAudioClip(server.url() + "/wav");
    // The transfer itself succeeds with status 200, so the failure expected below can come from
    // decoding alone.
    auto bad = WebRequest::getAudioClip(server.url() + "/status/200");
    web().send(good);
    web().send(bad);
    game.frames(1);
    ASSERT_EQ(good->result(), WebResult::Success);
    ASSERT_TRUE(good->audioClip());
    EXPECT_EQ(good->audioClip()->samples(), 800);
    EXPECT_EQ(good->audioClip()->frequency(), 8000);
    EXPECT_EQ(bad->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(bad->audioClip());
    auto picture = WebRequest::getTexture(server.url() + "/status/200");
    web().send(picture);
    game.frames(1);
    EXPECT_EQ(picture->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(picture->texture());
}

// Headless, a request sent during a frame is reported at that frame's end however slow the
// server is, and one sent from a report at the next frame's end.
TEST_F(WebTest, HeadlessReportsInTheFrameItWasSent) {
    auto first = WebRequest::get(server.url() + "/delay");
    std::shared_ptr<WebRequest> second;
    int64_t firstFrame = -1, secondFrame = -1;
    // Stepping a frame raises the count before the report is made. With a count of 5 here, the
    // first report belongs to frame 6 and the second to frame 7.
    const int64_t sentIn = game.world().clock().frameCount() + 1;
    const double blockedBefore = web().blockedSeconds();
    web().send(first, [&](WebRequest& r) {
        EXPECT_EQ(r.result(), WebResult::Success);
        firstFrame = game.world().clock().frameCount();
        second = WebRequest::get(server.url() + "/delay");
        // This send happens inside a report, while the pump is still at work. It must wait for the
        // next frame and not be picked up by the same pump.
        web().send(second, [&](WebRequest&) { secondFrame = game.world().clock().frameCount(); });
    });
    game.frames(1);
    EXPECT_EQ(firstFrame, sentIn);
    // The server answers late, so the pump blocked for it, and says so.
    EXPECT_GT(web().blockedSeconds(), blockedBefore);
    // Still the starting value, so the second report has not run.
    EXPECT_EQ(secondFrame, -1);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone());
    game.frames(1);
    EXPECT_EQ(secondFrame, sentIn + 1);
    EXPECT_EQ(web().outstanding(), 0u);
}

TEST_F(WebTest, ADesktopPumpNeverBlocks) {
    WebSettings desktop;
    desktop.headless = false;
    Web w(desktop);
    auto r = WebRequest::get(server.url() + "/delay");
    bool reported = false;
    w.send(r, [&](WebRequest&) { reported = true; });
    // The reply takes 150 ms, so this first pump has to return with nothing to report.
    w.pump();
    EXPECT_FALSE(reported);
    // At least 5 s of waiting in steps of 5 ms, so a lost reply fails the test instead of hanging
    // it.
    for (int i = 0; i < 1000 && !reported; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        w.pump();
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(r->result(), WebResult::Success);
    EXPECT_EQ(w.blockedSeconds(), 0.0);
}

TEST_F(WebTest, AbortFinishesAsAConnectionErrorAndIsReported) {
    auto r = WebRequest::get(server.url() + "/slow");
    bool reported = false;
    web().send(r, [&](WebRequest& done) {
        reported = true;
        EXPECT_EQ(done.result(), WebResult::ConnectionError);
    });
    // The request is finished as soon as abort returns, but its callback waits for the pump in the
    // next frame.
    r->abort();
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "Request aborted");
    game.frames(1);
    EXPECT_TRUE(reported);
    r->abort();  // done: nothing happens
    EXPECT_EQ(r->error(), "Request aborted");
}

TEST_F(WebTest, AReportToADestroyedOwnerIsDropped) {
    GameObject& go = game.world().create("Owner");
    auto r = WebRequest::get(server.url() + "/delay");
    bool reported = false;
    web().send(r, go, [&](WebRequest&) { reported = true; });
    // The owner goes before any frame has run, so the reply finds nobody to report to. The request
    // must still leave the outstanding count.
    game.world().destroy(go);
    game.frames(2);
    EXPECT_FALSE(reported);
    EXPECT_EQ(web().outstanding(), 0u);
}

TEST_F(WebTest, LocalFilesAreReadByPathOrFileUrl) {
    auto path = game.dataDir() / "note.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // requests read it.
    std::ofstream(path) << "hello";
    auto byPath = WebRequest::get(path.string());
    auto byUrl = WebRequest::get("file://" + path.string());
    auto missing = WebRequest::get((game.dataDir() / "none.wav").string());
    for (auto& r : {byPath, byUrl, missing}) web().send(r);
    game.frames(1);
    EXPECT_EQ(byPath->text(), "hello");
    EXPECT_EQ(byUrl->text(), "hello");
    EXPECT_EQ(missing->result(), WebResult::ConnectionError);
}

TEST_F(WebTest, TraceLinesNameThePathOnly) {
    log::setTracing(true);
    log::Capture logs;
    auto r = WebRequest::get(server.url() + "/echo?text=secret+words");
    web().send(r);
    game.frames(1);
    // Tracing is a global switch, so it is turned off again for the tests that follow.
    log::setTracing(false);
    EXPECT_TRUE(logs.contains("web GET /echo sent"));
    EXPECT_TRUE(logs.contains("web GET /echo 200"));
    EXPECT_FALSE(logs.contains("secret"));
}

TEST_F(WebTest, AHeaderWithALineBreakIsNeverSent) {
    auto r = WebRequest::get(server.url() + "/echo");
    r->setRequestHeader("Authorization", "Bearer k\r\nX-Injected: 1");
    web().send(r);
    // Checked before any frame has run: the refusal comes from send itself.
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    game.frames(1);
}

// A redirect would re-send the body to whatever address the answer names, another host's
// included; none is followed, and the log says where it pointed.
TEST(WebRedirectTest, NoRedirectIsFollowedAndTheLogSaysWhere) {
    // A second loopback address stands for another host, so the two targets cover a redirect to a
    // different host and one within the same host.
    ScriptedServer elsewhere("127.0.0.2");
    ASSERT_TRUE(elsewhere.start());
    elsewhere.setReply(ScriptedServer::http(200, "stolen"));
    ScriptedServer origin;
    ASSERT_TRUE(origin.start());
    Headless game;
    const std::string targets[] = {elsewhere.url() + "/api/recog?k=secret", origin.url() + "/again"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        origin.setReply(ScriptedServer::http(307, "", "Location: " + target + "\r\n"));
        log::Capture logs;
        auto r = WebRequest::post(origin.url() + "/api/recog", "RIFF recording", "audio/wav");
        web().send(r);
        game.frames(1);
        ASSERT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), WebResult::ProtocolError);
        EXPECT_EQ(r->responseCode(), 307);
        EXPECT_TRUE(logs.contains("redirects are not followed"));
        EXPECT_TRUE(logs.contains(target.substr(0, target.find('/', 7))));
        EXPECT_FALSE(logs.contains("secret"));
    }
    EXPECT_EQ(elsewhere.connections(), 0);
    EXPECT_EQ(origin.connections(), 2);
}

// With every connection to the host held by a hung request, one more waits in the queue; its
// time limit still counts from when it was sent, so it ends long before the hung ones.
TEST(WebQueueTest, AQueuedRequestsTimeLimitCountsFromWhenItWasSent) {
    ScriptedServer hung("127.0.0.1", 16);
    ASSERT_TRUE(hung.start());
    ScriptedServer::Reply silence;
    silence.hang = true;
    hung.setReply(silence);
    WebSettings desktop;
    desktop.headless = false;
    Web w(desktop);
    std::vector<std::shared_ptr<WebRequest>> holders;
    // Fills the whole allowance for this host, whatever the default setting is, so the next
    // request has no connection to use.
    for (long i = 0; i < desktop.maxConnectionsPerHost; ++i) {
        holders.push_back(WebRequest::get(hung.url() + "/api/speech"));
        holders.back()->setTimeout(20);
        w.send(holders.back());
    }
    auto queued = WebRequest::post(hung.url() + "/v1/chat/completions", "{}", "application/json");
    queued->setTimeout(0.3);
    w.send(queued);
    // Sleeps for up to 20 s in total, far beyond the 0.3 s limit, and stops as soon as the queued
    // request ends.
    for (int i = 0; i < 4000 && !queued->isDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        w.pump();
    }
    ASSERT_TRUE(queued->isDone());
    EXPECT_EQ(queued->result(), WebResult::ConnectionError);
    EXPECT_NE(queued->error().find("Request timeout"), std::string::npos) << queued->error();
    // The holders are still running, so the queued request did not end because a connection came
    // free.
    for (auto& h : holders) EXPECT_FALSE(h->isDone());
    for (auto& h : holders) h->abort();
    w.pump();
}

TEST(WebOfflineTest, EveryRequestFailsAtOnceWithoutTheNetwork) {
    // Exactly one of the two switches is on in each pass, so each must stop the request by itself.
    for (bool inert : {false, true}) {
        WebSettings s;
        s.offline = !inert;
        s.inert = inert;
        Web offline(s);
        auto r = WebRequest::post("http://127.0.0.1:1/api/recog", "x", "audio/wav");
        bool reported = false;
        // The request is done when send returns, yet the callback is held until the pump below.
        offline.send(r, [&](WebRequest&) { reported = true; });
        EXPECT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), WebResult::ConnectionError);
        EXPECT_TRUE(r->errorLine().starts_with("ConnectionError: "));
        offline.pump();
        EXPECT_TRUE(reported);
    }
    World world;  // no engine: the accessor's fallback fails every request
    log::Capture logs;
    auto r = WebRequest::get("http://127.0.0.1:1/");
    web().send(r);
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_TRUE(logs.contains("no web service is registered"));
}

TEST(WebTextTest, QueryValuesAndLoggedPaths) {
    EXPECT_EQ(escapeQueryValue("abc-_.~XYZ09"), "abc-_.~XYZ09");
    EXPECT_EQ(escapeQueryValue("a b&c=d?"), "a%20b%26c%3Dd%3F");
    // Each of the two characters is three bytes in UTF-8, and each byte is escaped by itself.
    EXPECT_EQ(escapeQueryValue("你好"), "%E4%BD%A0%E5%A5%BD");
    EXPECT_EQ(escapeQueryValue("100%"), "100%25");
    EXPECT_EQ(urlPathForLog("http://h:1/api/whichlang?text=x"), "/api/whichlang");
    EXPECT_EQ(urlPathForLog("https://h/v1/chat/completions#k"), "/v1/chat/completions");
    // The slash here belongs to the query, so the path is empty and is logged as "/".
    EXPECT_EQ(urlPathForLog("http://h?x=/y"), "/");
    // A local file is logged by its last name, which leaves the folders out of the log.
    EXPECT_EQ(urlPathForLog("/data/Audio/speech.wav"), "file:speech.wav");
    EXPECT_EQ(urlPathForLog("file:///data/a.wav"), "file:a.wav");
}

}  // namespace
