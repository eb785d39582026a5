#include "backend/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "backend/chat.h"
#include "backend/emotion.h"
#include "backend/language.h"
#include "backend/log.h"
#include "backend/loopback.h"
#include "backend/recognizer.h"
#include "backend/speech.h"
#include "backend/wav.h"

namespace petbackend {

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kJsonType = "application/json";
// Worker threads: recognition takes a while, and the game may fetch speech meanwhile. An idle
// kept-alive connection holds a worker until its time-out, so there are a few spare.
constexpr std::size_t kWorkers = 8;
constexpr time_t kKeepAliveSeconds = 2;
// A request line and its headers; the library's own limits are per line.
constexpr std::size_t kMaxHeadBytes = 64u << 10;
// One write of an answer; the client is on this machine and reads at once.
constexpr auto kWriteTime = std::chrono::seconds(10);
// How often a wait looks whether the server is stopping.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
// After a refusal the rest of what the client sends is read and dropped for this long, so that
// it reads the answer instead of a reset connection.
constexpr auto kLingerTime = std::chrono::milliseconds(250);
// The game records at most ten seconds; a minute bounds the work one request can ask for.
constexpr std::size_t kMaxRecognitionSeconds = 60;

void fail(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(message + "\n", kTextType);
}

// The value of a query key that must be there and be text; false (and a 400) otherwise.
bool requiredParam(const httplib::Request& req, httplib::Response& res, const char* key, std::string& value) {
    if (!req.has_param(key)) {
        fail(res, 400, std::string("missing query key \"") + key + "\"");
        return false;
    }
    value = req.get_param_value(key);
    if (!isValidUtf8(value)) {
        fail(res, 400, std::string("query key \"") + key + "\" is not UTF-8 text");
        return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// Why a connection stopped being read before its request was whole.
enum class Refusal { None, HeadTooLarge, BodyTooLarge, TooSlow, Stopping };

struct ConnectionLimits {
    std::size_t maxBodyBytes = 0;
    std::chrono::milliseconds requestReadTime{0};
    std::chrono::milliseconds writeTime{0};
};

// One client connection as the library reads and writes it. What it adds to the library's own
// stream: each request must arrive whole within one time limit (the library's limit is per
// read, so a byte now and then kept a worker for ever); the bytes of a request are counted as
// they are handed over, whatever the framing (the library's cap held for a declared length
// only, and read a chunked body whole); and a stopping server ends every wait at once.
class Connection final : public httplib::Stream {
public:
    Connection(int sock, const ConnectionLimits& limits, const std::atomic<bool>& stopping)
        : sock_(sock), limits_(limits), stopping_(stopping) {}

    // Waits for the next request's first byte: false when the client is gone or stays quiet for
    // `idle`, or the server is stopping.
    bool awaitRequest(std::chrono::milliseconds idle) {
        if (begin_ < end_) return true;
        return waitFor(POLLIN, Clock::now() + idle, false);
    }
    void beginRequest() {
        refusal_ = Refusal::None;
        closeAfter_ = false;
        inBody_ = false;
        delivered_ = 0;
        written_ = 0;
        deadline_ = Clock::now() + limits_.requestReadTime;
    }
    // The head has been read; what follows is the body.
    void beginBody() {
        inBody_ = true;
        delivered_ = 0;
    }
    void refuse(Refusal why) {
        if (refusal_ == Refusal::None) refusal_ = why;
    }
    Refusal refusal() const { return refusal_; }
    void closeAfterAnswer() { closeAfter_ = true; }
    bool closesAfterAnswer() const { return closeAfter_; }
    bool answered() const { return written_ > 0; }

    // Reads and drops what the client still sends, for a short while, after the answer.
    void linger() {
        ::shutdown(sock_, SHUT_WR);
        const auto until = Clock::now() + kLingerTime;
        while (waitFor(POLLIN, until, false)) {
            if (::recv(sock_, buffer_.data(), buffer_.size(), 0) <= 0) return;
        }
    }

    bool is_readable() const override { return begin_ < end_ || pollOnce(POLLIN); }
    bool is_writable() const override { return pollOnce(POLLOUT); }

    ssize_t read(char* ptr, std::size_t size) override {
        if (refusal_ != Refusal::None) return -1;
        if (size == 0) return 0;
        const std::size_t limit = inBody_ ? limits_.maxBodyBytes : kMaxHeadBytes;
        if (delivered_ >= limit) {
            refuse(inBody_ ? Refusal::BodyTooLarge : Refusal::HeadTooLarge);
            return -1;
        }
        size = std::min(size, limit - delivered_);
        if (begin_ == end_) {
            if (!waitFor(POLLIN, deadline_, true)) return -1;
            // A large read goes straight to the caller.
            if (size >= buffer_.size()) {
                const ssize_t n = receive(ptr, size);
                if (n > 0) delivered_ += static_cast<std::size_t>(n);
                return n;
            }
            const ssize_t n = receive(buffer_.data(), buffer_.size());
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        delivered_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (!waitFor(POLLOUT, Clock::now() + limits_.writeTime, false)) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n > 0) written_ += static_cast<std::size_t>(n);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) describe(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) describe(a, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    static void describe(const sockaddr_storage& a, std::string& ip, int& port) {
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        ip = text;
    }

    ssize_t receive(char* into, std::size_t size) {
        ssize_t n;
        do {
            n = ::recv(sock_, into, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    bool pollOnce(short events) const {
        pollfd p{sock_, events, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // Waits in short slices, so that a stop is seen at once; `forRequest`: running out of time
    // is the request's fault (it did not arrive within its limit).
    bool waitFor(short events, Clock::time_point until, bool forRequest) {
        for (;;) {
            if (stopping_) {
                refuse(Refusal::Stopping);
                return false;
            }
            const auto now = Clock::now();
            if (now >= until) {
                if (forRequest) refuse(Refusal::TooSlow);
                return false;
            }
            const auto slice = std::min<Clock::duration>(until - now, kWaitSlice);
            pollfd p{sock_, events, 0};
            const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
            const int r = ::poll(&p, 1, timeout);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
    }

    int sock_;
    const ConnectionLimits& limits_;
    const std::atomic<bool>& stopping_;
    std::array<char, 16384> buffer_{};
    std::size_t begin_ = 0, end_ = 0;
    Refusal refusal_ = Refusal::None;
    bool closeAfter_ = false;
    bool inBody_ = false;
    std::size_t delivered_ = 0, written_ = 0;
    Clock::time_point deadline_{};
};

// The connection a worker thread is serving now, for the handlers the library calls on it.
thread_local Connection* currentConnection = nullptr;

// The library's server with its connection loop replaced by one over `Connection`, which also
// turns Nagle's algorithm off: the library writes head and body apart, and the body waited for
// the client's delayed acknowledgement (about 40 ms a request on a kept-alive connection).
class BoundedServer final : public httplib::Server {
public:
    explicit BoundedServer(ConnectionLimits limits) : limits_(limits) {}

    // Ends every wait and read in flight; the library's stop then closes the listening socket.
    void shutDown() {
        stopping_ = true;
        stop();
    }

private:
    bool process_and_close_socket(socket_t sock) override {
        int yes = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Connection connection(sock, limits_, stopping_);
        bool ok = true;
        const std::size_t maxRequests = std::max<std::size_t>(1, keep_alive_max_count_);
        for (std::size_t served = 0; served < maxRequests && !stopping_; ++served) {
            if (!connection.awaitRequest(std::chrono::seconds(keep_alive_timeout_sec_))) break;
            connection.beginRequest();
            bool closed = false;
            currentConnection = &connection;
            ok = process_request(connection, served + 1 == maxRequests, closed,
                                 [&connection](httplib::Request&) { connection.beginBody(); });
            currentConnection = nullptr;
            if (const Refusal why = connection.refusal(); why != Refusal::None) {
                if (why == Refusal::Stopping) break;
                // Refused before the library had a request to answer: answered here.
                if (!connection.answered()) answerRefusal(connection, why);
                connection.linger();
                break;
            }
            if (connection.closesAfterAnswer()) {
                connection.linger();
                break;
            }
            if (!ok || closed) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    void answerRefusal(Connection& connection, Refusal why) const;

    ConnectionLimits limits_;
    std::atomic<bool> stopping_{false};
};

struct RefusalAnswer {
    int status;
    const char* reason;
    std::string message;
};

RefusalAnswer refusalAnswer(Refusal why, const ConnectionLimits& limits) {
    switch (why) {
        case Refusal::HeadTooLarge:
            return {431, "Request Header Fields Too Large",
                    "request line and headers larger than " + std::to_string(kMaxHeadBytes) + " bytes"};
        case Refusal::BodyTooLarge:
            return {413, "Payload Too Large",
                    "request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes"};
        case Refusal::TooSlow:
        default:
            return {
                408, "Request Timeout",
                "the request did not arrive whole within " + std::to_string(limits.requestReadTime.count()) + " ms"};
    }
}

void BoundedServer::answerRefusal(Connection& connection, Refusal why) const {
    const RefusalAnswer a = refusalAnswer(why, limits_);
    const std::string body = a.message + "\n";
    const std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + a.reason +
                             "\r\nContent-Type: " + kTextType + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    const std::string all = head + body;
    for (std::size_t at = 0; at < all.size();) {
        const ssize_t n = connection.write(all.data() + at, all.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

// The declared body length when there is one and it is a number.
std::optional<uint64_t> declaredLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

struct Server::State {
    explicit State(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    std::unique_ptr<BoundedServer> server;  // made anew by each start
    std::thread thread;
    std::thread preload;
    std::mutex lifecycle;
    int port = 0;
    bool started = false;
    std::atomic<bool> listenEnded{false};

    void routes();
    void prepareRecognizer() {
        if (!preload.joinable() && !recognizerPrepared()) preload = std::thread([] { preloadRecognizer(); });
    }
    void whichlang(const httplib::Request& req, httplib::Response& res);
    void translate(const httplib::Request& req, httplib::Response& res);
    void emotion(const httplib::Request& req, httplib::Response& res);
    void speech(const httplib::Request& req, httplib::Response& res);
    void recog(const httplib::Request& req, httplib::Response& res);
    void chat(const httplib::Request& req, httplib::Response& res);
    std::optional<UpstreamAddress> upstream;
};

void Server::State::routes() {
    ConnectionLimits limits;
    limits.maxBodyBytes = options.maxBodyBytes;
    limits.requestReadTime = options.requestReadTime;
    limits.writeTime = kWriteTime;
    server = std::make_unique<BoundedServer>(limits);
    auto& http = *server;
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // httplib's default also sets SO_REUSEPORT, with which a second server (or another program
    // of the same user) could bind the same port and take a share of the game's requests.
    http.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(options.maxBodyBytes);
    http.set_keep_alive_timeout(kKeepAliveSeconds);

    const std::size_t cap = options.maxBodyBytes;
    // A declared length over the cap is refused before the body is read; the connection closes.
    auto overCap = [cap](const httplib::Request& req) {
        const auto length = declaredLength(req);
        if (!length || *length <= cap) return false;
        if (currentConnection) currentConnection->refuse(Refusal::BodyTooLarge);
        return true;
    };
    http.set_expect_100_continue_handler([overCap](const httplib::Request& req, httplib::Response& res) {
        if (!overCap(req)) return 100;
        res.status = 413;
        return 413;
    });
    // The socket is bound to 127.0.0.1 already; this also holds if that ever changes.
    http.set_pre_routing_handler([overCap](const httplib::Request& req, httplib::Response& res) {
        using Answer = httplib::Server::HandlerResponse;
        // Answered without reading the body: what follows on the connection is not a request.
        auto answered = [&res] {
            if (currentConnection) currentConnection->closeAfterAnswer();
            res.set_header("Connection", "close");
            return Answer::Handled;
        };
        if (!isLoopbackAddress(req.remote_addr)) {
            log::warning("refused a request from " + req.remote_addr + ": only loopback clients are served");
            fail(res, 403, "only clients on this machine are served");
            return answered();
        }
        if (overCap(req)) {
            res.status = 413;
            return answered();
        }
        // The library would inflate a compressed body past any cap; the game sends none.
        if (const std::string coding = req.get_header_value("Content-Encoding");
            !coding.empty() && coding != "identity") {
            fail(res, 415, "compressed request bodies (Content-Encoding " + coding + ") are not accepted");
            return answered();
        }
        return Answer::Unhandled;
    });
    http.set_error_handler([cap, limits](const httplib::Request& req, httplib::Response& res) {
        // A request cut off while it was read: the library only knows that the read failed.
        if (currentConnection && currentConnection->refusal() != Refusal::None &&
            currentConnection->refusal() != Refusal::Stopping) {
            const RefusalAnswer a = refusalAnswer(currentConnection->refusal(), limits);
            fail(res, a.status, a.message);
            res.set_header("Connection", "close");
            return;
        }
        if (!res.body.empty()) return;
        switch (res.status) {
            case 404:
                fail(res, 404, "unknown route " + req.path);
                break;
            case 413:
                fail(res, 413, "request body larger than " + std::to_string(cap) + " bytes");
                break;
            case 414:
                fail(res, 414, "request address too long");
                break;
            default:
                fail(res, res.status, "bad request");
                break;
        }
    });
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown failure";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log::error("request " + req.path + " failed: " + what);
        fail(res, 500, "internal error");
    });

    auto bind = [this](void (State::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
    };
    auto wrongMethod = [](const char* allowed) {
        return [allowed](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Allow", allowed);
            fail(res, 405, req.path + " takes " + allowed);
        };
    };
    http.Get("/api/whichlang", bind(&State::whichlang));
    http.Get("/api/translate", bind(&State::translate));
    http.Get("/api/emotion", bind(&State::emotion));
    http.Get("/api/speech", bind(&State::speech));
    http.Post("/api/recog", bind(&State::recog));
    http.Post("/v1/chat/completions", bind(&State::chat));
    for (const char* path : {"/api/whichlang", "/api/translate", "/api/emotion", "/api/speech"}) {
        http.Post(path, wrongMethod("GET"));
        http.Put(path, wrongMethod("GET"));
        http.Delete(path, wrongMethod("GET"));
        http.Patch(path, wrongMethod("GET"));
    }
    for (const char* path : {"/api/recog", "/v1/chat/completions"}) {
        http.Get(path, wrongMethod("POST"));
        http.Put(path, wrongMethod("POST"));
        http.Delete(path, wrongMethod("POST"));
        http.Patch(path, wrongMethod("POST"));
    }
}

void Server::State::whichlang(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("text")) {
        fail(res, 400, "missing query key \"text\"");
        return;
    }
    // The opening is cut at ten UTF-16 units by the caller, which may split the last character:
    // a broken tail is dropped, anything else that is not UTF-8 is refused.
    std::string text = req.get_param_value("text");
    const std::size_t sent = text.size();
    for (int i = 0; i < 3 && !text.empty() && !isValidUtf8(text) && static_cast<unsigned char>(text.back()) >= 0x80;
         ++i)
        text.pop_back();
    if (!isValidUtf8(text) || (text.empty() && sent > 0)) {
        fail(res, 400, "query key \"text\" is not UTF-8 text");
        return;
    }
    res.set_content(identifyLanguage(text), kTextType);
}

void Server::State::translate(const httplib::Request& req, httplib::Response& res) {
    std::string text, to;
    if (!requiredParam(req, res, "text", text) || !requiredParam(req, res, "to", to)) return;
    // No translation data ships with the service: the text comes back as it is, and says so.
    res.set_header("X-Translation", "identity");
    res.set_content(text, kTextType);
}

void Server::State::emotion(const httplib::Request& req, httplib::Response& res) {
    std::string say;
    if (!requiredParam(req, res, "say", say)) return;
    res.set_content(emotionAnswer(say), kTextType);
}

void Server::State::speech(const httplib::Request& req, httplib::Response& res) {
    std::string text, lang, tone;
    if (!requiredParam(req, res, "text", text) || !requiredParam(req, res, "lang", lang)) return;
    // The story reader sends an empty tone when it found no label; a missing one is the same.
    if (req.has_param("tone") && !requiredParam(req, res, "tone", tone)) return;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        fail(res, 400, "nothing to say: \"text\" is empty");
        return;
    }
    SpeechResult spoken = synthesize(text, lang, tone);
    if (!spoken.ok) {
        fail(res, spoken.status, spoken.error);
        return;
    }
    res.set_content(std::move(spoken.wav), "audio/wav");
}

void Server::State::recog(const httplib::Request& req, httplib::Response& res) {
    const std::string type = req.get_header_value("Content-Type");
    if (!type.empty() && !type.starts_with("audio/") && !type.starts_with("application/octet-stream")) {
        fail(res, 415, "expected a WAV body with Content-Type audio/wav, got " + type);
        return;
    }
    WavReadResult wav = readWav(req.body);
    if (!wav.ok) {
        fail(res, 400, wav.error);
        return;
    }
    const auto& audio = wav.audio;
    const std::size_t frames = audio.samples.size() / static_cast<std::size_t>(audio.channels);
    if (frames > kMaxRecognitionSeconds * static_cast<std::size_t>(audio.sampleRate)) {
        fail(res, 413, "audio longer than " + std::to_string(kMaxRecognitionSeconds) + " seconds");
        return;
    }
    std::vector<int16_t> mono = toMono(audio, kRecognitionRate);
    if (mono.empty() && frames > 0) {
        fail(res, 500, "could not convert the audio to " + std::to_string(kRecognitionRate) + " Hz");
        return;
    }
    RecognitionResult heard = recognize(mono);
    if (!heard.ok) {
        log::error("recognition: " + heard.error);
        fail(res, 503, heard.error);
        return;
    }
    res.set_content(nlohmann::json{{"text", heard.text}}.dump(), kJsonType);
}

void Server::State::chat(const httplib::Request& req, httplib::Response& res) {
    ChatAnswer answer;
    if (!upstream) {
        answer = offlineChat(req.body);
    } else if (const auto parsed = nlohmann::json::parse(req.body, nullptr, false);
               parsed.is_discarded() || !parsed.is_object()) {
        answer = {
            400, kJsonType,
            nlohmann::json{{"error", {{"message", "the body is not a JSON object"}, {"type", "invalid_request_error"}}}}
                .dump()};
    } else {
        UpstreamSettings settings;
        settings.address = *upstream;
        settings.key = options.upstreamChatKey;
        settings.maxAnswerBytes = options.maxBodyBytes;
        answer = forwardChat(settings, req.body);
    }
    res.status = answer.status;
    res.set_content(std::move(answer.body), answer.contentType);
}

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}

Server::~Server() {
    stop();
}

bool Server::start() {
    std::lock_guard lock(state_->lifecycle);
    if (state_->started) return true;
    auto& s = *state_;
    if (!s.options.upstreamChatUrl.empty()) {
        s.upstream = parseUpstream(s.options.upstreamChatUrl);
        // The address itself is not logged: it may carry what should have been the key.
        if (!s.upstream) {
            log::error("cannot start: the upstream chat address is not an http(s) URL without credentials");
            return false;
        }
    }
    s.routes();
    const int requested = s.options.port;
    if (requested < 0 || requested > 65535) {
        log::error("cannot listen: port " + std::to_string(requested) + " is out of range");
        return false;
    }
    int bound = 0;
    if (requested == 0) {
        bound = s.server->bind_to_any_port("127.0.0.1");
    } else if (s.server->bind_to_port("127.0.0.1", requested)) {
        bound = requested;
    }
    if (bound <= 0) {
        log::error("cannot listen on 127.0.0.1:" + std::to_string(requested) + " (in use or not permitted)");
        return false;
    }
    s.port = bound;
    s.started = true;
    s.listenEnded = false;
    s.thread = std::thread([&s] {
        if (!s.server->listen_after_bind()) log::error("the server on port " + std::to_string(s.port) + " stopped");
        s.listenEnded = true;
    });
    if (s.options.preloadRecognizer) s.prepareRecognizer();
    // httplib's stop() does nothing until the accept loop runs, so a stop right after start
    // would leave the thread waiting for a connection for ever.
    while (!s.server->is_running() && !s.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Server::stop() {
    std::lock_guard lock(state_->lifecycle);
    if (!state_->started) return;
    state_->server->shutDown();
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->preload.joinable()) state_->preload.join();
    state_->started = false;
}

void Server::prepareRecognizer() {
    std::lock_guard lock(state_->lifecycle);
    if (state_->started) state_->prepareRecognizer();
}

int Server::port() const {
    return state_->port;
}

std::string Server::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

}  // namespace petbackend
