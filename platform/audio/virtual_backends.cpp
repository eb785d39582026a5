#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/audio/backends.h"
#include "platform/audio/mix_kernels_internal.h"
#include "platform/audio/sample_clock_internal.h"
#include "platform/log/log.h"

namespace pf {

using audio_detail::kNsPerSecond;

// ---- VirtualOutput

void VirtualOutput::write(const float* interleaved, int frames, int channels, int sampleRate) {
    channels_ = channels;
    sampleRate_ = sampleRate;
    frames_ += frames;
    if (!streamPath_.empty()) {
        if (streamFailed_) return;
        if (stream_.isOpen() && (stream_.channels() != channels || stream_.frequency() != sampleRate)) {
            log::error("audio: the mix changed format mid-recording; \"{}\" stops here", streamPath_);
            streamFailed_ = true;
            stream_.finish();
            return;
        }
        if (!stream_.isOpen() && !stream_.open(streamPath_, channels, sampleRate)) streamFailed_ = true;
        if (!streamFailed_ && !stream_.append(interleaved, frames)) streamFailed_ = true;
        return;
    }
    if (record_) samples_.insert(samples_.end(), interleaved, interleaved + static_cast<size_t>(frames) * channels);
}

void VirtualOutput::streamTo(std::string path) {
    stream_.finish();
    streamPath_ = std::move(path);
    streamFailed_ = false;
}

bool VirtualOutput::finishStream() {
    if (streamPath_.empty()) return false;
    if (!stream_.isOpen() && !streamFailed_) {
        log::error("audio: nothing was mixed, so there is nothing to write to \"{}\"", streamPath_);
        return false;
    }
    return stream_.finish() && !streamFailed_;
}

bool VirtualOutput::saveWav(const std::string& path) const {
    if (channels_ == 0) {
        log::error("audio: nothing was mixed, so there is nothing to write to \"{}\"", path);
        return false;
    }
    return pf::saveWav(samples_.data(), static_cast<int64_t>(samples_.size() / static_cast<size_t>(channels_)),
                       channels_, sampleRate_, path);
}

// ---- VirtualCapture

namespace {

uint64_t mixBits(uint64_t x) {  // splitmix64 finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool parseFloat(std::string_view word, float& out) {
    auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(out);
}

}  // namespace

VirtualCapture::VirtualCapture(std::vector<std::string> devices, uint64_t seed)
    : devices_(std::move(devices)), seed_(seed) {}

bool VirtualCapture::push(Item item, double seconds) {
    if (!(seconds >= 0 && seconds <= kMaxItemSeconds)) {
        log::error("microphone: cannot queue {} seconds; an item lasts from 0 to {} seconds", seconds, kMaxItemSeconds);
        return false;
    }
    return pushNs(std::move(item), std::llround(seconds * 1e9));
}

bool VirtualCapture::pushNs(Item item, int64_t durationNs) {
    if (durationNs <= 0) return true;
    const double seconds = static_cast<double>(durationNs) / 1e9;
    // An empty queue is silence until now; a new item begins at once.
    int64_t start = items_.empty() ? nowNs_ : std::max(nowNs_, items_.back().endNs);
    if (start - nowNs_ > static_cast<int64_t>(kMaxQueuedSeconds * 1e9) - durationNs) {
        log::error("microphone: cannot queue {} more seconds; at most {} seconds may wait ahead of the clock", seconds,
                   kMaxQueuedSeconds);
        return false;
    }
    item.startNs = start;
    item.endNs = start + durationNs;
    item.serial = ++serial_;
    item.serialBits = mixBits(item.serial);
    items_.push_back(std::move(item));
    return true;
}

bool VirtualCapture::queueSilence(float seconds) {
    return push(Item{}, seconds);
}

bool VirtualCapture::queueTone(float hz, float amplitude, float seconds) {
    if (!(hz >= 0 && hz <= kMaxToneHz) || !(std::fabs(amplitude) <= 1)) {
        log::error("microphone: cannot queue a tone of {} Hz at amplitude {} (0 to {} Hz, amplitude within ±1)", hz,
                   amplitude, kMaxToneHz);
        return false;
    }
    Item it;
    it.kind = Kind::Tone;
    it.hz = hz;
    it.amplitude = amplitude;
    return push(std::move(it), seconds);
}

bool VirtualCapture::queueNoise(float amplitude, float seconds) {
    if (!(std::fabs(amplitude) <= 1)) {
        log::error("microphone: cannot queue noise at amplitude {} (within ±1)", amplitude);
        return false;
    }
    Item it;
    it.kind = Kind::Noise;
    it.amplitude = amplitude;
    return push(std::move(it), seconds);
}

void VirtualCapture::queueClip(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    // Mixed down to mono here, once; reads then only interpolate.
    std::vector<float> mono(static_cast<size_t>(clip->samples()));
    const auto& d = clip->data();
    const int ch = clip->channels();
    for (size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < ch; ++c) sum += d[f * static_cast<size_t>(ch) + static_cast<size_t>(c)];
        mono[f] = sum / static_cast<float>(ch);
    }
    Item it;
    it.kind = Kind::Clip;
    it.clip = AudioClip::fromSamples(clip->name, std::move(mono), 1, clip->frequency());
    const __int128 duration = static_cast<__int128>(clip->samples()) * kNsPerSecond / clip->frequency();
    if (duration > static_cast<__int128>(kMaxItemSeconds * 1e9)) {
        log::error("microphone: \"{}\" is longer than the {} seconds an item may last", clip->name, kMaxItemSeconds);
        return;
    }
    pushNs(std::move(it), static_cast<int64_t>(duration));
}

