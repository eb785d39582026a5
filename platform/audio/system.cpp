#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/audio/mix_kernels_internal.h"
#include "platform/audio/sample_clock_internal.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {

using audio_detail::SampleClock;

namespace {

// A single mix call is capped so a stalled frame cannot ask for hours of audio at once.
constexpr int kMaxMixSeconds = 60;
constexpr int64_t kMaxMixNs = kMaxMixSeconds * audio_detail::kNsPerSecond;

// Positions are sums of fractional steps; a hair short of the end counts as the end, so a
// clip resampled by an exact ratio lasts exactly its length.
constexpr double kEndSlack = 1e-6;

bool pastEnd(double position, int64_t len) {
    return position >= static_cast<double>(len) - kEndSlack;
}

double wrap(double position, int64_t len) {
    const double l = static_cast<double>(len);
    return std::max(0.0, position - l * std::floor((position + kEndSlack) / l));
}

// How many frames from `position` on, stepping `step`, keep both interpolation neighbours
// inside the clip (at most `want`): those whose floor(position) + 1 is below `len`.
int framesClearOfEnd(double position, double step, int64_t len, int want) {
    const auto base = static_cast<int64_t>(position);
    const double frac0 = position - static_cast<double>(base);
    const int64_t room = len - 2 - base;  // the largest whole-frame offset from base allowed
    if (room < 0) return 0;
    // A millionth of a frame to spare, so that however the loop rounds the same sum (a fused
    // multiply-add, say) it stays inside.
    auto fits = [&](int64_t k) { return static_cast<int64_t>(frac0 + static_cast<double>(k) * step + 1e-6) <= room; };
    if (step <= 0 || fits(want - 1)) return want;
    // An estimate from the division, then settled against the same sum the loop computes.
    auto n = static_cast<int64_t>(std::clamp((static_cast<double>(room + 1) - frac0) / step, 0.0, double(want)));
    while (n > 0 && !fits(n - 1)) --n;
    while (n < want && fits(n)) ++n;
    return static_cast<int>(n);
}

// Adds a clip from `position` on, stepping `step` clip frames per output frame with linear
// interpolation. Returns false when a non-looping clip ran out (the rest stays untouched, or
// is cleared when `overwrite` says to ignore what the output held).
// At the mix rate (step 1 from a whole frame) it is a plain copy; otherwise the frames clear
// of the clip's end go through in one loop, and only the last frame of the clip, whose right
// neighbour is the loop's start or the frame itself, goes one at a time.
bool renderVoice(const AudioClip& clip, double& position, double step, bool loop, float gain, float* out, int frames,
                 int outChannels, bool overwrite) {
    const float* d = clip.data().data();
    const int ch = clip.channels();
    const int64_t len = clip.samples();
    for (int f = 0; f < frames;) {
        float* o = out + static_cast<ptrdiff_t>(f) * outChannels;
        if (pastEnd(position, len)) {
            if (!loop) {
                if (overwrite) std::fill_n(o, static_cast<size_t>(frames - f) * static_cast<size_t>(outChannels), 0.0f);
                return false;
            }
            position = wrap(position, len);
        }
        const int want = frames - f;
        const auto base = static_cast<int64_t>(position);
        if (step == 1.0 && position == static_cast<double>(base)) {
            const int n = static_cast<int>(std::min<int64_t>(want, len - base));
            audio_detail::addFrames(d + base * ch, ch, gain, o, outChannels, n, overwrite);
            position += n;
            f += n;
            continue;
        }
        if (const int n = framesClearOfEnd(position, step, len, want); n > 0) {
            const double frac0 = position - static_cast<double>(base);
            audio_detail::addInterpolated(d + base * ch, ch, frac0, step, gain, o, outChannels, n,
                                          static_cast<int>(len - 2 - base), overwrite);
            position = static_cast<double>(base) + (frac0 + static_cast<double>(n) * step);
            f += n;
            continue;
        }
        const float frac = static_cast<float>(position - static_cast<double>(base));
        const int64_t next = base + 1 < len ? base + 1 : (loop ? 0 : base);
        const float* a = d + base * ch;
        const float* b = d + next * ch;
        for (int c = 0; c < outChannels; ++c) {
            const int sc = std::min(c, ch - 1);
            o[c] = (overwrite ? 0.0f : o[c]) + gain * (a[sc] + (b[sc] - a[sc]) * frac);
        }
        position += step;
        ++f;
    }
    return true;
}

// The same advance without output, for muted players.
bool skipVoice(const AudioClip& clip, double& position, double step, bool loop, int frames) {
    position += step * frames;
    if (!pastEnd(position, clip.samples())) return true;
    if (!loop) return false;
    position = wrap(position, clip.samples());
    return true;
}

struct Capture {
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool viaDefault = false;  // on the default (first) device
    SampleClock clock;
    int64_t position = 0;  // next sample written
};
using Captures = std::map<std::string, Capture>;

// "" in a query means the capture that was started on the default device, so asking for the
// position every frame never enumerates devices.
const Capture* findCapture(const Captures& captures, const std::string& device, std::string* name) {
    for (auto& [n, c] : captures)
        if (device.empty() ? c.viaDefault : n == device) {
            if (name) *name = n;
            return &c;
        }
    return nullptr;
}

}  // namespace

