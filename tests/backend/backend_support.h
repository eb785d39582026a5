#pragma once
// What the service's tests share: a started server, the service's log lines, WAV bytes of any
// shape (also wrong ones) and speech made by the service itself.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backend/log.h"
#include "backend/server.h"

namespace backend_support {

// A server on a port the system picks; fails the test when it cannot start.
std::unique_ptr<petbackend::Server> startServer(petbackend::ServerOptions options = {});

// A client for the server with time limits long enough for recognition.
httplib::Client clientFor(const petbackend::Server& server);

// Collects the service's log lines while alive (they come from the server's threads too).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    petbackend::log::Sink previous_;
};

struct WavShape {
    uint16_t format = 1;  // 1 PCM, 3 float
    uint16_t channels = 1;
    uint32_t rate = 16000;
    uint16_t bits = 16;
};
// A 44-byte-header WAV holding `data` as its sample bytes, described by `shape`.
std::string wavBytes(const WavShape& shape, std::string_view data);
std::string wavOf(const std::vector<int16_t>& samples, int rate, int channels);

// Mono 16-bit samples of a WAV the service wrote (its speech answers).
std::vector<int16_t> samplesOf(const std::string& wav, int& rate);

// A client on a plain socket to 127.0.0.1, for what no HTTP library sends: trickled requests,
// chunked bodies past a cap, huge heads. Every wait is bounded.
class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes);
    // Whether the server has answered or closed the connection within `wait`.
    bool answeredWithin(std::chrono::milliseconds wait);

    struct Answer {
        int status = 0;       // 0: the connection closed without an HTTP answer
        std::string text;     // everything received
        bool closed = false;  // the server closed the connection after it
    };
    // Reads until the server closes the connection or `limit` has passed.
    Answer readAnswer(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int fd_ = -1;
};

// Sends `head`, then one byte of `filler` every `every` until the server answers or closes, or
// `maxBytes` have gone; a request that never becomes whole.
struct TrickleResult {
    int sent = 0;         // filler bytes sent
    bool cutOff = false;  // the server answered or closed before the client gave up
    int status = 0;       // the answer's status, 0 for none
};
TrickleResult trickle(int port, const std::string& head, int maxBytes, std::chrono::milliseconds every,
                      std::atomic<int>* started = nullptr);

}  // namespace backend_support
