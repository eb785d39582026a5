#include "platform/audio/voice_effects.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/audio/ladspa_host_internal.h"
#include "platform/log/log.h"

namespace pf::voice {
namespace {

constexpr int kChunk = 1024;  // frames per internal pass; bigger blocks go through in pieces

// Below this (about -80 dBFS) a tail counts as gone.
constexpr float kQuiet = 1e-4f;
// How long the output must stay quiet, after the input fell silent, before the chain lets go:
// longer than any gap inside a tail (the echo's delay, the pitch shifter's latency).
constexpr double kQuietHoldSeconds = 0.5;
// However a tail behaves, it is cut this long after the input fell silent.
constexpr double kMaxTailSeconds = 5.0;

struct Buffers {
    float* mono;
    float* left;
    float* right;
};

class Stage {
public:
    virtual ~Stage() = default;
    // Builds the stage for `sampleRate` on the chain's buffers (which never move); starts silent.
    virtual void prepare(int sampleRate, Buffers b) = 0;
    virtual void run(int frames) = 0;
    virtual void reset() = 0;
    virtual bool stereo() const { return false; }  // runs on left/right rather than the mono voice
    virtual bool widens() const { return false; }  // reads mono, writes left/right
};

// Tempo-preserving pitch shift. SoundTouch hands its output over in bursts, so the stage runs
// at a fixed latency (counted in frames fed, so any block size gives the same output) that
// covers SoundTouch's own backlog and one of our chunks. Silence fed in after the voice pushes
// the voice's end out, so nothing stays stuck inside.
class PitchStage final : public Stage {
public:
    explicit PitchStage(float semitones) : semitones_(semitones) {}

    void prepare(int sampleRate, Buffers b) override {
        b_ = b;
        st_.setSampleRate(static_cast<unsigned>(sampleRate));
        st_.setChannels(1);
        st_.setTempo(1.0);
        st_.setRate(1.0);
        st_.setPitchSemiTones(semitones_);
        // Speech settings: shorter sequences than music's defaults keep the voice from echoing.
        st_.setSetting(SETTING_SEQUENCE_MS, 40);
        st_.setSetting(SETTING_SEEKWINDOW_MS, 15);
        st_.setSetting(SETTING_OVERLAP_MS, 8);
        st_.setSetting(SETTING_USE_QUICKSEEK, 1);
        latency_ = st_.getSetting(SETTING_INITIAL_LATENCY) + st_.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE) + kChunk;
        reset();
    }

    void run(int frames) override {
        st_.putSamples(b_.mono, static_cast<unsigned>(frames));
        for (;;) {
            const size_t at = fifo_.size();
            fifo_.resize(at + kChunk);
            const unsigned got = st_.receiveSamples(fifo_.data() + at, kChunk);
            fifo_.resize(at + got);
            if (got == 0) break;
        }
        const int64_t before = fed_;
        fed_ += frames;
        const auto wait = static_cast<size_t>(std::clamp<int64_t>(latency_ - before, 0, frames));
        const size_t n = static_cast<size_t>(frames);
        const size_t take = std::min(n - wait, fifo_.size() - read_);
        std::fill_n(b_.mono, wait, 0.0f);
        std::copy_n(fifo_.data() + read_, take, b_.mono + wait);
        std::fill(b_.mono + wait + take, b_.mono + n, 0.0f);
        read_ += take;
        if (read_ > kChunk * 8) {
            fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<ptrdiff_t>(read_));
            read_ = 0;
        }
    }

    void reset() override {
        st_.clear();
        fifo_.clear();
        read_ = 0;
        fed_ = 0;
    }

private:
    float semitones_;
    soundtouch::SoundTouch st_;
    Buffers b_{};
    std::vector<float> fifo_;
    size_t read_ = 0;
    int64_t fed_ = 0, latency_ = 0;  // frames
};

// A LADSPA plugin on the chain's buffers. Missing, it passes the voice through (a widening
// stage then puts the mono voice on both sides).
class PluginStage final : public Stage {
public:
    PluginStage(const PluginSpec& spec, const std::string& chain, const std::string& path)
        : io_(spec.io), controls_(spec.controls) {
        std::string why;
        d_ = ladspa::find(spec.file, spec.label, path, &why);
        if (!d_)
            log::error("audio: LADSPA plugin \"{}\" ({}) missing: {}; {} goes without it", spec.label, spec.file, why,
                       chain);
    }

