/*
 * Turns WAV bytes into float audio clips and float samples into 16-bit PCM WAV, in memory, to a
 * file in one go, or to a file as the samples arrive. Reading goes from the file's bytes through a
 * walk over the chunks to samples between -1 and 1. Both ways of writing share one header builder
 * and one float-to-integer conversion, so they give the same bytes for the same samples. The
 * incremental writer puts down a header for zero bytes first, counts what it appends, and rewrites
 * the header when it finishes, so the sizes are right only after that.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "platform/log/log.h"

namespace pf {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kStreamingSize = 0xFFFFFFFF;  // writers that did not know the length

// Put together byte by byte, so the result is the same whatever the host's byte order, and the
// pointer needs no alignment.
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; a plain int would overflow when the top
    // byte is 0x80 or more.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// ×32768 with a clamp, so decoding and encoding again gives back the same bytes.
uint16_t pcm16(float v) {
    // NaN would pass through the clamp and leave lround without a defined result. Infinities
    // become silence too, not full scale.
    if (!std::isfinite(v)) v = 0.0f;
    long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32768.0f);
    // 1.0 scales to 32768, one more than 16 bits can hold, and ends as 32767; -1.0 fits exactly as
    // -32768.
    return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -32768L, 32767L)));
}

bool makeParent(const std::string& path) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return !ec;
}

}  // namespace

// Returns null after logging one reason. The format chunk has to come before the data chunk,
// because the walk stops at the data.
std::shared_ptr<AudioClip> decodeWav(std::span<const uint8_t> bytes, std::string name) {
    auto fail = [&](std::string_view why) {
        log::error("WAV \"{}\": {}", name, why);
        return std::shared_ptr<AudioClip>();
    };
    const uint8_t* p = bytes.data();
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");

    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // The RIFF size field is often wrong; walk the chunks by the bytes actually there.
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = p + at;
        uint32_t len = u32(chunk + 4);
        size_t body = at + 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            // An unknown length means everything up to the end of the bytes, capped so that it
            // still fits 32 bits.
            if (len == kStreamingSize) len = static_cast<uint32_t>(std::min<size_t>(size - body, UINT32_MAX - 1));
            if (len > size - body)
                return fail(fmt::format("truncated: data chunk says {} bytes, {} left", len, size - body));
            data = p + body;
            dataSize = len;
            break;
        }
        // Keeps the reads below inside the buffer and the step to the next chunk from running away
        // on a bogus length.
        if (len > size - body)
            return fail(fmt::format("truncated inside the \"{}\" chunk",
                                    std::string_view(reinterpret_cast<const char*>(chunk), 4)));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) return fail("format chunk too short");
            const uint8_t* f = p + body;
            format = u16(f);
            channels = u16(f + 2);
            rate = u32(f + 4);
            blockAlign = u16(f + 12);
            bits = u16(f + 14);
            // The extensible format keeps the real sample format further on, at bytes 24 and 25 of
            // the chunk, hence the minimum of 26.
            if (format == kFormatExtensible) {
                if (len < 26) return fail("extensible format chunk too short");
                format = u16(f + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        }
        at = body + len + (len & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    // From here on this flag hides the conversion function of the same name.
    const bool pcm16 = format == kFormatPcm && bits == 16;
    const bool float32 = format == kFormatFloat && bits == 32;
    if (!pcm16 && !float32) return fail(fmt::format("unsupported sample format {} with {} bits", format, bits));
    // Sample reads below assume tightly packed frames, e.g. 4 bytes for 16-bit stereo. Passing
    // this check also means blockAlign is not zero, which the division below needs.
    if (channels == 0 || rate == 0 || blockAlign != channels * (bits / 8))
        return fail(
            fmt::format("inconsistent format ({} channels, {} Hz, {} bytes a frame)", channels, rate, blockAlign));

    // Rounds down, so a partial last frame is dropped: 10 data bytes at 4 a frame give 2 frames.
    const size_t frames = dataSize / blockAlign;
    if (frames == 0) return fail("no samples");
    if (frames > static_cast<size_t>(INT32_MAX)) return fail("too long");
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (pcm16) {
            samples[i] = static_cast<float>(static_cast<int16_t>(u16(data + 2 * i))) / 32768.0f;
        } else {
            // The bits are assembled as an integer and then copied into the float, which avoids an
            // unaligned read and a dependence on byte order.
            uint32_t bitsOf = u32(data + 4 * i);
            float v;
            std::memcpy(&v, &bitsOf, 4);
            samples[i] = std::isfinite(v) ? v : 0.0f;
        }
    }
    return AudioClip::fromSamples(std::move(name), std::move(samples), channels, static_cast<int>(rate));
}

std::shared_ptr<AudioClip> loadWav(const std::string& path) {
    std::string why;
    auto text = readWholeFile(path, kMaxWavFileBytes, why);
    if (!text) {
        log::error("WAV \"{}\": cannot open the file: {}", path, why);
        return nullptr;
    }
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    // The clip is named after the file without folder or extension: "sounds/hit.wav" becomes
    // "hit".
    return decodeWav(bytes, std::filesystem::path(path).stem().string());
}

// The 44-byte header for 16-bit PCM, or an empty vector when the channels or frequency cannot be
// expressed in its fields. Callers take empty as failure.
std::vector<uint8_t> wavHeader(uint64_t dataBytes, int channels, int frequency) {
    std::vector<uint8_t> out;
    const uint64_t blockAlign = static_cast<uint64_t>(channels) * 2;
    const uint64_t byteRate = static_cast<uint64_t>(frequency) * blockAlign;
    // 0x7FFF channels make 65534 bytes a frame, the most that the 16-bit field can take.
    if (channels <= 0 || channels > 0x7FFF || frequency <= 0 || byteRate > UINT32_MAX) return out;
    // The RIFF size counts all that follows its own field: 44 header bytes less the first 8, plus
    // the data. When that exceeds 32 bits, both sizes get the unknown-length mark, which decodeWav
    // understands.
    const bool fits = dataBytes <= UINT32_MAX - 36;
    out.reserve(44);
    putTag(out, "RIFF");
    put32(out, fits ? static_cast<uint32_t>(36 + dataBytes) : kStreamingSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, kFormatPcm);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(frequency));
    put32(out, static_cast<uint32_t>(byteRate));
    put16(out, static_cast<uint16_t>(blockAlign));
    put16(out, 16);
    putTag(out, "data");
    put32(out, fits ? static_cast<uint32_t>(dataBytes) : kStreamingSize);
    return out;
}

// Zero frames are valid and give a bare header, so an empty result always means an error;
// decodeWav, though, refuses a file without samples.
std::vector<uint8_t> encodeWav(const float* interleaved, int64_t frames, int channels, int frequency) {
    const bool samplesOk = frames >= 0 && channels > 0 && (frames == 0 || interleaved);
    const uint64_t count = samplesOk ? static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) : 0;
    std::vector<uint8_t> out = samplesOk ? wavHeader(count * 2, channels, frequency) : std::vector<uint8_t>();
    if (out.empty()) {
        log::error("WAV: cannot encode {} frames of {} channels at {} Hz", frames, channels, frequency);
        return out;
    }
    out.reserve(out.size() + count * 2);
    for (uint64_t i = 0; i < count; ++i) put16(out, pcm16(interleaved[i]));
    return out;
}

std::vector<uint8_t> encodeWav(const AudioClip& clip) {
    return encodeWav(clip.data().data(), clip.samples(), clip.channels(), clip.frequency());
}

bool saveWav(const float* interleaved, int64_t frames, int channels, int frequency, const std::string& path) {
    // Encoding comes first, so bad arguments leave a file already at the path untouched.
    auto bytes = encodeWav(interleaved, frames, channels, frequency);
    if (bytes.empty()) return false;
    // The result is not needed: if the folder is missing, the stream fails to open and the check
    // below reports it.
    makeParent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        log::error("WAV \"{}\": cannot write the file", path);
        return false;
    }
    return true;
}

bool saveWav(const AudioClip& clip, const std::string& path) {
    return saveWav(clip.data().data(), clip.samples(), clip.channels(), clip.frequency(), path);
}

// ---- WavWriter

WavWriter::~WavWriter() {
    finish();
}

bool WavWriter::open(const std::string& path, int channels, int frequency) {
    // A recording still open is completed before the new one starts, even if the new one is then
    // refused.
    finish();
    // A placeholder with a data size of zero, which finish() overwrites. Building it before fopen
    // also rejects bad settings without truncating an existing file.
    auto header = wavHeader(0, channels, frequency);
    if (header.empty()) {
        log::error("WAV \"{}\": cannot record {} channels at {} Hz", path, channels, frequency);
        return false;
    }
    // A recording goes where it is asked to, into a folder that is there: making folders on the
    // way would let a mistyped path build a tree anywhere the process may write.
    const auto parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        log::error("WAV \"{}\": the folder {} does not exist", path, parent.string());
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_ || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        log::error("WAV \"{}\": cannot write the file", path);
        if (file_) std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    path_ = path;
    channels_ = channels;
    frequency_ = frequency;
    dataBytes_ = 0;
    failed_ = false;
    return true;
}

bool WavWriter::append(const float* interleaved, int64_t frames) {
    // After one failed write, everything is refused until the next open(), and the error is logged
    // just once.
    if (!file_ || failed_) return false;
    if (frames <= 0) return true;
    // A fixed block, so memory stays the same however long the recording runs.
    uint8_t block[4096];
    const uint64_t count = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_);
    for (uint64_t i = 0; i < count;) {
        size_t n = 0;
        // The block size is even, so a sample never straddles two blocks; a full one holds 2048
        // samples.
        for (; n < sizeof block && i < count; n += 2, ++i) {
            uint16_t v = pcm16(interleaved[i]);
            block[n] = static_cast<uint8_t>(v);
            block[n + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (std::fwrite(block, 1, n, file_) != n) {
            log::error("WAV \"{}\": cannot write the file", path_);
            failed_ = true;
            return false;
        }
        dataBytes_ += n;
    }
    return true;
}

bool WavWriter::finish() {
    // Nothing is open, or it was already finished; this makes the destructor's call harmless after
    // an explicit one.
    if (!file_) return false;
    auto header = wavHeader(dataBytes_, channels_, frequency_);
    // The new header has the same length as the placeholder, so it replaces it without touching
    // the samples.
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // fclose stands first so that it runs even when something failed before; it also flushes, so
    // its own failure counts as a failed write.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok && !failed_) log::error("WAV \"{}\": cannot write the file", path_);
    return ok;
}

}  // namespace pf