struct AudioSystem::Impl {
    std::vector<Ref<AudioSource>> sources;
    std::vector<float> master, bus;  // one block each, interleaved
    std::vector<char> fed;           // per group: a player wrote to its bus this block
    // Per group: the number of effects it had when they were all found idle with nobody
    // feeding it (-1: not asleep). An idle effect stays idle until it is fed, so the group is
    // skipped without asking again until a player feeds it or its chain changes.
    std::vector<int> asleep;
    bool masterSilent = false;   // the whole master block holds zeros
    std::vector<float> history;  // last kSpectrumWindow frames, a ring
    size_t historyAt = 0;
    size_t silentHistoryFrames = 0;  // frames of silence last written to the history, in a row
    bool historySilent = true;       // the history holds only zeros
    SampleClock clock;
    kiss_fftr_cfg fft = nullptr;
    Captures captures;  // by device name
    std::vector<float> captured;

    ~Impl() { kiss_fftr_free(fft); }
};

AudioSystem::AudioSystem(AudioSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    if (settings_.sampleRate <= 0 || settings_.channels <= 0 || settings_.blockFrames <= 0) {
        log::error("audio: bad settings ({} Hz, {} channels, {} frames a block); using 48000 Hz stereo",
                   settings_.sampleRate, settings_.channels, settings_.blockFrames);
        settings_ = AudioSettings{};
    }
    output_ = std::make_unique<VirtualOutput>(false);
    capture_ = std::make_unique<VirtualCapture>();
    impl_->clock = SampleClock(settings_.sampleRate);
    impl_->history.assign(static_cast<size_t>(kSpectrumWindow) * static_cast<size_t>(settings_.channels), 0.0f);
    impl_->fft = kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr);
}

AudioSystem::~AudioSystem() {
    // Leaving the world's registry with it, so late callbacks never reach a dead service.
    if (World* w = World::currentOrNull(); w && w->service<AudioSystem>() == this) w->setService<AudioSystem>(nullptr);
}

AudioSystem& AudioSystem::current() {
    return World::current().serviceOr<AudioSystem>(
        [] {
            auto inert = std::make_unique<AudioSystem>();
            inert->setCapture(nullptr);  // no microphones
            return inert;
        },
        "AudioSystem: no audio system is registered with the world; nothing is heard or recorded");
}

void AudioSystem::setOutput(std::unique_ptr<OutputBackend> output) {
    output_ = output ? std::move(output) : std::make_unique<VirtualOutput>(false);
}

void AudioSystem::setCapture(std::unique_ptr<CaptureBackend> capture) {
    for (auto& [device, c] : impl_->captures) capture_->close(device);
    impl_->captures.clear();
    capture_ = capture ? std::move(capture) : std::make_unique<VirtualCapture>(std::vector<std::string>{});
}