    void prepare(int sampleRate, Buffers b) override {
        b_ = b;
        in_.reset();
        if (!d_) return;
        const int ins = io_ == Io::Stereo ? 2 : 1, outs = io_ == Io::Mono ? 1 : 2;
        in_ = ladspa::Instance::create(d_, static_cast<unsigned long>(sampleRate));
        if (!in_) return;
        if (in_->audioInputs() != ins || in_->audioOutputs() != outs) {
            log::error("audio: LADSPA plugin \"{}\" has {} inputs and {} outputs, not {} and {}", in_->label(),
                       in_->audioInputs(), in_->audioOutputs(), ins, outs);
            in_.reset();
            return;
        }
        for (const Control& c : controls_) in_->setControl(c.port, c.value);
        // Outputs go to scratch: some plugins cannot work in place.
        outL_.assign(kChunk, 0.0f);
        outR_.assign(outs == 2 ? kChunk : 0, 0.0f);
        in_->connectOutput(0, outL_.data());
        if (outs == 2) in_->connectOutput(1, outR_.data());
        settle();
    }

    void run(int frames) override {
        if (!in_) {
            if (io_ == Io::Widen) {
                std::copy_n(b_.mono, frames, b_.left);
                std::copy_n(b_.mono, frames, b_.right);
            }
            return;
        }
        in_->run(static_cast<unsigned long>(frames));
        std::copy_n(outL_.data(), frames, io_ == Io::Mono ? b_.mono : b_.left);
        if (io_ != Io::Mono) std::copy_n(outR_.data(), frames, b_.right);
    }

    void reset() override {
        if (!in_) return;
        in_->reset();
        settle();
    }
    bool stereo() const override { return io_ == Io::Stereo; }
    bool widens() const override { return io_ == Io::Widen; }

private:
    // Some plugins glide their controls in from zero over their first run; a run on silence
    // gets that over with before the voice arrives.
    void settle() {
        static const std::vector<float> zeros(kChunk, 0.0f);
        in_->connectInput(0, zeros.data());
        if (io_ == Io::Stereo) in_->connectInput(1, zeros.data());
        in_->run(kChunk);
        in_->connectInput(0, io_ == Io::Stereo ? b_.left : b_.mono);
        if (io_ == Io::Stereo) in_->connectInput(1, b_.right);
    }

    Io io_;
    std::vector<Control> controls_;
    const _LADSPA_Descriptor* d_ = nullptr;
    std::unique_ptr<ladspa::Instance> in_;
    Buffers b_{};
    std::vector<float> outL_, outR_;
};

// Below the knee as is; above it bends smoothly towards, and never reaches, 1.
float softClip(float x) {
    constexpr float kKnee = 0.9f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float y = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return std::copysign(std::min(y, 0.9999f), x);
}

class VoiceChain final : public AudioEffect {
public:
    VoiceChain(std::string name, std::vector<std::unique_ptr<Stage>> stages)
        : name_(std::move(name)), stages_(std::move(stages)) {}

    bool idle() const override { return idle_; }

    void process(float* io, int frames, int channels, int sampleRate) override {
        if (!io || frames <= 0 || channels <= 0 || sampleRate <= 0) return;
        if (sampleRate != rate_) prepare(sampleRate);
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        const bool silent = std::all_of(io, io + count, [](float v) { return v == 0.0f; });
        if (idle_ && silent) return;  // already exact silence
        if (!silent) {
            idle_ = false;
            silentFor_ = quietFor_ = 0;
        }
        float peak = 0;
        bool finite = true;
        for (int done = 0; done < frames;) {
            const int n = std::min(kChunk, frames - done);
            float* block = io + static_cast<size_t>(done) * static_cast<size_t>(channels);
            const float p = runChunk(block, n, channels);
            finite = finite && std::isfinite(p);
            peak = std::max(peak, p);
            done += n;
        }
        if (!finite) {
            if (!warnedNonFinite_) log::error("audio: voice effect {} went non-finite; resetting it", name_);
            warnedNonFinite_ = true;
            std::fill(io, io + count, 0.0f);
            reset();
            return;
        }
        if (!silent) return;
        silentFor_ += frames;
        quietFor_ = peak < kQuiet ? quietFor_ + frames : 0;
        if (quietFor_ >= static_cast<int64_t>(kQuietHoldSeconds * rate_) ||
            silentFor_ >= static_cast<int64_t>(kMaxTailSeconds * rate_)) {
            // Let go: fade what is left of this block, then start the next voice from silence.
            for (int f = 0; f < frames; ++f) {
                const float g = 1.0f - static_cast<float>(f + 1) / static_cast<float>(frames);
                for (int c = 0; c < channels; ++c) io[static_cast<size_t>(f) * channels + c] *= g;
            }
            reset();
        }
    }

