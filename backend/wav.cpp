/*
 * Turns RIFF/WAVE bytes into PCM samples and back, and reshapes PCM for recognition. readWav walks
 * the chunks, remembers what the fmt chunk says and copies the samples out on reaching data, so
 * fmt has to come first. toMono takes the resulting audio through float to one channel at the
 * requested rate, while writeWav builds a whole file in memory from mono samples. Multi-byte
 * fields pass through little-endian helpers, so the host's byte order does not matter, and no
 * state is kept between calls.
 */
#include "backend/wav.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace petbackend {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The first bytes of the PCM sub-format GUID of an extensible header.
constexpr unsigned char kPcmSubFormat[4] = {0x01, 0x00, 0x00, 0x00};

// Does no bounds check: the caller must know that at + 1 lies inside b. Going through unsigned
// char keeps a byte above 0x7F from sign-extending; bytes 80 3E give 0x3E80, which is 16000.
uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

WavReadResult refused(std::string why) {
    WavReadResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

WavReadResult readWav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return refused("not a WAV file (no RIFF/WAVE header)");
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    std::size_t at = 12;
    while (true) {
        // at never passes the end here, so the subtraction cannot wrap; that rests on the 12-byte
        // check above and the one closing the loop.
        if (bytes.size() - at < 8) return refused(haveFormat ? "no data chunk" : "no fmt chunk");
        const std::string_view id = bytes.substr(at, 4);
        const uint32_t size = u32(bytes, at + 4);
        at += 8;
        const std::size_t left = bytes.size() - at;
        if (id == "data") {
            if (!haveFormat) return refused("data chunk before the fmt chunk");
            if (size > left) return refused("truncated WAV: the data chunk runs past the end of the file");
            if (format != kFormatPcm) return refused("not PCM audio (format " + std::to_string(format) + ")");
            if (bits != 16) return refused(std::to_string(bits) + "-bit samples; 16-bit PCM is expected");
            if (channels < 1 || channels > 8) return refused(std::to_string(channels) + " channels");
            if (rate < 8000 || rate > 192000) return refused("sample rate " + std::to_string(rate) + " Hz");
            // Also protects the division below: with channels already in 1 to 8, blockAlign cannot
            // be zero.
            if (blockAlign != channels * 2) return refused("block align does not match the channels");
            WavReadResult r;
            r.ok = true;
            r.audio.sampleRate = static_cast<int>(rate);
            r.audio.channels = channels;
            // A trailing partial frame is dropped.
            const std::size_t frames = size / blockAlign;
            // For 10 data bytes of stereo, 10 / 4 gives 2 frames, so 4 samples are read from 8
            // bytes.
            r.audio.samples.resize(frames * channels);
            const std::string_view data = bytes.substr(at, frames * blockAlign);
            for (std::size_t i = 0; i < r.audio.samples.size(); ++i)
                r.audio.samples[i] = static_cast<int16_t>(u16(data, i * 2));
            return r;
        }
        if (size > left) return refused("truncated WAV: a chunk runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return refused("fmt chunk too short");
            format = u16(bytes, at);
            channels = u16(bytes, at + 2);
            rate = u32(bytes, at + 4);
            blockAlign = u16(bytes, at + 12);
            bits = u16(bytes, at + 14);
            // An extensible header keeps the real encoding in a GUID 24 bytes into the chunk,
            // hence the 40-byte minimum. A sub-format other than PCM becomes 0 and is refused once
            // the data chunk is reached.
            if (format == kFormatExtensible) {
                if (size < 40) return refused("extensible fmt chunk too short");
                format = std::memcmp(bytes.data() + at + 24, kPcmSubFormat, 4) == 0 ? kFormatPcm : 0;
            }
            haveFormat = true;
        }
        // Chunks are padded to an even length.
        at += size + (size & 1u);
        // An odd-sized last chunk without its pad byte passes the earlier size check but lands one
        // past the end; stopping here keeps the next bytes.size() - at from wrapping.
        if (at > bytes.size()) return refused("truncated WAV: a chunk runs past the end of the file");
    }
}

std::string writeWav(std::span<const int16_t> samples, int sampleRate) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 100 samples make 200 data bytes, so 236 is written
    // for a 244-byte file.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, kFormatPcm);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, the rate times the 2-byte frame: 22050 Hz gives 44100.
    put32(out, static_cast<uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> toMono(const PcmAudio& audio, int sampleRate) {
    // A default PcmAudio has zero channels; counting at least one avoids dividing by zero.
    const auto channels = static_cast<std::size_t>(std::max(1, audio.channels));
    const std::size_t frames = audio.samples.size() / channels;
    std::vector<float> mono(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += audio.samples[f * channels + c];
        // Averaging rather than summing keeps the mix within -1 to 1: stereo 16384 and 0 become
        // 0.25.
        mono[f] = sum / (32768.0f * static_cast<float>(channels));
    }
    if (audio.sampleRate != sampleRate && frames > 0) {
        const double ratio = static_cast<double>(sampleRate) / audio.sampleRate;
        // Rounds up and adds 16 spare frames so the converter has room: 1001 frames from 32000 to
        // 16000 Hz get 501 + 16 = 517.
        std::vector<float> converted(static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(frames);
        data.data_out = converted.data();
        data.output_frames = static_cast<long>(converted.size());
        data.src_ratio = ratio;
        if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) return {};
        // Cuts the buffer to what was really produced, or the unused room would end up as trailing
        // silence.
        converted.resize(static_cast<std::size_t>(data.output_frames_gen));
        mono = std::move(converted);
    }
    std::vector<int16_t> out(mono.size());
    // Resampling can overshoot full scale. The upper limit is one step below 1.0 because 1.0 would
    // scale to 32768, which int16_t cannot hold; -1.0 maps to -32768 exactly.
    for (std::size_t i = 0; i < mono.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mono[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    return out;
}

}  // namespace petbackend