bool VirtualCapture::queueWav(const std::string& path) {
    auto clip = loadWav(path);
    if (!clip) return false;
    queueClip(clip);
    return true;
}

bool VirtualCapture::queue(std::string_view command) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < command.size();) {
        size_t b = command.find_first_not_of(" \t", at);
        if (b == std::string_view::npos) break;
        size_t e = command.find_first_of(" \t", b);
        if (e == std::string_view::npos) e = command.size();
        words.push_back(command.substr(b, e - b));
        at = e;
    }
    auto bad = [&] {
        log::error("microphone script: cannot read \"{}\" (silence S | tone HZ AMP S | noise AMP S | wav FILE)",
                   command);
        return false;
    };
    if (words.empty()) return bad();
    float a = 0, b = 0, c = 0;
    // A line that reads but is out of range is refused by the queue call, with its own error.
    if (words[0] == "silence" && words.size() == 2 && parseFloat(words[1], a)) return queueSilence(a);
    if (words[0] == "tone" && words.size() == 4 && parseFloat(words[1], a) && parseFloat(words[2], b) &&
        parseFloat(words[3], c))
        return queueTone(a, b, c);
    if (words[0] == "noise" && words.size() == 3 && parseFloat(words[1], a) && parseFloat(words[2], b))
        return queueNoise(a, b);
    if (words[0] == "wav" && words.size() >= 2) {
        // The file name is the rest of the line, so it may hold spaces.
        size_t from = static_cast<size_t>(words[1].data() - command.data());
        return queueWav(std::string(command.substr(from, words.back().data() + words.back().size() - words[1].data())));
    }
    return bad();
}

double VirtualCapture::queuedSeconds() const {
    if (items_.empty() || items_.back().endNs <= nowNs_) return 0;
    return static_cast<double>(items_.back().endNs - nowNs_) / 1e9;
}

bool VirtualCapture::open(const std::string& device, int frequency) {
    if (frequency <= 0 || std::find(devices_.begin(), devices_.end(), device) == devices_.end()) return false;
    close(device);
    open_.push_back({device, frequency, nowNs_});
    return true;
}

void VirtualCapture::close(const std::string& device) {
    std::erase_if(open_, [&](const Open& o) { return o.device == device; });
}

// `cursor` is where the last call found its item: reads go forward in time, so the search
// goes on from there instead of starting over.
float VirtualCapture::sampleAt(int64_t ns, size_t& cursor) const {
    if (cursor > items_.size() || (cursor > 0 && items_[cursor - 1].endNs > ns)) cursor = 0;
    while (cursor < items_.size() && items_[cursor].endNs <= ns) ++cursor;
    if (cursor == items_.size() || ns < items_[cursor].startNs) return 0;
    const Item& it = items_[cursor];
    const int64_t local = ns - it.startNs;
    switch (it.kind) {
        case Kind::Silence:
            return 0;
        case Kind::Tone: {
            // Phase from whole seconds plus the rest keeps long tones exact.
            const int64_t wholeSeconds = local / kNsPerSecond;
            double cycles = std::fmod(static_cast<double>(it.hz) * static_cast<double>(wholeSeconds), 1.0) +
                            static_cast<double>(it.hz) * static_cast<double>(local % kNsPerSecond) / 1e9;
            return it.amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * cycles));
        }
        case Kind::Noise: {
            // Uniform in ±amplitude, from the seed, the item and the moment alone.
            float v;
            audio_detail::noise(&ns, 1, seed_ ^ it.serialBits, it.amplitude, &v);
            return v;
        }
        case Kind::Clip: {
            const AudioClip& clip = *it.clip;
            // local × frequency in 64 bits while it fits (for centuries of clip at any rate):
            // the same double as the 128-bit product gives, without its library calls.
            const int64_t frequency = clip.frequency();
            const double scaled = local <= INT64_MAX / frequency
                                      ? static_cast<double>(local * frequency)
                                      : static_cast<double>(static_cast<__int128>(local) * frequency);
            double pos = scaled / 1e9;
            int64_t i0 = static_cast<int64_t>(pos);
            if (i0 >= clip.samples()) return 0;
            const auto& d = clip.data();
            float a = d[static_cast<size_t>(i0)];
            float b = i0 + 1 < clip.samples() ? d[static_cast<size_t>(i0 + 1)] : a;
            return a + (b - a) * static_cast<float>(pos - static_cast<double>(i0));
        }
    }
    return 0;
}

