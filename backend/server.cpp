#include "backend/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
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
// A client that stops sending mid-request is dropped after this long.
constexpr time_t kReadTimeoutSeconds = 10;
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

}  // namespace

struct Server::State {
    explicit State(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    std::unique_ptr<httplib::Server> server;  // made anew by each start
    std::thread thread;
    std::mutex lifecycle;
    int port = 0;
    bool started = false;
    std::atomic<bool> listenEnded{false};

    void routes();
    void whichlang(const httplib::Request& req, httplib::Response& res);
    void translate(const httplib::Request& req, httplib::Response& res);
    void emotion(const httplib::Request& req, httplib::Response& res);
    void speech(const httplib::Request& req, httplib::Response& res);
    void recog(const httplib::Request& req, httplib::Response& res);
    void chat(const httplib::Request& req, httplib::Response& res);
    std::optional<UpstreamAddress> upstream;
};

void Server::State::routes() {
    server = std::make_unique<httplib::Server>();
    auto& http = *server;
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // httplib's default also sets SO_REUSEPORT, with which a second server (or another program
    // of the same user) could bind the same port and take a share of the game's requests.
    http.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(options.maxBodyBytes);
    http.set_read_timeout(kReadTimeoutSeconds, 0);
    http.set_keep_alive_timeout(kKeepAliveSeconds);

    // The socket is bound to 127.0.0.1 already; this also holds if that ever changes.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (isLoopbackAddress(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
        log::warning("refused a request from " + req.remote_addr + ": only loopback clients are served");
        fail(res, 403, "only clients on this machine are served");
        return httplib::Server::HandlerResponse::Handled;
    });
    const std::size_t cap = options.maxBodyBytes;
    http.set_error_handler([cap](const httplib::Request& req, httplib::Response& res) {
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
    // httplib's stop() does nothing until the accept loop runs, so a stop right after start
    // would leave the thread waiting for a connection for ever.
    while (!s.server->is_running() && !s.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Server::stop() {
    std::lock_guard lock(state_->lifecycle);
    if (!state_->started) return;
    state_->server->stop();
    if (state_->thread.joinable()) state_->thread.join();
    state_->started = false;
}

int Server::port() const {
    return state_->port;
}

std::string Server::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

}  // namespace petbackend