void AudioSystem::setVolume(float v) {
    volume_ = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
}

void AudioSystem::attach(AudioSource& source) {
    for (auto& s : impl_->sources)
        if (s.identity() == &source) return;
    impl_->sources.emplace_back(source);
}

void AudioSystem::detach(AudioSource& source) {
    std::erase_if(impl_->sources, [&](const Ref<AudioSource>& s) { return s.identity() == &source; });
}

void AudioSystem::mix(float unscaledDeltaSeconds) {
    int64_t ns = audio_detail::toNanoseconds(unscaledDeltaSeconds);
    float seconds = unscaledDeltaSeconds;
    if (ns > kMaxMixNs) {
        log::warning("audio: a frame of {:.1f} s; mixing only the last {} s", unscaledDeltaSeconds, kMaxMixSeconds);
        ns = kMaxMixNs;
        seconds = static_cast<float>(kMaxMixSeconds);
    }
    Impl& m = *impl_;
    const int channels = settings_.channels;
    const int rate = settings_.sampleRate;
    const int block = settings_.blockFrames;
    int64_t frames = m.clock.advanceNs(ns);

    std::erase_if(m.sources, [](const Ref<AudioSource>& s) { return !s; });
    for (auto& ref : m.sources) {
        AudioSource& s = *ref;
        s.now_.outputUsed = 0;
        s.now_.outputChannels = channels;
        // Changing the clip stops what the old one was playing.
        if (s.now_.clip && s.now_.clip != s.clip) s.halt(true);
    }

    const size_t blockFloats = static_cast<size_t>(block) * static_cast<size_t>(channels);
    const int groups = mixer_.groupCount();
    m.master.resize(blockFloats);
    m.bus.resize(blockFloats * static_cast<size_t>(groups));
    m.asleep.resize(static_cast<size_t>(groups), -1);

    for (int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<int64_t>(block, frames - done));
        const size_t floats = static_cast<size_t>(n) * static_cast<size_t>(channels);
        // A group's bus is cleared when its first player of the block arrives, so groups that
        // nobody feeds cost nothing.
        m.fed.assign(static_cast<size_t>(groups), 0);

        for (auto& ref : m.sources) {
            AudioSource* sp = ref.get();
            if (!sp || sp->now_.paused || !sp->isActiveAndEnabled()) continue;
            AudioSource& s = *sp;
            if (!s.now_.clip && s.now_.oneShots.empty()) continue;
            const float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
            const double pitch = std::max(0.0f, std::isfinite(s.pitch) ? s.pitch : 0.0f);
            // The player's block is rendered straight into its output record. The record keeps
            // its size from one mix to the next, so it is cleared only where it grows; the main
            // voice overwrites what the last mix left there.
            std::vector<float>& output = s.now_.output;
            const size_t at = s.now_.outputUsed;
            if (output.size() < at + floats) output.resize(at + floats);
            s.now_.outputUsed = at + floats;
            float* mine = output.data() + at;

            bool written = false;
            if (s.now_.clip) {
                const double step = pitch * s.now_.clip->frequency() / rate;
                bool more = true;
                if (gain > 0) {
                    more = renderVoice(*s.now_.clip, s.now_.position, step, s.loop, gain, mine, n, channels, true);
                    written = true;
                } else {
                    more = skipVoice(*s.now_.clip, s.now_.position, step, s.loop, n);
                }
                if (!more) {
                    s.now_.clip.reset();
                    s.now_.position = 0;
                }
            }
            if (!written) std::fill_n(mine, floats, 0.0f);
            std::erase_if(s.now_.oneShots, [&](AudioSource::OneShot& o) {
                const double step = pitch * o.clip->frequency() / rate;
                const float g = gain * std::max(0.0f, o.scale);
                bool more = g > 0 ? renderVoice(*o.clip, o.position, step, false, g, mine, n, channels, false)
                                  : skipVoice(*o.clip, o.position, step, false, n);
                return !more;
            });
            if (!s.now_.clip && s.now_.oneShots.empty()) log::trace("audio {} stop", s.gameObject().name);

            int group = s.outputGroup;
            if (group < 0 || group >= groups) {
                if (!s.now_.warnedGroup)
                    log::warning("audio: {} routes to mixer group {}, which does not exist; using group 0",
                                 s.gameObject().name, group);
                s.now_.warnedGroup = true;
                group = 0;
            }
            float* bus = m.bus.data() + blockFloats * static_cast<size_t>(group);
            if (!m.fed[static_cast<size_t>(group)]) {
                std::copy_n(mine, floats, bus);
                m.fed[static_cast<size_t>(group)] = 1;
            } else {
                audio_detail::add(bus, mine, floats);
            }
        }

        // A block nobody fed and no effect rings into is silence: the master is zero already
        // when the last block was silent too, and so is a spectrum history that holds nothing else.
        bool silent = true;
        for (int g = 0; g < groups; ++g) {
            auto& grp = *mixer_.group(g);
            float* bus = m.bus.data() + blockFloats * static_cast<size_t>(g);
            int& asleep = m.asleep[static_cast<size_t>(g)];
            const int effects = static_cast<int>(grp.effects.size());
            if (!m.fed[static_cast<size_t>(g)]) {
                // Unfed: silence, unless an effect still has a tail to play out.
                if (asleep == effects) continue;
                bool ringing = false;
                for (auto& e : grp.effects) ringing = ringing || !e->idle();
                if (!ringing) {
                    asleep = effects;
                    continue;
                }
                std::fill_n(bus, floats, 0.0f);
            }
            asleep = -1;
            if (silent && !m.masterSilent) std::fill_n(m.master.begin(), m.master.size(), 0.0f);
            silent = false;
            for (auto& e : grp.effects) e->process(bus, n, channels, rate);
            audio_detail::addScaled(m.master.data(), bus, grp.volume, floats);
        }
        if (silent && !m.masterSilent) std::fill_n(m.master.begin(), m.master.size(), 0.0f);
        m.masterSilent = silent;
        if (!silent && volume_ != 1.0f) audio_detail::scale(m.master.data(), volume_, floats);

        if (!silent || !m.historySilent) {
            // Only the last window of a long block can reach the spectrum; it goes into the
            // ring in at most two stretches.
            constexpr auto kWindow = static_cast<size_t>(kSpectrumWindow);
            const size_t kept = std::min(static_cast<size_t>(n), kWindow);
            const size_t ch = static_cast<size_t>(channels);
            const size_t to = (m.historyAt + static_cast<size_t>(n) - kept) % kWindow;
            const float* from = m.master.data() + (static_cast<size_t>(n) - kept) * ch;
            const size_t first = std::min(kept, kWindow - to);
            std::copy_n(from, first * ch, m.history.data() + to * ch);
            std::copy_n(from + first * ch, (kept - first) * ch, m.history.data());
            m.historyAt = (to + kept) % kWindow;
            // Silent once a whole window of silence has gone in.
            m.silentHistoryFrames = silent ? m.silentHistoryFrames + kept : 0;
            m.historySilent = m.silentHistoryFrames >= kWindow;
        }
        output_->write(m.master.data(), n, channels, rate);
        done += n;
    }
    for (auto& ref : m.sources)
        if (AudioSource* sp = ref.get()) sp->now_.output.resize(sp->now_.outputUsed);
    framesMixed_ += frames;

    // The microphones hear the same stretch of time.
    capture_->advance(ns > 0 ? seconds : 0.0f);
    for (auto it = m.captures.begin(); it != m.captures.end();) {
        Capture& c = it->second;
        const int64_t len = c.clip->samples();
        int64_t want = c.clock.advanceNs(ns);
        if (!c.loop) want = std::min(want, len - c.position);
        m.captured.resize(static_cast<size_t>(std::max<int64_t>(want, 0)));
        if (want > 0) {
            capture_->read(it->first, m.captured.data(), static_cast<int>(want));
            c.clip->setData(m.captured.data(), static_cast<int>(want), static_cast<int>(c.position % len));
            c.position += want;
        }
        if (!c.loop && c.position >= len) {
            capture_->close(it->first);
            it = m.captures.erase(it);
        } else {
            if (c.loop) c.position %= len;
            ++it;
        }
    }
}

