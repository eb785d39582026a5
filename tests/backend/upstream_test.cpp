// Chat forwarded to a configured upstream: against a fake chat service in the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/chat.h"
#include "tests/backend/backend_support.h"

using namespace backend_support;

namespace {

constexpr const char* kKey = "sk-test-0123456789abcdef";

// A chat-completions service on loopback that records what it was sent.
class FakeUpstream {
public:
    FakeUpstream() {
        server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                authorization_ = req.get_header_value("Authorization");
                body_ = req.body;
            }
            if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
            res.status = status_;
            res.set_content(answer_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the accept loop runs would be lost.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeUpstream() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    std::string authorization() {
        std::lock_guard lock(mutex_);
        return authorization_;
    }
    std::string body() {
        std::lock_guard lock(mutex_);
        return body_;
    }

    int status_ = 200;
    std::string answer_ =
        R"({"id":"x","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"Woof! Hello."}}]})";
    std::chrono::milliseconds delay_{0};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string authorization_, body_;
};

const std::string kRequest =
    R"({"model":"gpt-3.5-turbo","max_tokens":256,"temperature":0.7,"top_p":1,"presence_penalty":0,"frequency_penalty":0,"messages":[{"role":"user","content":"Hi."}]})";

std::unique_ptr<petbackend::Server> forwardingTo(const std::string& url) {
    petbackend::ServerOptions options;
    options.upstreamChatUrl = url;
    options.upstreamChatKey = kKey;
    return startServer(options);
}

TEST(BackendUpstreamTest, ForwardsTheRequestWithTheKeyAsBearerAndNeverLogsIt) {
    FakeUpstream upstream;
    LogCapture logs;
    upstream.status_ = 401;  // a refusal is passed on too, and logged
    upstream.answer_ = R"({"error":{"message":"bad key"}})";
    auto server = forwardingTo(upstream.url());
    auto res = clientFor(*server).Post("/v1/chat/completions", kRequest, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(res->body, upstream.answer_);
    EXPECT_EQ(upstream.authorization(), std::string("Bearer ") + kKey);
    EXPECT_EQ(upstream.body(), kRequest);
    EXPECT_FALSE(logs.lines().empty());
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;

    upstream.status_ = 200;
    upstream.answer_ = R"({"choices":[{"message":{"role":"assistant","content":"Woof! Hello."}}]})";
    res = clientFor(*server).Post("/v1/chat/completions", kRequest, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(nlohmann::json::parse(res->body)["choices"][0]["message"]["content"], "Woof! Hello.");
}

TEST(BackendUpstreamTest, AnUpstreamThatIsDownGivesAClearErrorAnswer) {
    int port = 0;
    {
        FakeUpstream gone;  // a port that was just free
        port = gone.port();
    }
    LogCapture logs;
    auto server = forwardingTo("http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions?api-key=QUERYKEY");
    auto res = clientFor(*server).Post("/v1/chat/completions", kRequest, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 502);
    const auto error = nlohmann::json::parse(res->body);
    EXPECT_NE(error["error"]["message"].get<std::string>().find("unreachable"), std::string::npos) << res->body;
    EXPECT_TRUE(logs.contains("upstream"));
    EXPECT_FALSE(logs.contains("QUERYKEY"));
    EXPECT_FALSE(logs.contains("0123456789abcdef"));
}

TEST(BackendUpstreamTest, SlowAndOversizedAnswersAreCut) {
    FakeUpstream upstream;
    petbackend::UpstreamSettings settings;
    settings.address = *petbackend::parseUpstream(upstream.url());
    settings.maxAnswerBytes = 64;
    settings.answerSeconds = 1;
    upstream.answer_ = std::string(1000, ' ') + "{}";
    auto answer = petbackend::forwardChat(settings, kRequest);
    EXPECT_EQ(answer.status, 502);
    EXPECT_NE(answer.body.find("64 bytes"), std::string::npos) << answer.body;

    upstream.answer_ = "{}";
    upstream.delay_ = std::chrono::milliseconds(2500);
    answer = petbackend::forwardChat(settings, kRequest);
    EXPECT_EQ(answer.status, 504);
    EXPECT_NE(answer.body.find("did not answer"), std::string::npos) << answer.body;
}

TEST(BackendUpstreamTest, UpstreamAddresses) {
    struct Case {
        const char* url;
        bool ok;
        const char* schemeHostPort;
        const char* path;
    } cases[] = {
        {"https://api.example.com", true, "https://api.example.com", "/v1/chat/completions"},
        {"https://api.example.com/", true, "https://api.example.com", "/v1/chat/completions"},
        {"http://127.0.0.1:8080/v1/chat/completions", true, "http://127.0.0.1:8080", "/v1/chat/completions"},
        {"https://host/openai/deployments/x/chat?api-version=1", true, "https://host",
         "/openai/deployments/x/chat?api-version=1"},
        {"ftp://host/x", false, "", ""},
        {"api.example.com", false, "", ""},
        {"https://user:secret@host/", false, "", ""},
        {"https://", false, "", ""},
        {"https://ho st/", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = petbackend::parseUpstream(c.url);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.url;
        if (!parsed) continue;
        EXPECT_EQ(parsed->schemeHostPort, c.schemeHostPort) << c.url;
        EXPECT_EQ(parsed->path, c.path) << c.url;
    }
    // A server given an address it cannot use does not start, and does not log the address.
    LogCapture logs;
    petbackend::ServerOptions options;
    options.upstreamChatUrl = "https://user:secret@host/";
    petbackend::Server server(options);
    EXPECT_FALSE(server.start());
    EXPECT_TRUE(logs.contains("upstream"));
    EXPECT_FALSE(logs.contains("secret"));
}

}  // namespace
