// The five operations and chat end to end over loopback, as the game's clients call them, and
// what the service answers to requests it cannot serve.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "backend/loopback.h"
#include "backend/recognizer.h"
#include "backend/wav.h"
#include "tests/backend/backend_support.h"

using namespace backend_support;

namespace {

// One server serves the whole suite, so starting it is paid for once and a test must not stop it.
// Tests that need their own options or a stop are plain TESTs with a server of their own.
class BackendServerTest : public testing::Test {
protected:
    // release() hands ownership to the raw static pointer; TearDownTestSuite deletes it.
    static void SetUpTestSuite() { server_ = startServer().release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Each call makes a new client, so no connection is carried from one request to the next
    // unless a test keeps the client.
    httplib::Client client() { return clientFor(*server_); }
    // GET with the query built the way the game builds it: percent-encoded UTF-8 values.
    httplib::Result get(const std::string& route, const httplib::Params& params) {
        return client().Get(httplib::append_query_params(route, params));
    }

    static petbackend::Server* server_;
};

petbackend::Server* BackendServerTest::server_ = nullptr;

// Splits at white space and lowers ASCII letters, so "Play with" gives "play" and "with".
// Punctuation stays attached: "friends." would not match "friends".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for UTF-8 bytes.
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
        out.push_back(w);
    }
    return out;
}

// ---- the operations

TEST_F(BackendServerTest, StartsOnLoopbackWithThePortItGot) {
    EXPECT_GT(server_->port(), 0);
    EXPECT_EQ(server_->baseUrl(), "http://127.0.0.1:" + std::to_string(server_->port()));
}

