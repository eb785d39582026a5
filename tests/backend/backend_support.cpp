/*
 * Builds what the tests run on: started servers, clients with time limits, a recorder for log
 * lines and WAV bytes put together field by field. Sample vectors go through wavOf into wavBytes,
 * and samplesOf goes the other way through the service's own reader. The recorder takes over the
 * log sink for its lifetime, and one mutex guards its lines between writers and readers.
 */
#include "tests/backend/backend_support.h"

#include <gtest/gtest.h>

#include <utility>

#include "backend/wav.h"

namespace backend_support {

std::unique_ptr<petbackend::Server> startServer(petbackend::ServerOptions options) {
    auto server = std::make_unique<petbackend::Server>(std::move(options));
    // A non-fatal check, because ASSERT_TRUE needs a function returning void; the server is
    // returned even when it did not start.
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
    // setSink hands back the sink it replaces, kept for the destructor. The lambda holds this, so
    // the object must stay where it is while installed.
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

// Low byte first, as RIFF wants: 0x1234 is written as 34 12. Bits above the low sixteen are
// dropped.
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
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 100 data
    // bytes give 136.
    put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, shape.format);
    put16(out, shape.channels);
    put32(out, shape.rate);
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

}  // namespace backend_support
