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

void put16(std::vector<char>& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::vector<char>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// ×32767 truncated toward zero; out-of-range and non-finite samples are clamped first, since
// converting them would overflow.
int16_t toPcm(float v) {
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(v * 32767.0f);
}

}  // namespace

std::string fileNameFor(const std::string& filename) {
    std::string lower = filename;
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
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        pf::log::error("SaveWav: cannot write {}", path.string());
        return false;
    }
    const std::vector<float>& samples = clip.data();
    std::vector<char> header(44, 0);
    out.write(header.data(), 44);
    std::vector<char> pcm;
    pcm.reserve(samples.size() * 2);
    for (float v : samples) put16(pcm, static_cast<uint16_t>(toPcm(v)));
    out.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
    const auto fileLength = static_cast<uint64_t>(out.tellp());

    const auto channels = static_cast<uint16_t>(clip.channels());
    const auto rate = static_cast<uint32_t>(clip.frequency());
    header.clear();
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, static_cast<uint32_t>(fileLength - 8));
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);
    put16(header, channels);
    put32(header, rate);
    put32(header, rate * channels * 2);
    put16(header, static_cast<uint16_t>(channels * 2));
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, static_cast<uint32_t>(samples.size() * 2));
    out.seekp(0);
    out.write(header.data(), 44);
    out.close();
    if (!out) {
        pf::log::error("SaveWav: writing {} failed", path.string());
        return false;
    }
    return true;
}

}  // namespace pet::SaveWav
