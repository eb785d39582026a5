/*
 * Builds clips of interleaved float samples and copies runs of samples into and out of them. Both
 * factories go through one shape check and return null after logging when it fails, so a clip made
 * here has at least one frame and one channel. Reads and writes share one ring walk, which relies
 * on that: its modulo and its loop need a non-empty buffer. Offsets count frames, while lengths
 * count single floats across all channels.
 */
#include <algorithm>
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/log/log.h"

namespace pf {
namespace {

constexpr int kMaxChannels = 16;

// The length comes in as 64 bits so that a vector's frame count is judged before it is narrowed to
// int.
bool validShape(const std::string& name, int64_t frames, int channels, int frequency) {
    if (frames <= 0 || channels <= 0 || channels > kMaxChannels || frequency <= 0) {
        log::error(
            "audio: clip \"{}\" needs a positive length and frequency and 1…{} channels (got {} samples, {} "
            "channels, {} Hz)",
            name, kMaxChannels, frames, channels, frequency);
        return false;
    }
    return true;
}

}  // namespace

AudioClip::AudioClip(std::string n, int frames, int channels, int frequency)
    : name(std::move(n)), frames_(frames), channels_(channels), frequency_(frequency) {}

std::shared_ptr<AudioClip> AudioClip::create(std::string name, int lengthSamples, int channels, int frequency) {
    if (!validShape(name, lengthSamples, channels, frequency)) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), lengthSamples, channels, frequency));
    clip->data_.assign(static_cast<size_t>(lengthSamples) * static_cast<size_t>(channels), 0.0f);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency) {
    // Zero or negative channels give 0 frames here instead of a division by zero, and validShape
    // then reports them. The division also drops a partial frame: 7 floats in stereo give 3
    // frames, which pass validShape and are caught by the remainder test below.
    int64_t frames = channels > 0 ? static_cast<int64_t>(interleaved.size()) / channels : 0;
    if (!validShape(name, frames, channels, frequency)) return nullptr;
    if (frames > INT32_MAX || interleaved.size() % static_cast<size_t>(channels) != 0) {
        log::error("audio: clip \"{}\" has {} samples, not whole frames of {} channels", name, interleaved.size(),
                   channels);
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), static_cast<int>(frames), channels, frequency));
    clip->data_ = std::move(interleaved);
    return clip;
}

// Calls span(at, n) for the stretches of `count` floats from frame `offsetSamples` on, wrapping
// round the clip's end to its start as a ring buffer does.
template <class Span>
void AudioClip::walkRing(int offsetSamples, int count, Span span) const {
    const size_t total = data_.size();
    // C++'s % keeps the sign, so the second step brings negative offsets into range: in a stereo
    // clip of 100 frames, offset -1 becomes frame 99, float 198.
    size_t at = static_cast<size_t>(((offsetSamples % frames_) + frames_) % frames_) * static_cast<size_t>(channels_);
    // Asking for 6 floats from 198 of 200 gives the spans (198, 2) and (0, 4). A count longer than
    // the clip goes round again, and zero makes no call.
    for (size_t left = static_cast<size_t>(count); left > 0;) {
        const size_t n = std::min(left, total - at);
        span(at, n);
        left -= n;
        at = 0;
    }
}

bool AudioClip::getData(float* out, int count, int offsetSamples) const {
    if (count < 0 || (count > 0 && !out)) {
        log::error("audio: getData on \"{}\" with {} samples into {}", name, count, out ? "a buffer" : "nothing");
        return false;
    }
    walkRing(offsetSamples, count, [&](size_t at, size_t n) {
        std::copy_n(data_.data() + at, n, out);
        out += n;
    });
    return true;
}

bool AudioClip::setData(const float* in, int count, int offsetSamples) {
    if (count < 0 || (count > 0 && !in)) {
        log::error("audio: setData on \"{}\" with {} samples from {}", name, count, in ? "a buffer" : "nothing");
        return false;
    }
    walkRing(offsetSamples, count, [&](size_t at, size_t n) {
        std::copy_n(in, n, data_.data() + at);
        in += n;
    });
    return true;
}

}  // namespace pf