void AudioSystem::getOutputSpectrum(float out[kSpectrumBins], int channel) const {
    std::fill_n(out, kSpectrumBins, 0.0f);
    if (channel < 0 || channel >= settings_.channels) {
        log::error("audio: no output channel {} for the spectrum (the mix has {})", channel, settings_.channels);
        return;
    }
    const Impl& m = *impl_;
    if (!m.fft) return;
    float window[kSpectrumWindow];
    for (int i = 0; i < kSpectrumWindow; ++i) {
        size_t frame = (m.historyAt + static_cast<size_t>(i)) % kSpectrumWindow;
        window[i] = m.history[frame * static_cast<size_t>(settings_.channels) + static_cast<size_t>(channel)];
    }
    kiss_fft_cpx bins[kSpectrumWindow / 2 + 1];
    kiss_fftr(m.fft, window, bins);
    for (int k = 0; k < kSpectrumBins; ++k)
        out[k] = std::hypot(bins[k].r, bins[k].i) / static_cast<float>(kSpectrumWindow);
}

// ---- microphone

std::vector<std::string> AudioSystem::microphoneDevices() {
    return capture_->devices();
}

std::shared_ptr<AudioClip> AudioSystem::startMicrophone(const std::string& device, bool loop, int lengthSec,
                                                        int frequency) {
    auto list = capture_->devices();
    std::string name = device.empty() && !list.empty() ? list.front() : device;
    if (name.empty()) {
        log::warning("audio: no microphone to record from");
        return nullptr;
    }
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        log::error("audio: unknown microphone \"{}\"", name);
        return nullptr;
    }
    if (lengthSec <= 0 || frequency <= 0 || static_cast<int64_t>(lengthSec) * frequency > INT32_MAX) {
        log::error("audio: cannot record {} s at {} Hz", lengthSec, frequency);
        return nullptr;
    }
    endMicrophone(name);
    auto clip = AudioClip::create("Microphone", lengthSec * frequency, 1, frequency);
    if (!clip) return nullptr;
    if (!capture_->open(name, frequency)) {
        log::warning("audio: microphone \"{}\" could not be opened", name);
        return nullptr;
    }
    Capture c;
    c.clip = clip;
    c.loop = loop;
    c.viaDefault = name == list.front();
    c.clock = SampleClock(frequency);
    impl_->captures[name] = std::move(c);
    return clip;
}

bool AudioSystem::isRecording(const std::string& device) const {
    return findCapture(impl_->captures, device, nullptr) != nullptr;
}

int AudioSystem::microphonePosition(const std::string& device) const {
    const Capture* c = findCapture(impl_->captures, device, nullptr);
    return c ? static_cast<int>(c->position) : 0;
}

void AudioSystem::endMicrophone(const std::string& device) {
    std::string name;
    if (!findCapture(impl_->captures, device, &name)) return;
    capture_->close(name);
    impl_->captures.erase(name);
}

namespace Microphone {
std::vector<std::string> devices() {
    return AudioSystem::current().microphoneDevices();
}
std::shared_ptr<AudioClip> start(const std::string& device, bool loop, int lengthSec, int frequency) {
    return AudioSystem::current().startMicrophone(device, loop, lengthSec, frequency);
}
bool isRecording(const std::string& device) {
    return AudioSystem::current().isRecording(device);
}
int getPosition(const std::string& device) {
    return AudioSystem::current().microphonePosition(device);
}
void end(const std::string& device) {
    AudioSystem::current().endMicrophone(device);
}
}  // namespace Microphone

}  // namespace pf