void VirtualCapture::read(const std::string& device, float* out, int count) {
    auto o = std::find_if(open_.begin(), open_.end(), [&](const Open& x) { return x.device == device; });
    if (o == open_.end()) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    // Sample k of the device is heard at startNs + floor(k × 1e9 / f), taken as whole seconds
    // and the nanoseconds within one; the latter steps by the quotient of 1e9 / f, plus one
    // whenever the remainders add up to f. The same floor as the division, without one per sample.
    const int64_t f = o->frequency;
    const int64_t stepNs = kNsPerSecond / f, stepRest = kNsPerSecond % f;
    // The first sample heard at or after `ns`: floor(k × 1e9 / f) >= d holds from ceil(d × f / 1e9).
    auto firstAt = [&](int64_t ns) -> int64_t {
        if (ns <= o->startNs) return 0;
        const __int128 scaled = static_cast<__int128>(ns - o->startNs) * f;
        return static_cast<int64_t>((scaled + kNsPerSecond - 1) / kNsPerSecond);
    };
    size_t cursor = 0;
    for (int i = 0; i < count;) {
        int64_t seconds = o->read / f;
        int64_t within = o->read % f;
        int64_t withinNs = within * kNsPerSecond / f, rest = within * kNsPerSecond % f;
        const int64_t ns = o->startNs + seconds * kNsPerSecond + withinNs;
        while (cursor < items_.size() && items_[cursor].endNs <= ns) ++cursor;
        // One stretch at a time: up to where the next item starts, or this one ends.
        const Item* it = cursor < items_.size() ? &items_[cursor] : nullptr;
        const bool gap = !it || ns < it->startNs;
        int n = count - i;
        if (it) n = static_cast<int>(std::min<int64_t>(n, firstAt(gap ? it->startNs : it->endNs) - o->read));
        if (gap || it->kind == Kind::Silence) {
            std::fill_n(out + i, n, 0.0f);
            o->read += n;
            i += n;
            continue;
        }
        // The instants first, then the samples: noise all at once, anything else one by one.
        int64_t instants[256];
        for (int end = i + n; i < end;) {
            const int m = std::min(end - i, static_cast<int>(std::size(instants)));
            if (stepRest == 0 && within + m < f) {
                // A rate that divides a second, within one: evenly spaced.
                const int64_t first = o->startNs + seconds * kNsPerSecond + withinNs;
                for (int k = 0; k < m; ++k) instants[k] = first + k * stepNs;
                within += m;
                withinNs += m * stepNs;
            } else {
                for (int k = 0; k < m; ++k) {
                    instants[k] = o->startNs + seconds * kNsPerSecond + withinNs;
                    if (++within == f) {
                        within = withinNs = rest = 0;
                        ++seconds;
                        continue;
                    }
                    withinNs += stepNs;
                    rest += stepRest;
                    if (rest >= f) {
                        rest -= f;
                        ++withinNs;
                    }
                }
            }
            if (it->kind == Kind::Noise)
                audio_detail::noise(instants, m, seed_ ^ it->serialBits, it->amplitude, out + i);
            else
                for (int k = 0; k < m; ++k) out[i + k] = sampleAt(instants[k], cursor);
            i += m;
            o->read += m;
        }
    }
}

void VirtualCapture::advance(float unscaledSeconds) {
    nowNs_ += audio_detail::toNanoseconds(unscaledSeconds);
    // Keep a second of the past for devices that still read behind the clock. Items end in
    // order, so the past is at the front: a frame's cost does not grow with what is queued.
    while (!items_.empty() && items_.front().endNs < nowNs_ - kNsPerSecond) items_.pop_front();
}

}  // namespace pf
