/*
 * Gives the backend tests a running server and two kinds of client: an httplib one for whole
 * requests, and a plain socket that can send broken or unfinished ones. trickle drives the socket
 * client a byte at a time, using its poll both as the pause between bytes and as the check for an
 * early answer. The WAV helpers build bytes from a described shape and read them back through
 * readWav. LogCapture swaps the log sink for one that stores lines under a mutex and puts the
 * earlier sink back when destroyed, so nested captures must end in reverse order.
 */
#include "tests/backend/backend_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "backend/wav.h"

namespace backend_support {

std::unique_ptr<petbackend::Server> startServer(petbackend::ServerOptions options) {
    auto server = std::make_unique<petbackend::Server>(std::move(options));
    EXPECT_TRUE(server->start());
    return server;
}

httplib::Client clientFor(const petbackend::Server& server) {
    httplib::Client client(server.baseUrl());
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);
    return client;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the object must outlive its time as the sink. The text arrives as
    // a view and is copied into a string of our own.
    previous_ = petbackend::log::setSink([this](petbackend::log::Level, std::string_view text) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
    });
}

LogCapture::~LogCapture() {
    petbackend::log::setSink(std::move(previous_));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

namespace {

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::string wavBytes(const WavShape& shape, std::string_view data) {
    const uint32_t bytesPerSample = shape.bits / 8u;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 100 data bytes give 136.
    put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, shape.format);
    put16(out, shape.channels);
    put32(out, shape.rate);
    // Bytes per second, then bytes per frame: the default shape gives 16000 * 1 * 2 = 32000 and 2.
    put32(out, shape.rate * shape.channels * bytesPerSample);
    put16(out, shape.channels * bytesPerSample);
    put16(out, shape.bits);
    out += "data";
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

std::string wavOf(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string data;
    for (int16_t s : samples) put16(data, static_cast<uint16_t>(s));
    return wavBytes({1, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16}, data);
}

std::vector<int16_t> samplesOf(const std::string& wav, int& rate) {
    auto read = petbackend::readWav(wav);
    EXPECT_TRUE(read.ok) << read.error;
    rate = read.audio.sampleRate;
    return read.audio.samples;
}

RawClient::RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A send the server stops reading gives up instead of waiting for ever.
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd_);
        // Back to -1, so connected() is false and the destructor does not close the descriptor a
        // second time.
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the test process.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

bool RawClient::answeredWithin(std::chrono::milliseconds wait) {
    // poll also reports a hang-up or an error, though only POLLIN is asked for, so a closed
    // connection counts as answered.
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

RawClient::Answer RawClient::readAnswer(std::chrono::milliseconds limit) {
    Answer a;
    const auto until = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !answeredWithin(left)) break;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            a.closed = true;
            break;
        }
        a.text.append(buffer, static_cast<std::size_t>(n));
    }
    // In "HTTP/1.1 413 ..." the status is the three characters from index 9, hence at least 12
    // characters.
    if (a.text.starts_with("HTTP/1.1 ") && a.text.size() >= 12) a.status = std::atoi(a.text.substr(9, 3).c_str());
    return a;
}

TrickleResult trickle(int port, const std::string& head, int maxBytes, std::chrono::milliseconds every,
                      std::atomic<int>* started) {
    TrickleResult r;
    RawClient client(port);
    const bool sentHead = client.send(head);
    // Counted even when the head could not be sent, so a test waiting for its clients to start is
    // not held up.
    if (started) ++*started;
    if (!sentHead) {
        r.cutOff = true;
        return r;
    }
    while (r.sent < maxBytes) {
        if (client.answeredWithin(every)) {
            r.cutOff = true;
            r.status = client.readAnswer().status;
            return r;
        }
        if (!client.send("a")) {
            r.cutOff = true;
            return r;
        }
        ++r.sent;
    }
    return r;
}

}  // namespace backend_support
