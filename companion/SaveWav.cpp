/*
 * Turns a clip's float samples into a WAV image in memory and writes it to disk. Save resolves the
 * name to a path and hands over to saveTo, which creates the folder, fills in the header fields at
 * fixed offsets, converts the samples and reports whether the write succeeded.
 */
#include "companion/SaveWav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/log/log.h"

namespace pet::SaveWav {
namespace {

// Little-endian fields written in place: the file is built whole in memory and written with
// one call, since a recording is saved on the frame that ends it.
void put16(char* at, uint16_t v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>(v >> 8);
}
void put32(char* at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v & 0xFFFF));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
}

// ×32767 truncated toward zero; out-of-range and non-finite samples are clamped first, since
// converting them would overflow.
int16_t toPcm(float v) {
    // NaN would pass through clamp unchanged, so it is made silence here, and so are infinities.
    // As for scaling, 0.5 gives 16383 and -1 gives -32767; -32768 is never produced.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(v * 32767.0f);
}

}  // namespace

std::string fileNameFor(const std::string& filename) {
    std::string lower = filename;
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // non-ASCII bytes can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".wav") ? filename : filename + ".wav";
}

std::filesystem::path pathFor(const std::string& filename) {
    return std::filesystem::path(pf::device().dataPath() + fileNameFor(filename));
}

bool Save(const std::string& filename, const pf::AudioClip& clip) {
    std::filesystem::path path = pathFor(filename);
    pf::log::info(path.string());
    return saveTo(path, clip);
}

bool saveTo(const std::filesystem::path& path, const pf::AudioClip& clip) {
    std::error_code ec;
    // The error code is not examined, because a folder that could not be made shows up as a failed
    // open below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        pf::log::error("SaveWav: cannot write {}", path.string());
        return false;
    }
    const std::vector<float>& samples = clip.data();
    constexpr size_t kHeader = 44;
    std::vector<char> file(kHeader + samples.size() * 2);
    char* at = file.data();
    const auto channels = static_cast<uint16_t>(clip.channels());
    const auto rate = static_cast<uint32_t>(clip.frequency());
    std::copy_n("RIFF", 4, at);
    // The RIFF size leaves out the first 8 bytes: 1000 samples make a 2044-byte file, with 2036
    // here and 2000 in the data size.
    put32(at + 4, static_cast<uint32_t>(file.size() - 8));
    std::copy_n("WAVEfmt ", 8, at + 8);
    put32(at + 16, 16);
    put16(at + 20, 1);
    put16(at + 22, channels);
    put32(at + 24, rate);
    // Bytes per second: 16000 Hz mono gives 32000.
    put32(at + 28, rate * channels * 2);
    put16(at + 32, static_cast<uint16_t>(channels * 2));
    put16(at + 34, 16);
    std::copy_n("data", 4, at + 36);
    put32(at + 40, static_cast<uint32_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i) put16(at + kHeader + 2 * i, static_cast<uint16_t>(toPcm(samples[i])));
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffer, so a full disk may only show now; the stream is therefore tested
    // after it.
    out.close();
    if (!out) {
        pf::log::error("SaveWav: writing {} failed", path.string());
        return false;
    }
    return true;
}

}  // namespace pet::SaveWav
