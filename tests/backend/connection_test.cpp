// How the service reads requests off a connection: what it cannot read whole within its limits
// (size, whatever the framing, and time) is refused and the connection closed, slow clients do
// not hold the workers, and a stop drops what is still being read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/backend_support.h"

using namespace backend_support;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kCap = 64u << 10;

std::string chunked(std::size_t chunks, std::size_t size) {
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    std::string body;
    for (std::size_t i = 0; i < chunks; ++i) body += line + std::string(size, 'x') + "\r\n";
    return body + "0\r\n\r\n";
}

// Threads joined on every path out of a test.
struct Joined {
    std::vector<std::thread> threads;
    ~Joined() {
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
};

// Waits (bounded) until `count` reaches `wanted`.
bool reaches(const std::atomic<int>& count, int wanted) {
    for (int i = 0; i < 500 && count < wanted; ++i) std::this_thread::sleep_for(10ms);
    return count >= wanted;
}

TEST(BackendConnectionTest, RequestsThatCannotBeReadWholeAreRefusedAndTheConnectionClosed) {
    petbackend::ServerOptions options;
    options.maxBodyBytes = kCap;
    options.requestReadTime = 400ms;
    auto server = startServer(options);
    const std::string post = "POST /api/recog HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/wav\r\n";
    std::string manyHeaders = "GET /api/whichlang?text=hi HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* says;
    } cases[] = {
        {"a chunked body past the cap", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(64, 4096), 413, "65536"},
        {"a chunked body of tiny chunks past the cap", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(20000, 8),
         413, "65536"},
        {"a declared length past the cap, waiting to be asked for it",
         post + "Content-Length: 1000000\r\nExpect: 100-continue\r\n\r\n", 413, "65536"},
        {"a declared length past the cap", post + "Content-Length: 1000000000\r\n\r\n" + std::string(8192, 'x'), 413,
         "65536"},
        {"a compressed body", post + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", 415, "gzip"},
        {"a head past 64 KiB", manyHeaders + "\r\n", 431, "headers"},
        {"a request line that never ends", "GET /api/whichlang?text=" + std::string(70000, 'a'), 431, "headers"},
        {"a head that never ends", "GET /api/whichlang?text=hi HTTP/1.1\r\nHost: 127.0.0.1\r\n", 408, "400 ms"},
        {"a body shorter than it said", post + "Content-Length: 1000\r\n\r\nRIFF", 408, "400 ms"},
        {"a chunked body that stops", post + "Transfer-Encoding: chunked\r\n\r\n100\r\nabc", 408, "400 ms"},
    };
    for (const auto& c : cases) {
        RawClient client(server->port());
        ASSERT_TRUE(client.connected()) << c.what;
        // The server may close before all of it is sent; the answer is still there to read.
        client.send(c.request);
        const auto answer = client.readAnswer();
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.text.substr(0, 300);
        EXPECT_NE(answer.text.find(c.says), std::string::npos) << c.what << ": " << answer.text.substr(0, 300);
        EXPECT_TRUE(answer.closed) << c.what;
    }
    // A chunked body within the cap is read, and the service still serves.
    auto client = clientFor(*server);
    const std::string wav = wavOf(std::vector<int16_t>(8000), 16000, 1);
    auto res = client.Post(
        "/api/recog",
        [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset < wav.size()) {
                sink.write(wav.data() + offset, std::min<std::size_t>(1000, wav.size() - offset));
            } else {
                sink.done();
            }
            return true;
        },
        "audio/wav");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

// More slow clients than workers, each sending a byte of its head every 100 ms: each is cut off
// at its time limit and a normal request is served meanwhile.
TEST(BackendConnectionTest, SlowClientsAreCutOffAndOthersServed) {
    petbackend::ServerOptions options;
    options.requestReadTime = 500ms;
    auto server = startServer(options);
    constexpr int kSlow = 12, kMaxBytes = 80;
    std::vector<TrickleResult> results(kSlow);
    std::atomic<int> started{0};
    {
        Joined slow;
        for (int i = 0; i < kSlow; ++i)
            slow.threads.emplace_back([&, i] {
                results[i] = trickle(server->port(), "GET /api/whichlang?text=", kMaxBytes, 100ms, &started);
            });
        ASSERT_TRUE(reaches(started, kSlow));
        auto res = clientFor(*server).Get("/api/whichlang?text=Hello%2C%20how");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "en-US");
    }
    for (const auto& r : results) {
        EXPECT_TRUE(r.cutOff) << "sent " << r.sent << " bytes";
        EXPECT_EQ(r.status, 408);
    }
}

// A stop while requests are still arriving drops them, instead of waiting for the clients.
TEST(BackendConnectionTest, StopDropsRequestsStillBeingRead) {
    auto server = startServer();
    constexpr int kSlow = 3, kMaxBytes = 40;  // 4 s, within the request time limit
    std::vector<TrickleResult> results(kSlow);
    std::atomic<int> started{0};
    {
        Joined slow;
        for (int i = 0; i < kSlow; ++i)
            slow.threads.emplace_back([&, i] {
                results[i] = trickle(server->port(), "GET /api/whichlang?text=", kMaxBytes, 100ms, &started);
            });
        ASSERT_TRUE(reaches(started, kSlow));
        std::this_thread::sleep_for(300ms);  // each is being read by now
        server->stop();
    }
    for (const auto& r : results) {
        EXPECT_TRUE(r.cutOff) << "sent " << r.sent << " bytes";
        EXPECT_EQ(r.status, 0) << "a dropped request gets no answer";
    }
}

}  // namespace