// The last request writes its target by hand, because it needs a broken sequence: two whole
// three-byte characters, then E5 A5, two bytes of a third. A cut end like this must still get a
// tag, while the bytes FF FE in the refusals test get 400.
TEST_F(BackendServerTest, WhichLanguageAnswersTheTagAsPlainText) {
    auto res = get("/api/whichlang", {{"text", "你好，我是小"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "zh-CN");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    res = get("/api/whichlang", {{"text", "Hello, how"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "en-US");
    // An opening whose last character was cut in half.
    res = client().Get("/api/whichlang?text=%E4%BD%A0%E5%A5%BD%E5%A5");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "zh-CN");
}

// The X-Translation header is how a caller can tell that the text came back as it was sent.
TEST_F(BackendServerTest, TranslateReturnsTheTextUnchangedAndSaysSo) {
    auto res = get("/api/translate", {{"text", "Once upon a time"}, {"to", "fr"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "Once upon a time");
    EXPECT_EQ(res->get_header_value("X-Translation"), "identity");
}

TEST_F(BackendServerTest, EmotionAnswerGivesTheLabelTheWayTheGameReadsIt) {
    auto res = get("/api/emotion", {{"say", "I am so scared of the dark"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The game drops leading line feeds and takes the text from the second character to ":".
    std::string body = res->body;
    // With nothing but line feeds the search gives npos, which as a count... erases the whole
    // body; the colon is then not found and the assertion below stops the test.
    body.erase(0, body.find_first_not_of('\n'));
    const auto colon = body.find(':');
    ASSERT_NE(colon, std::string::npos) << body;
    // The character before the label is skipped: in "?fear:" the colon is at 5, so four characters
    // from index 1 give "fear".
    EXPECT_EQ(body.substr(1, colon - 1), "fear");
}

TEST_F(BackendServerTest, SpeechIsA16BitPcmWavWithAnExactHeader) {
    auto res = get("/api/speech", {{"text", "Hello there"}, {"lang", "en-US"}, {"tone", "happy"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "audio/wav");
    const std::string& b = res->body;
    // Besides asking for at least an eighth of a second of sound (22050 / 4 = 5512 bytes, 2756
    // samples), this keeps the fixed header offsets read below inside the body.
    ASSERT_GT(b.size(), 44u + 22050u / 4);
    auto u32 = [&](std::size_t at) {
        // WAV numbers are little-endian. The casts to unsigned char stop bytes from 0x80 up from
        // being sign-extended, and the top byte is widened first so that shifting it by 24 does
        // not reach the sign bit of an int.
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                                     static_cast<unsigned char>(b[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
    };
    // Reads four bytes and keeps the low two, so it needs two more bytes after the field.
    auto u16 = [&](std::size_t at) { return u32(at) & 0xFFFF; };
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size counts what follows its own field, that is the file without its first 8 bytes.
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_EQ(u16(22), 1u);  // mono
    const uint32_t rate = u32(24);
    EXPECT_EQ(rate, 22050u);
    // Bytes per second for one channel of two-byte samples: 22050 * 2 = 44100.
    EXPECT_EQ(u32(28), rate * 2);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    // The data size must cover the rest of the file exactly, so a placeholder length or a trailing
    // chunk would fail here.
    EXPECT_EQ(u32(40), b.size() - 44);
}

// The list ends with an empty and an unknown tone: neither is a reason to refuse, and both must
// still give speech.
TEST_F(BackendServerTest, SpeechInChineseAndWithEveryToneTheGameSends) {
    for (const char* tone : {"normal", "happy", "surprise", "sad", "relax", "fear", "gentle", "angry", "neutral",
                             "anger", "", "no-such-tone"}) {
        auto res = get("/api/speech", {{"text", "你好"}, {"lang", "zh-CN"}, {"tone", tone}});
        ASSERT_TRUE(res) << tone;
        EXPECT_EQ(res->status, 200) << tone << ": " << res->body;
        int rate = 0;
        // 2000 samples are about 0.09 s at 22050 Hz, enough to tell speech from a bare header.
        // samplesOf also fails the test if the WAV cannot be read.
        EXPECT_GT(samplesOf(res->body, rate).size(), 2000u) << tone;
    }
}

// A round trip: the service speaks a sentence, the test brings the sound to the upload format, and
// the service must hear most of the words again.
TEST_F(BackendServerTest, SpokenSentenceIsRecognisedBack) {
    const std::string sentence = "I want to play with my friends";
    auto spoken = get("/api/speech", {{"text", sentence}, {"lang", "en-US"}, {"tone", "neutral"}});
    ASSERT_TRUE(spoken);
    ASSERT_EQ(spoken->status, 200);
    // As the game uploads it: 16 kHz mono, 10 seconds with the silent tail.
    int rate = 0;
    auto samples = samplesOf(spoken->body, rate);
    std::vector<int16_t> at16k;
    // Resamples by taking the source sample at or just before each output time: at 22050 Hz,
    // output 3 takes 3 * 22050 / 16000 = 4. The loop ends when the output time passes the source's
    // end, and with no samples it does not run, so size() - 1 is not reached.
    for (std::size_t i = 0; i * rate < samples.size() * 16000; ++i)
        at16k.push_back(samples[std::min(samples.size() - 1, i * static_cast<std::size_t>(rate) / 16000)]);
    // 160000 samples are 10 s at 16 kHz. Shorter speech is padded with zeros, longer speech would
    // be cut.
    at16k.resize(160000, 0);
    auto res = client().Post("/api/recog", wavOf(at16k, 16000, 1), "audio/wav");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    const auto json = nlohmann::json::parse(res->body);
    const auto heard = words(json.at("text").get<std::string>());
    const auto said = words(sentence);
    // Counts the spoken words found anywhere in the answer; their order and extra words heard do
    // not matter.
    const auto found = std::count_if(said.begin(), said.end(), [&](const std::string& w) {
        return std::find(heard.begin(), heard.end(), w) != heard.end();
    });
    // At least three quarters of the words, in whole numbers: for the 7 words here found * 4 must
    // reach 21, so 6 are enough and 5 are not. The cast keeps both sides signed.
    EXPECT_GE(found * 4, static_cast<long>(said.size()) * 3) << "heard: " << json["text"];
}

// The speech is uploaded at the rate it came in, so the service has to handle both the second
// channel and the rate. Only two distinctive words are asked for, not the whole sentence.
TEST_F(BackendServerTest, RecognitionConvertsOtherRatesAndChannels) {
    auto spoken =
        get("/api/speech", {{"text", "I want to play with my friends"}, {"lang", "en-US"}, {"tone", "neutral"}});
    ASSERT_TRUE(spoken);
    int rate = 0;
    auto mono = samplesOf(spoken->body, rate);
    // The 22050 Hz answer as stereo: the same words must come back.
    std::vector<int16_t> stereo;
    // Each sample goes in twice, once for left and once for right, as stereo WAV data interleaves
    // its channels.
    for (int16_t s : mono) stereo.insert(stereo.end(), {s, s});
    auto res = client().Post("/api/recog", wavOf(stereo, rate, 2), "audio/wav");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const auto heard = words(nlohmann::json::parse(res->body).at("text").get<std::string>());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "play"), heard.end()) << res->body;
    EXPECT_NE(std::find(heard.begin(), heard.end(), "friends"), heard.end()) << res->body;
}

TEST_F(BackendServerTest, SilenceIsRecognisedAsEmptyText) {
    // One second of zeros. Silence is a normal result with status 200, and the "text" field must
    // be there though empty: at() throws if it is missing.
    auto res = client().Post("/api/recog", wavOf(std::vector<int16_t>(16000, 0), 16000, 1), "audio/wav");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(nlohmann::json::parse(res->body).at("text"), "");
}

TEST_F(BackendServerTest, ChatAnswersInTheChatCompletionShape) {
    const nlohmann::json request = {{"model", "gpt-3.5-turbo"},
                                    {"max_tokens", 256},
                                    {"temperature", 0.7},
                                    {"top_p", 1},
                                    {"presence_penalty", 0},
                                    {"frequency_penalty", 0},
                                    {"messages", {{{"role", "user"}, {"content", "Hello!."}}}}};
    auto res = client().Post("/v1/chat/completions", request.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    const auto answer = nlohmann::json::parse(res->body);
    // at() throws when a level is missing, so a wrong shape fails the test here instead of giving
    // a null value.
    const auto& message = answer.at("choices").at(0).at("message");
    EXPECT_EQ(message.at("role"), "assistant");
    EXPECT_FALSE(message.at("content").get<std::string>().empty());
    // The same question, the same answer.
    auto again = client().Post("/v1/chat/completions", request.dump(), "application/json");
    ASSERT_TRUE(again);
    // Whole bodies are compared, so a field that changed from one request to the next, such as a
    // time or a random id, would break this.
    EXPECT_EQ(again->body, res->body);
}

// Speech and recognition engines keep global state: requests that arrive together are served
// one after another inside, and every answer is whole.
TEST_F(BackendServerTest, RequestsAtTheSameTimeAreAllServed) {
    const std::string silence = wavOf(std::vector<int16_t>(8000, 0), 16000, 1);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            auto c = client();
            for (int i = 0; i < 4; ++i) {
                // Each thread goes through the four kinds once from a different start: thread 1
                // does 1, 2, 3, 0. Speech in two languages, recognition and emotion thus overlap,
                // with six requests of each kind in total.
                const int kind = (t + i) % 4;
                auto res =
                    kind == 0   ? c.Get(httplib::append_query_params(
                                      "/api/speech", {{"text", "Hello friend"}, {"lang", "en-US"}, {"tone", "sad"}}))
                    : kind == 1 ? c.Get(httplib::append_query_params(
                                      "/api/speech", {{"text", "你好朋友"}, {"lang", "zh-CN"}, {"tone", "happy"}}))
                    : kind == 2 ? c.Post("/api/recog", silence, "audio/wav")
                                : c.Get("/api/emotion?say=wow");
                // A failure is left out of the count instead of asserted; it shows up as a total
                // below 24.
                if (!res || res->status != 200) continue;
                // Kinds 0 and 1 are speech, whose WAV must also parse: a status of 200 alone would
                // not show sound mixed up or cut short by another request.
                if (kind < 2 && !petbackend::readWav(res->body).ok) continue;
                ++good;
            }
        });
    }
    // The threads use locals of this test by reference, and the count is final only once they have
    // ended.
    for (auto& th : threads) th.join();
    // 6 threads with 4 requests each.
    EXPECT_EQ(good, 24);
}

// ---- refusals

TEST_F(BackendServerTest, BadRequestsGetA4xxWithAShortMessage) {
    std::string oversizedHeader = wavBytes({}, std::string(100, '\0'));
    // Bytes 40 to 43 hold the data size, low byte first. Setting the lower two turns 100 into
    // 65535, while only 100 bytes follow the header.
    oversizedHeader[40] = '\xff', oversizedHeader[41] = '\xff';  // data size far past the end
    // `says` is a piece of text the answer must contain, so a refusal for the wrong reason fails
    // even with the right status. Of the built bodies, the truncated one declares 1000 data bytes
    // but keeps 600 - 44 = 556, and the overlong one has 8000 * 61 samples at 8000 Hz, which is 61
    // seconds.
    struct Case {
        const char* what;
        std::string method, target, body, type;
        int status;
        const char* says;
    } cases[] = {
        {"whichlang without text", "GET", "/api/whichlang", "", "", 400, "text"},
        {"translate without to", "GET", "/api/translate?text=hi", "", "", 400, "to"},
        {"emotion without say", "GET", "/api/emotion?text=hi", "", "", 400, "say"},
        {"speech without lang", "GET", "/api/speech?text=hi&tone=happy", "", "", 400, "lang"},
        {"speech of nothing", "GET", "/api/speech?text=%20&lang=en-US&tone=", "", "", 400, "empty"},
        {"speech in an unknown language", "GET", "/api/speech?text=hi&lang=xx-nope&tone=", "", "", 400, "language"},
        {"speech language as a path", "GET", "/api/speech?text=hi&lang=..%2F..%2Fetc&tone=", "", "", 400, "language"},
        {"text that is not UTF-8", "GET", "/api/whichlang?text=%FF%FE", "", "", 400, "UTF-8"},
        {"unknown route", "GET", "/api/nothing", "", "", 404, "unknown route"},
        {"recognise by GET", "GET", "/api/recog", "", "", 405, "POST"},
        {"speech by POST", "POST", "/api/speech?text=hi&lang=en-US", "", "text/plain", 405, "GET"},
        {"chat by PUT", "PUT", "/v1/chat/completions", "{}", "application/json", 405, "POST"},
        {"garbage WAV", "POST", "/api/recog", "this is not audio at all", "audio/wav", 400, "WAV"},
        {"empty body", "POST", "/api/recog", "", "audio/wav", 400, "WAV"},
        {"truncated WAV", "POST", "/api/recog", wavBytes({}, std::string(1000, '\1')).substr(0, 600), "audio/wav", 400,
         "truncated"},
        {"data size past the end", "POST", "/api/recog", oversizedHeader, "audio/wav", 400, "truncated"},
        {"8-bit WAV", "POST", "/api/recog", wavBytes({1, 1, 16000, 8}, std::string(1600, '\x80')), "audio/wav", 400,
         "8-bit"},
        {"float WAV", "POST", "/api/recog", wavBytes({3, 1, 16000, 32}, std::string(6400, '\0')), "audio/wav", 400,
         "not PCM"},
        {"not a WAV type", "POST", "/api/recog", wavOf({0, 0}, 16000, 1), "text/plain", 415, "audio/wav"},
        {"an hour of audio", "POST", "/api/recog", wavOf(std::vector<int16_t>(8000 * 61), 8000, 1), "audio/wav", 413,
         "seconds"},
        {"chat that is not JSON", "POST", "/v1/chat/completions", "{not json", "application/json", 400, "JSON"},
        {"chat without a user message", "POST", "/v1/chat/completions",
         R"({"messages":[{"role":"system","content":"x"}]})", "application/json", 400, "user"},
        {"chat content not text", "POST", "/v1/chat/completions", R"({"messages":[{"role":"user","content":5}]})",
         "application/json", 400, "content"},
    };
    for (const auto& c : cases) {
        // Methods other than GET and PUT are sent as POST, so a case with a new method needs a
        // branch here. GET ignores the body and type.
        auto res = c.method == "GET"   ? client().Get(c.target)
                   : c.method == "PUT" ? client().Put(c.target, c.body, c.type)
                                       : client().Post(c.target, c.body, c.type);
        // A result that converts to true means an HTTP answer arrived; a dropped connection would
        // stop the test here.
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        EXPECT_NE(res->body.find(c.says), std::string::npos) << c.what << ": " << res->body;
        // Keeps the message short, so an answer that echoes a large request back would fail.
        EXPECT_LT(res->body.size(), 300u) << c.what;
    }
    // And it still serves.
    auto res = get("/api/whichlang", {{"text", "Hello"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// Sizes on both sides of a 4096-byte cap: 4000 samples make 44 + 8000 = 8044 bytes, 1000 samples
// make 2044. The refusal must name the cap.
TEST(BackendLimitsTest, BodiesOverTheCapAreRefusedWith413) {
    petbackend::ServerOptions options;
    options.maxBodyBytes = 4096;
    auto server = startServer(options);
    auto client = clientFor(*server);
    auto res = client.Post("/api/recog", wavOf(std::vector<int16_t>(4000), 16000, 1), "audio/wav");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_NE(res->body.find("4096"), std::string::npos) << res->body;
    // A body within the cap goes through.
    res = client.Post("/api/recog", wavOf(std::vector<int16_t>(1000), 16000, 1), "audio/wav");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

// ---- loopback only

TEST(BackendLoopbackTest, OnlyLoopbackPeersCount) {
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},        {"127.1.2.3", true},     {"::1", true},      {"::ffff:127.0.0.1", true},
                 {"10.0.0.5", false},        {"192.168.1.20", false}, {"0.0.0.0", false}, {"::", false},
                 {"::ffff:10.0.0.1", false}, {"128.0.0.1", false},    {"", false},        {"localhost", false},
                 {"fe80::1", false}};
    for (const auto& c : cases) EXPECT_EQ(petbackend::isLoopbackAddress(c.address), c.loopback) << c.address;
}

// The service listens on 127.0.0.1 only, as its listening socket itself says: every socket of
// this process that listens on the service's port is bound to a loopback address. No traffic
// goes anywhere for this.
TEST(BackendLoopbackTest, TheListeningSocketIsBoundToLoopbackOnly) {
    auto server = startServer();
    std::vector<std::string> listening;
    // Caps the scan, as the limit on open descriptors can be very large.
    const long maxFd = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < maxFd; ++fd) {
        int accepting = 0;
        socklen_t size = sizeof accepting;
        // Skips numbers that are not open, descriptors that are not sockets (the call fails for
        // both) and sockets that are not listening.
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || !accepting) continue;
        // sockaddr_storage has room for either address family; ss_family then tells which one to
        // read it as.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        // Stays 0 for other families, such as Unix sockets, so they cannot match the service's
        // port.
        int port = 0;
        if (bound.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(bound);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (bound.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(bound);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        // Other listening sockets of the process are passed over; only the service's port matters.
        if (port == server->port()) listening.emplace_back(text);
    }
    // Exactly one: none would mean the scan missed the service, and a second would be another
    // address open on the same port.
    ASSERT_EQ(listening.size(), 1u) << "listening sockets on the service's port";
    EXPECT_EQ(listening[0], "127.0.0.1");
    EXPECT_TRUE(petbackend::isLoopbackAddress(listening[0]));
}

// ---- life cycle

TEST(BackendLifecycleTest, APortInUseIsReportedAndStopFreesIt) {
    auto first = startServer();
    // Set up before the second server starts, so its failure message is caught. Being declared
    // earlier than `second` and `third`, it is also destroyed after them.
    LogCapture logs;
    petbackend::ServerOptions options;
    options.port = first->port();
    petbackend::Server second(options);
    EXPECT_FALSE(second.start());
    // The message must name the port, so whoever reads the log knows which one is taken.
    EXPECT_TRUE(logs.contains(std::to_string(first->port())));
    const int port = first->port();
    first->stop();
    first->stop();  // twice is harmless
    // Uses the same options as the server that failed, so the only thing that changed is that the
    // first one let go of the port.
    petbackend::Server third(options);
    EXPECT_TRUE(third.start());
    EXPECT_EQ(third.port(), port);
    auto res = clientFor(third).Get("/api/whichlang?text=hello");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// The first question does not wait for the model: it is loaded once the service starts, before
// anything is asked (in a process of its own, as each test runs, nothing had loaded it before).
TEST(BackendLifecycleTest, TheRecognitionModelIsLoadedWhenTheServiceStarts) {
    auto server = startServer();
    // Looks every 10 ms for up to 30 s and leaves as soon as the model is ready. No request is
    // sent meanwhile, since one could cause the load this test wants to see happen by itself.
    for (int i = 0; i < 3000 && !petbackend::recognizerPrepared(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked again because the loop also ends when the time runs out.
    EXPECT_TRUE(petbackend::recognizerPrepared());
}

TEST(BackendLifecycleTest, AStoppedServerStartsAgain) {
    petbackend::Server server({});
    ASSERT_TRUE(server.start());
    server.stop();
    ASSERT_TRUE(server.start());
    // The client is made after the second start, so it takes the address the server has now; the
    // port need not be the one from the first start.
    auto res = clientFor(server).Get("/api/translate?text=a&to=b");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "a");
}

}  // namespace
