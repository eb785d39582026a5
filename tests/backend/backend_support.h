#pragma once
// What the service's tests share: a started server, the service's log lines, WAV bytes of any
// shape (also wrong ones) and speech made by the service itself.
#include <httplib.h>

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

}  // namespace backend_support