    void reset() override {
        for (auto& s : stages_) s->reset();
        idle_ = true;
        silentFor_ = quietFor_ = 0;
    }

private:
    void prepare(int sampleRate) {
        rate_ = sampleRate;
        mono_.assign(kChunk, 0.0f);
        left_.assign(kChunk, 0.0f);
        right_.assign(kChunk, 0.0f);
        const Buffers b{mono_.data(), left_.data(), right_.data()};
        for (auto& s : stages_) s->prepare(sampleRate, b);
        reset();
    }

    // Returns the chunk's output peak (NaN when something went non-finite).
    float runChunk(float* io, int n, int channels) {
        const float inv = 1.0f / static_cast<float>(channels);
        for (int f = 0; f < n; ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) {
                const float v = io[static_cast<size_t>(f) * channels + c];
                sum += std::isfinite(v) ? v : 0.0f;
            }
            mono_[static_cast<size_t>(f)] = sum * inv;
        }
        bool spread = false;
        for (auto& s : stages_) {
            if (s->stereo() && !spread) {
                std::copy_n(mono_.data(), n, left_.data());
                std::copy_n(mono_.data(), n, right_.data());
            }
            s->run(n);
            spread = spread || s->widens() || s->stereo();
        }
        if (!spread) {
            std::copy_n(mono_.data(), n, left_.data());
            std::copy_n(mono_.data(), n, right_.data());
        }
        float peak = 0;
        for (int f = 0; f < n; ++f) {
            const float l = softClip(left_[static_cast<size_t>(f)]), r = softClip(right_[static_cast<size_t>(f)]);
            if (!std::isfinite(l) || !std::isfinite(r)) return NAN;
            peak = std::max({peak, std::fabs(l), std::fabs(r)});
            float* o = io + static_cast<size_t>(f) * channels;
            if (channels == 1) {
                o[0] = 0.5f * (l + r);
                continue;
            }
            o[0] = l;
            o[1] = r;
            for (int c = 2; c < channels; ++c) o[c] = 0.5f * (l + r);
        }
        return peak;
    }

    std::string name_;
    std::vector<std::unique_ptr<Stage>> stages_;
    int rate_ = 0;
    std::vector<float> mono_, left_, right_;
    bool idle_ = true;
    bool warnedNonFinite_ = false;
    int64_t silentFor_ = 0, quietFor_ = 0;  // frames
};

std::vector<Preset>& registered() {
    static std::vector<Preset> table;
    return table;
}

}  // namespace

std::unique_ptr<AudioEffect> makeChain(const Preset& preset, const ChainOptions& options) {
    if (preset.stages.empty()) return nullptr;
    const std::string path = options.pluginPath.empty() ? ladspa::defaultSearchPath() : options.pluginPath;
    std::vector<std::unique_ptr<Stage>> stages;
    for (const StageSpec& spec : preset.stages) {
        if (const auto* pitch = std::get_if<PitchSpec>(&spec))
            stages.push_back(std::make_unique<PitchStage>(pitch->semitones));
        else
            stages.push_back(std::make_unique<PluginStage>(std::get<PluginSpec>(spec), preset.name, path));
    }
    return std::make_unique<VoiceChain>(preset.name, std::move(stages));
}

bool registerPresets(std::vector<Preset> presets) {
    std::set<std::string_view> seen;
    for (const Preset& p : presets)
        if (p.name.empty() || !seen.insert(p.name).second) {
            log::error("audio: voice presets refused: {}",
                       p.name.empty() ? "a preset has no name" : fmt::format("\"{}\" twice", p.name));
            return false;
        }
    registered() = std::move(presets);
    return true;
}

const std::vector<Preset>& presets() {
    return registered();
}

int effectIndex(std::string_view name) {
    const auto& table = registered();
    for (size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name) return static_cast<int>(i);
    return 0;
}

std::unique_ptr<AudioEffect> makeChain(int index, const ChainOptions& options) {
    const auto& table = registered();
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        log::error("audio: no voice effect {} (there are {})", index, table.size());
        return nullptr;
    }
    return makeChain(table[static_cast<size_t>(index)], options);
}

std::vector<int> installGroups(AudioMixer& mixer, const ChainOptions& options) {
    const auto& table = registered();
    if (table.empty()) log::warning("audio: no voice presets registered; every voice plays dry");
    std::vector<int> groups;
    for (const Preset& preset : table) {
        int g = mixer.findGroup(preset.name);
        if (g < 0) g = mixer.addGroup(preset.name);
        groups.push_back(g);
        if (preset.stages.empty()) continue;
        const auto& effects = mixer.group(g)->effects;
        const bool has = std::any_of(effects.begin(), effects.end(),
                                     [](const auto& e) { return dynamic_cast<const VoiceChain*>(e.get()) != nullptr; });
        if (!has) mixer.addEffect(g, makeChain(preset, options));
    }
    return groups;
}

}  // namespace pf::voice
