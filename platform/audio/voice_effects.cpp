#include "platform/audio/voice_effects.h"

#include <soundtouch/SoundTouch.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "platform/audio/ladspa_host_internal.h"
#include "platform/audio/mix_kernels_internal.h"
#include "platform/audio/room_internal.h"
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

// A chain told its voices' band runs at a whole fraction of the mix rate whose half is at
// least this many times the band (after the chain's pitch shifts): the rate changes' filters
// pass the band flat and fold nothing back into it.
constexpr double kBandHeadroom = 1.25;
// Taps per phase of the rate changes' filters (each phase of the interpolator, each sample
// the decimator keeps, costs that many multiply-adds).
constexpr int kTapsPerPhase = 12;

// Taps of the pitch shifter's anti-alias filter going down at a reduced rate (SoundTouch's
// default is 64).
constexpr int kShortAntiAlias = 16;

// Tails and silence make the plugins' filters and feedback loops decay into subnormal
// numbers, which x86 works out a hundred times slower than normal ones; while a chain runs
// they are flushed to zero (far below anything a 16-bit output can hold).
class FlushSubnormals {
public:
#if defined(__x86_64__) || defined(__i386__)
    FlushSubnormals() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
    }
    ~FlushSubnormals() {
        _mm_setcsr(saved_);
    }

private:
    static constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    unsigned saved_;
#endif
};

// A lowpass of `taps` taps for changing rate by `factor` (a Kaiser-windowed sinc cut at the
// low rate's half), with a gain of `gain`.
std::vector<float> lowpass(int factor, int taps, double gain) {
    constexpr double kBeta = 6.0;  // about 63 dB of stopband
    auto bessel0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 30; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<float> h(static_cast<size_t>(taps));
    const double mid = (taps - 1) / 2.0, cutoff = 0.5 / factor;  // in cycles per high-rate sample
    double sum = 0;
    std::vector<double> v(static_cast<size_t>(taps));
    for (int j = 0; j < taps; ++j) {
        const double t = j - mid, r = t / (mid + 0.5);
        const double sinc = t == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        v[static_cast<size_t>(j)] = sinc * bessel0(kBeta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel0(kBeta);
        sum += v[static_cast<size_t>(j)];
    }
    for (int j = 0; j < taps; ++j)
        h[static_cast<size_t>(j)] = static_cast<float>(v[static_cast<size_t>(j)] * gain / sum);
    return h;
}

// The largest whole divisor of `sampleRate` whose rate still carries `band` Hz (1 for no band).
int reductionFor(int sampleRate, double band) {
    if (band <= 0) return 1;
    int factor = 1;
    for (int k = 2; sampleRate / k >= 2 * kBandHeadroom * band; ++k)
        if (sampleRate % k == 0) factor = k;
    return factor;
}

// The chain's way down to its own rate and back: the mono voice is filtered and kept every
// `factor` samples; the stages' left and right come back up through a polyphase filter. Up
// produces whole groups of `factor` frames, so what runs ahead waits in `pending` for the
// next block; the voice leaves the chain a few milliseconds late (the filters' length).
class RateChange {
public:
    int factor() const { return factor_; }

    void prepare(int factor) {
        factor_ = factor;
        down_ = lowpass(factor, kTapsPerPhase * factor, 1.0);
        const std::vector<float> up = lowpass(factor, kTapsPerPhase * factor, factor);
        // Phase p takes taps p, p + factor, …, reversed to run forward over the history.
        phases_.assign(up.size(), 0.0f);
        for (int p = 0; p < factor; ++p)
            for (int q = 0; q < kTapsPerPhase; ++q)
                phases_[static_cast<size_t>(p * kTapsPerPhase + q)] =
                    up[static_cast<size_t>((kTapsPerPhase - 1 - q) * factor + p)];
        const size_t history = down_.size() - 1;
        downIn_.assign(history + kChunk, 0.0f);
        for (auto* v : {&upLeft_, &upRight_}) v->assign(kTapsPerPhase - 1 + kChunk, 0.0f);
        for (auto* v : {&pendingLeft_, &pendingRight_}) v->assign(2 * static_cast<size_t>(factor) + kChunk, 0.0f);
        reset();
    }

    void reset() {
        std::fill(downIn_.begin(), downIn_.end(), 0.0f);
        std::fill(upLeft_.begin(), upLeft_.end(), 0.0f);
        std::fill(upRight_.begin(), upRight_.end(), 0.0f);
        skip_ = 0;
        pending_ = 0;
    }

    // `n` mono samples at the mix rate in; their low-rate samples out (returns how many).
    int down(const float* in, int n, float* out) {
        const size_t history = down_.size() - 1;
        std::copy_n(in, n, downIn_.begin() + static_cast<ptrdiff_t>(history));
        // The first sample kept is input `skip_`; then every factor-th.
        const int count = skip_ < n ? (n - 1 - skip_) / factor_ + 1 : 0;
        audio_detail::firStrided(downIn_.data() + skip_, down_.data(), static_cast<int>(down_.size()), factor_, count,
                                 out);
        skip_ = skip_ + count * factor_ - n;
        std::copy(downIn_.begin() + n, downIn_.begin() + n + static_cast<ptrdiff_t>(history), downIn_.begin());
        return count;
    }

    // `m` low-rate frames of left and right in; `n` mix-rate frames of each out. True when both
    // sides came out the same.
    bool up(const float* left, const float* right, int m, float* outLeft, float* outRight, int n) {
        const size_t history = kTapsPerPhase - 1;
        const size_t made = static_cast<size_t>(m) * static_cast<size_t>(factor_);
        // A voice the stages left the same on both sides, after the same history, goes up
        // once; the right side takes the left's new history with it, as it would have made
        // the same.
        const auto hist = static_cast<ptrdiff_t>(history), ahead = static_cast<ptrdiff_t>(pending_);
        const bool same = (left == right || std::equal(left, left + m, right)) &&
                          std::equal(upLeft_.begin(), upLeft_.begin() + hist, upRight_.begin()) &&
                          std::equal(pendingLeft_.begin(), pendingLeft_.begin() + ahead, pendingRight_.begin());
        for (int side = 0; side < 2; ++side) {
            if (side == 1 && same) {
                std::copy_n(outLeft, n, outRight);
                std::copy_n(upLeft_.begin(), history, upRight_.begin());
                std::copy_n(pendingLeft_.begin(), pending_ + made - static_cast<size_t>(n), pendingRight_.begin());
                continue;
            }
            std::vector<float>& in = side ? upRight_ : upLeft_;
            std::vector<float>& pending = side ? pendingRight_ : pendingLeft_;
            std::copy_n(side ? right : left, m, in.begin() + static_cast<ptrdiff_t>(history));
            audio_detail::firInterpolate(in.data(), phases_.data(), kTapsPerPhase, factor_, m,
                                         pending.data() + pending_);
            std::copy(in.begin() + m, in.begin() + m + static_cast<ptrdiff_t>(history), in.begin());
            std::copy_n(pending.begin(), n, side ? outRight : outLeft);
            std::copy(pending.begin() + n, pending.begin() + static_cast<ptrdiff_t>(pending_ + made), pending.begin());
        }
        pending_ = pending_ + made - static_cast<size_t>(n);
        return same;
    }

private:
    int factor_ = 1;
    std::vector<float> down_, phases_;
    std::vector<float> downIn_, upLeft_, upRight_;  // history, then the block
    std::vector<float> pendingLeft_, pendingRight_;
    int skip_ = 0;        // inputs to pass before the next kept one
    size_t pending_ = 0;  // frames made ahead of the mix
};

struct Buffers {
    float* mono;
    float* left;
    float* right;
};

class Stage {
public:
    virtual ~Stage() = default;
    // Builds the stage for `sampleRate` on the chain's buffers (which never move); starts silent.
    // The chain runs at 1/`reduction` of the mix rate its settings were made for.
    virtual void prepare(int sampleRate, int reduction, Buffers b) = 0;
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

    void prepare(int sampleRate, int reduction, Buffers b) override {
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
        if (reduction > 1) {
            // At a reduced rate the voice reaches at most 1/1.25 of the half rate after the
            // shift, so going up folds nothing back and the anti-alias filter has nothing to
            // take out; going down it only needs to take out the interpolation's images, far
            // above the voice, which a short filter does.
            if (semitones_ > 0)
                st_.setSetting(SETTING_USE_AA_FILTER, 0);
            else
                st_.setSetting(SETTING_AA_FILTER_LENGTH, kShortAntiAlias);
        }
        // A chunk at the chain's own rate: the mix's chunk over the reduction, rounded up.
        latency_ = st_.getSetting(SETTING_INITIAL_LATENCY) + st_.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE) +
                   (kChunk + reduction - 1) / reduction;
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

// The voice times a sine carrier. The carrier turns by a rotation per sample, worked out in
// double; its phase is carried from block to block and the rotation restarted from it, so no
// error builds up and any block size gives the same carrier.
class RingStage final : public Stage {
public:
    explicit RingStage(float hz) : hz_(hz) {}

    void prepare(int sampleRate, int, Buffers b) override {
        b_ = b;
        step_ = hz_ / sampleRate;
        reset();
    }

    void run(int frames) override {
        const double turn = 2 * std::numbers::pi * step_;
        const double c = std::cos(turn), s = std::sin(turn);
        double re = std::cos(2 * std::numbers::pi * phase_), im = std::sin(2 * std::numbers::pi * phase_);
        for (int i = 0; i < frames; ++i) {
            b_.mono[i] *= static_cast<float>(im);
            const double next = re * c - im * s;
            im = re * s + im * c;
            re = next;
        }
        phase_ += step_ * frames;
        phase_ -= std::floor(phase_);
    }

    void reset() override { phase_ = 0; }

private:
    float hz_;
    Buffers b_{};
    double step_ = 0, phase_ = 0;  // turns per sample; turns
};

// The limiter: out(n) = in(n − L) × gain × G(n) with G(n) the mean, over the last L + 1
// samples, of an envelope that follows the least gain any sample still in the delay line needs
// at once and rises back with the release. Every value in that mean is at most what the sample
// leaving now needs, so nothing leaves above the limit, and the gain moves in ramps. While the
// envelope has been 1 for a whole window and a block stays below the limit, the block only
// moves through the delay line; that gives the same bits as working it out, so any block size
// gives the same voice.
class LimitStage final : public Stage {
public:
    LimitStage(const LimitSpec& spec, bool stereo) : spec_(spec), stereo_(stereo) {}

    void prepare(int sampleRate, int, Buffers b) override {
        b_ = b;
        gain_ = static_cast<float>(std::pow(10.0, spec_.gainDb / 20.0));
        limit_ = static_cast<float>(std::clamp(std::pow(10.0, spec_.limitDb / 20.0), 1e-4, 1.0));
        if (!std::isfinite(gain_)) gain_ = 1;
        lookahead_ = std::max<int>(1, static_cast<int>(std::lround(std::clamp(spec_.lookaheadSeconds, 0.0f, 0.1f) *
                                                                   static_cast<float>(sampleRate))));
        const double release = std::clamp(static_cast<double>(spec_.releaseSeconds), 1e-4, 10.0);
        release_ = 1 - std::exp(-1 / (release * sampleRate));
        window_ = lookahead_ + 1;
        const size_t span = static_cast<size_t>(lookahead_ + kChunk);
        for (auto* v : {&histL_, &histR_, &need_, &prefix_, &suffix_}) v->assign(span, 0.0f);
        gains_.assign(kChunk, 1.0f);
        envelope_.assign(static_cast<size_t>(window_), 1.0);
        reset();
    }

    void run(int frames) override {
        float* left = stereo_ ? b_.left : b_.mono;
        float* right = stereo_ ? b_.right : nullptr;
        const size_t n = static_cast<size_t>(frames), la = static_cast<size_t>(lookahead_);
        std::copy_n(left, n, histL_.begin() + static_cast<ptrdiff_t>(la));
        if (right) std::copy_n(right, n, histR_.begin() + static_cast<ptrdiff_t>(la));
        float top = audio_detail::peak(left, n, nullptr);
        if (right) top = std::max(top, audio_detail::peak(right, n, nullptr));
        if (onesRun_ >= window_ && top * gain_ <= limit_) {
            std::copy_n(histL_.begin(), n, left);
            audio_detail::scale(left, gain_, n);
            if (right) {
                std::copy_n(histR_.begin(), n, right);
                audio_detail::scale(right, gain_, n);
            }
            // Every need in the window was 1 and stays 1.
        } else {
            float* need = need_.data() + la;
            for (size_t i = 0; i < n; ++i) {
                const float a = std::max(std::fabs(left[i]), right ? std::fabs(right[i]) : 0.0f) * gain_;
                need[i] = a > limit_ ? limit_ / a : 1.0f;
            }
            leastOverWindows(n);
            follow(prefix_.data(), gains_.data(), n);
            for (size_t i = 0; i < n; ++i) left[i] = std::clamp(histL_[i] * gain_ * gains_[i], -limit_, limit_);
            if (right)
                for (size_t i = 0; i < n; ++i) right[i] = std::clamp(histR_[i] * gain_ * gains_[i], -limit_, limit_);
            std::copy_n(need_.begin() + static_cast<ptrdiff_t>(n), la, need_.begin());
        }
        std::copy_n(histL_.begin() + static_cast<ptrdiff_t>(n), la, histL_.begin());
        if (right) std::copy_n(histR_.begin() + static_cast<ptrdiff_t>(n), la, histR_.begin());
    }

    void reset() override {
        std::fill(histL_.begin(), histL_.end(), 0.0f);
        std::fill(histR_.begin(), histR_.end(), 0.0f);
        std::fill(need_.begin(), need_.end(), 1.0f);
        std::fill(envelope_.begin(), envelope_.end(), 1.0);
        level_ = 1;
        sum_ = window_;
        onesRun_ = window_;
        at_ = 0;
    }

    bool stereo() const override { return stereo_; }

private:
    // prefix_[i] = the least of need_[i … i + L] for i < n, the window each leaving sample sees
    // (van Herk's way: the least from a segment's start and to its end, segments a window long,
    // then two looks per window).
    void leastOverWindows(size_t n) {
        const size_t total = n + static_cast<size_t>(lookahead_), w = static_cast<size_t>(window_);
        const float* a = need_.data();
        for (size_t start = 0; start < total; start += w) {
            const size_t end = std::min(start + w, total);
            prefix_[start] = a[start];
            for (size_t j = start + 1; j < end; ++j) prefix_[j] = std::min(prefix_[j - 1], a[j]);
            suffix_[end - 1] = a[end - 1];
            for (size_t j = end - 1; j-- > start;) suffix_[j] = std::min(suffix_[j + 1], a[j]);
        }
        // In place: output i reads only prefix_[i + L], which no earlier output has written over.
        for (size_t i = 0; i < n; ++i) prefix_[i] = std::min(suffix_[i], prefix_[i + w - 1]);
    }

    // Takes the least need of each sample's window; gives the gain for each sample leaving.
    // The state lives in locals for the loop: written through the envelope's pointer, members
    // would be read back from memory every sample.
    void follow(const float* least, float* gains, size_t n) {
        double level = level_, sum = sum_;
        int at = at_, ones = onesRun_;
        const double release = release_, window = window_, inverse = 1.0 / window_;
        double* envelope = envelope_.data();
        for (size_t i = 0; i < n; ++i) {
            // Down at once, back up with the release (in double: in float the last steps
            // towards 1 round away); settled when within a hair of 1.
            const double need = least[i];
            level = need < level ? need : level + (need - level) * release;
            if (need == 1 && 1 - level < 1e-6) level = 1;
            sum += level - envelope[at];
            envelope[at] = level;
            if (++at == window_) at = 0;
            ones = level == 1 ? ones + 1 : 0;
            if (ones >= window_) sum = window;  // every value is 1 again: the sum is exact
            gains[i] = static_cast<float>(std::min(1.0, sum * inverse));
        }
        level_ = level;
        sum_ = sum;
        at_ = at;
        onesRun_ = ones;
    }

    LimitSpec spec_;
    bool stereo_;
    Buffers b_{};
    float gain_ = 1, limit_ = 1;
    double release_ = 1;
    int lookahead_ = 1, window_ = 2;
    std::vector<float> histL_, histR_;    // the delay line, then the block
    std::vector<float> need_;             // the needs of the delay line, then of the block
    std::vector<float> prefix_, suffix_;  // the window search's scratch
    std::vector<float> gains_;            // per sample of the block
    std::vector<double> envelope_;        // the last window of the envelope
    double level_ = 1, sum_ = 0;
    int onesRun_ = 0, at_ = 0;
};

// Controls that are per-sample coefficients rather than times or frequencies: the pole of a
// one-pole lowpass (or one minus it). At 1/k of the rate the settings were made for, a pole p
// becomes p^k, so the filter keeps its corner frequency. Every other control of the plugins
// the chains use is in seconds, hertz or decibels, which the plugins carry to any rate.
struct PerSampleControl {
    std::string_view label, port;
    bool oneMinusPole;
};
constexpr PerSampleControl kPerSampleControls[] = {
    {"gverb", "Damping", false},
    {"gverb", "Input bandwidth", true},
};

// Plugins that do not sound the same at another rate whatever their controls say: below the
// mix rate the ring modulator lets its carrier through (at 16 kHz a 1 kHz tone comes out at 72%
// beside sidebands at 18%; at 48 kHz only the sidebands, at 50%), which moves an octave's share
// of the voice by 3 to 5 dB. A chain with one runs at the mix rate.
constexpr std::string_view kFullRateOnly[] = {"ringmod_1i1o1l"};

bool fullRateOnly(const PluginSpec& spec) {
    return std::find(std::begin(kFullRateOnly), std::end(kFullRateOnly), spec.label) != std::end(kFullRateOnly);
}

float atRate(std::string_view label, const Control& c, int reduction) {
    if (reduction <= 1) return c.value;
    for (const PerSampleControl& p : kPerSampleControls)
        if (p.label == label && p.port == c.port) {
            const double pole = std::clamp(p.oneMinusPole ? 1.0 - c.value : double(c.value), 0.0, 1.0);
            const double moved = std::pow(pole, reduction);
            return static_cast<float>(p.oneMinusPole ? 1.0 - moved : moved);
        }
    return c.value;
}

// A LADSPA plugin on the chain's buffers. Missing, it passes the voice through (a widening
// stage then puts the mono voice on both sides). Given a band of its own, a mono or widening
// plugin runs at a fraction of the chain's rate between a rate change down and one up; the dry
// voice beside it stays at the chain's rate (the plugin's output arrives a millisecond or two
// after it, the rate changes' filters).
class PluginStage final : public Stage {
public:
    PluginStage(const PluginSpec& spec, const std::string& chain, const std::string& path,
                std::optional<float> dryDb = {}, int bandHz = 0)
        : io_(spec.io), controls_(spec.controls), band_(bandHz) {
        if (dryDb) dry_ = static_cast<float>(std::pow(10.0, *dryDb / 20.0));
        std::string why;
        d_ = ladspa::find(spec.file, spec.label, path, &why);
        if (!d_)
            log::error("audio: LADSPA plugin \"{}\" ({}) missing: {}; {} goes without it", spec.label, spec.file, why,
                       chain);
        if (band_ > 0 && io_ == Io::Stereo) {
            log::error("audio: LADSPA plugin \"{}\" in {} works on both sides; it runs on the whole band", spec.label,
                       chain);
            band_ = 0;
        }
    }

    void prepare(int sampleRate, int reduction, Buffers b) override {
        b_ = b;
        in_.reset();
        if (!d_) return;
        const int ins = io_ == Io::Stereo ? 2 : 1, outs = io_ == Io::Mono ? 1 : 2;
        const int factor = reductionFor(sampleRate, band_);
        in_ = ladspa::Instance::create(d_, static_cast<unsigned long>(sampleRate / factor));
        if (!in_) return;
        if (in_->audioInputs() != ins || in_->audioOutputs() != outs) {
            log::error("audio: LADSPA plugin \"{}\" has {} inputs and {} outputs, not {} and {}", in_->label(),
                       in_->audioInputs(), in_->audioOutputs(), ins, outs);
            in_.reset();
            return;
        }
        for (const Control& c : controls_) in_->setControl(c.port, atRate(in_->label(), c, reduction * factor));
        rates_.reset();
        if (factor > 1) {
            rates_ = std::make_unique<RateChange>();
            rates_->prepare(factor);
            low_.assign(kChunk, 0.0f);
            upL_.assign(kChunk, 0.0f);
            upR_.assign(kChunk, 0.0f);
        }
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
        const float* l = outL_.data();
        const float* r = io_ == Io::Mono ? l : outR_.data();
        if (rates_) {
            const int m = rates_->down(b_.mono, frames, low_.data());
            if (m > 0) in_->run(static_cast<unsigned long>(m));
            rates_->up(l, r, m, upL_.data(), upR_.data(), frames);
            l = upL_.data();
            r = io_ == Io::Mono ? l : upR_.data();
        } else {
            in_->run(static_cast<unsigned long>(frames));
        }
        const size_t n = static_cast<size_t>(frames);
        if (dry_) {
            // The dry voice is read before the mono buffer is written over.
            if (io_ == Io::Mono) {
                for (size_t i = 0; i < n; ++i) b_.mono[i] = l[i] + *dry_ * b_.mono[i];
            } else if (io_ == Io::Widen) {
                for (size_t i = 0; i < n; ++i) {
                    const float d = *dry_ * b_.mono[i];
                    b_.left[i] = l[i] + d;
                    b_.right[i] = r[i] + d;
                }
            } else {
                for (size_t i = 0; i < n; ++i) {
                    b_.left[i] = l[i] + *dry_ * b_.left[i];
                    b_.right[i] = r[i] + *dry_ * b_.right[i];
                }
            }
            return;
        }
        std::copy_n(l, n, io_ == Io::Mono ? b_.mono : b_.left);
        if (io_ != Io::Mono) std::copy_n(r, n, b_.right);
    }

    void reset() override {
        if (!in_) return;
        in_->reset();
        if (rates_) rates_->reset();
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
        in_->connectInput(0, rates_ ? low_.data() : io_ == Io::Stereo ? b_.left : b_.mono);
        if (io_ == Io::Stereo) in_->connectInput(1, b_.right);
    }

    Io io_;
    std::vector<Control> controls_;
    int band_;
    std::optional<float> dry_;
    const _LADSPA_Descriptor* d_ = nullptr;
    std::unique_ptr<ladspa::Instance> in_;
    Buffers b_{};
    std::vector<float> outL_, outR_;
    std::unique_ptr<RateChange> rates_;  // with a band of its own
    std::vector<float> low_, upL_, upR_;
};

// A swept delay: each side's recent past in a line, read at a delay that follows a sine. The
// sine is worked out (in double, from the count of samples run) every few samples and followed
// in a straight line between, and each read's place is reckoned from the grid point before it,
// so any block size gives the same bits.
class SweepStage final : public Stage {
public:
    explicit SweepStage(const SweepSpec& spec) : spec_(spec) {}

    void prepare(int sampleRate, int, Buffers b) override {
        b_ = b;
        rate_ = sampleRate;
        dry_ = static_cast<float>(audio_detail::gainOf(spec_.dryDb, -90));
        wet_ = static_cast<float>(audio_detail::gainOf(spec_.wetDb, -90));
        const double ms = sampleRate / 1000.0;
        // The shortest delay is a sample, so that every read is of the past or the present.
        base_ = std::clamp(audio_detail::finiteOr(spec_.delayMs, 0), 0.0, 100.0) * ms;
        depth_ = std::clamp(audio_detail::finiteOr(spec_.depthMs, 0) * ms, 0.0, std::max(0.0, base_ - 1));
        base_ = std::max(base_, depth_ + 1);
        reach_ = static_cast<int>(std::ceil(base_ + depth_)) + 1;
        hz_ = std::clamp(audio_detail::finiteOr(spec_.hz, 0), -1e4, 1e4);
        grid_ = gridFor(hz_, sampleRate);
        phase_[0] = 0;
        phase_[1] = -std::fmod(audio_detail::finiteOr(spec_.phaseDeg, 0), 360.0) / 360.0;
        // A grid's width before the line, so that a stretch's origin never points before it,
        // and two samples after the block, which a read may look at (and not use).
        for (auto& h : history_) h.assign(static_cast<size_t>(grid_ + reach_ + kChunk + 2), 0.0f);
        swept_.assign(kChunk, 0.0f);
        reset();
    }

    void run(int frames) override {
        const int sides = spec_.io == Io::Stereo ? 2 : 1;
        float* io[2] = {sides == 2 ? b_.left : b_.mono, b_.right};
        for (int s = 0; s < sides; ++s) {
            float* line = history_[static_cast<size_t>(s)].data() + grid_;
            std::copy_n(io[s], frames, line + reach_);
            for (int n = 0; n < frames;) {
                const int64_t at = run_ + n, grid = at / grid_ * grid_;
                const int from = static_cast<int>(at - grid), k = std::min(frames - n, grid_ - from);
                Segment& seg = segment_[s];
                if (seg.grid != grid)
                    seg = {grid, seg.grid + grid_ == grid ? seg.d1 : delay(grid, s), delay(grid + grid_, s)};
                const double d0 = seg.d0, d1 = seg.d1;
                // Read i of the stretch is at grid + from + i, delayed d0 + (d1 − d0)(from + i) / grid_:
                // from the grid point's place less `reach_`, that is reach_ − d0 + (from + i) × step.
                const float* origin = line + n - from;
                audio_detail::sweptRead(origin, static_cast<float>(reach_ - d0),
                                        static_cast<float>(1 - (d1 - d0) / grid_), from, k, swept_.data() + n);
                n += k;
            }
            const size_t n = static_cast<size_t>(frames);
            if (dry_ == 0) {
                std::copy_n(swept_.begin(), n, io[s]);
                audio_detail::scale(io[s], wet_, n);
            } else {
                audio_detail::scale(io[s], dry_, n);
                audio_detail::addScaled(io[s], swept_.data(), wet_, n);
            }
            std::copy(line + frames, line + frames + reach_, line);
        }
        run_ += frames;
    }

    void reset() override {
        for (auto& h : history_) std::fill(h.begin(), h.end(), 0.0f);
        for (Segment& seg : segment_) seg.grid = -1;
        run_ = 0;
    }
    bool stereo() const override { return spec_.io == Io::Stereo; }

private:
    // How far the sine is followed in a straight line: a power of two of samples, at most
    // 0.126 / (2π hz) seconds, over which it strays from the sine by at most 0.2 % of its depth.
    static int gridFor(double hz, int sampleRate) {
        const double most = 0.126 / (2 * std::numbers::pi * std::max(std::fabs(hz), 1e-3)) * sampleRate;
        int grid = 8;
        while (grid < 1024 && 2 * grid <= most) grid *= 2;
        return grid;
    }
    struct Segment {
        int64_t grid = -1;
        double d0 = 0, d1 = 0;  // the delay at the grid point and at the next
    };

    double delay(int64_t sample, int side) const {
        const double turns = hz_ * static_cast<double>(sample) / rate_ + phase_[side];
        return base_ + depth_ * std::sin(2 * std::numbers::pi * (turns - std::floor(turns)));
    }

    SweepSpec spec_;
    Buffers b_{};
    int rate_ = 1;
    float dry_ = 1, wet_ = 0;
    double base_ = 1, depth_ = 0, hz_ = 0, phase_[2] = {0, 0};  // samples; turns a second; turns
    int reach_ = 2;                                             // the line's past, in samples
    int grid_ = 8;                                              // samples between the sine's points
    std::vector<float> history_[2];                             // each side's margin, past, then the block
    std::vector<float> swept_;
    Segment segment_[2];
    int64_t run_ = 0;  // samples run since the reset
};

// Our own room: the mono voice in, the room's left and right out with the voice beside them.
// Given a band, the room (and its swirl) runs at a fraction of the chain's rate between a rate
// change down and one up, as a plugin with a band of its own does.
class RoomStage final : public Stage {
public:
    explicit RoomStage(const RoomSpec& spec)
        : spec_(spec), dry_(static_cast<float>(audio_detail::gainOf(spec.dryDb))) {}

    void prepare(int sampleRate, int, Buffers b) override {
        b_ = b;
        factor_ = reductionFor(sampleRate, spec_.bandHz);
        room_.prepare(spec_, sampleRate / factor_);
        if (factor_ > 1) rates_.prepare(factor_);
        for (auto* v : {&low_, &wetL_, &wetR_, &upL_, &upR_}) v->assign(kChunk, 0.0f);
        swirl_.reset();
        if (spec_.swirl) {
            SweepSpec stereo = *spec_.swirl;
            stereo.io = Io::Stereo;
            swirl_ = std::make_unique<SweepStage>(stereo);
            swirl_->prepare(sampleRate / factor_, 1, {nullptr, wetL_.data(), wetR_.data()});
        }
    }

    void run(int frames) override {
        const float* l = wetL_.data();
        const float* r = wetR_.data();
        if (factor_ > 1) {
            const int m = rates_.down(b_.mono, frames, low_.data());
            room_.run(low_.data(), m, wetL_.data(), wetR_.data());
            if (swirl_ && m > 0) swirl_->run(m);
            rates_.up(wetL_.data(), wetR_.data(), m, upL_.data(), upR_.data(), frames);
            l = upL_.data();
            r = upR_.data();
        } else {
            room_.run(b_.mono, frames, wetL_.data(), wetR_.data());
            if (swirl_) swirl_->run(frames);
        }
        const size_t n = static_cast<size_t>(frames);
        std::copy_n(l, n, b_.left);
        std::copy_n(r, n, b_.right);
        audio_detail::addScaled(b_.left, b_.mono, dry_, n);
        audio_detail::addScaled(b_.right, b_.mono, dry_, n);
    }

    void reset() override {
        room_.reset();
        if (factor_ > 1) rates_.reset();
        if (swirl_) swirl_->reset();
    }
    bool widens() const override { return true; }

private:
    RoomSpec spec_;
    float dry_;
    Buffers b_{};
    int factor_ = 1;
    audio_detail::Room room_;
    std::unique_ptr<SweepStage> swirl_;
    RateChange rates_;
    std::vector<float> low_, wetL_, wetR_, upL_, upR_;
};

// Below the knee as is; above it bends smoothly towards, and never reaches, 1.
constexpr float kKnee = 0.9f;
float softClip(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float y = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return std::copysign(std::min(y, 0.9999f), x);
}

class VoiceChain final : public AudioEffect {
public:
    // `band` is the highest frequency the chain must carry anywhere along it (0 = all of it).
    VoiceChain(std::string name, std::vector<std::unique_ptr<Stage>> stages, double band)
        : name_(std::move(name)), stages_(std::move(stages)), band_(band) {}

    bool idle() const override { return idle_; }

    void process(float* io, int frames, int channels, int sampleRate) override {
        if (!io || frames <= 0 || channels <= 0 || sampleRate <= 0) return;
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        if (sampleRate != rate_) prepare(sampleRate);
        const bool silent = audio_detail::allZero(io, count);
        if (idle_ && silent) return;  // already exact silence
        FlushSubnormals flush;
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
        FlushSubnormals flush;
        for (auto& s : stages_) s->reset();
        rates_.reset();
        idle_ = true;
        silentFor_ = quietFor_ = 0;
    }

private:
    void prepare(int sampleRate) {
        FlushSubnormals flush;
        rate_ = sampleRate;
        const int factor = reductionFor(sampleRate, band_);
        rates_.prepare(factor);
        for (auto* v : {&in_, &mono_, &left_, &right_, &outLeft_, &outRight_}) v->assign(kChunk, 0.0f);
        const Buffers b{mono_.data(), left_.data(), right_.data()};
        for (auto& s : stages_) s->prepare(sampleRate / factor, factor, b);
        reset();
    }

    // Returns the chunk's output peak (NaN when something went non-finite).
    float runChunk(float* io, int n, int channels) {
        const size_t frames = static_cast<size_t>(n);
        // The voice in mono, non-finite samples as silence.
        audio_detail::monoSum(io, channels, n, in_.data());
        const bool reduced = rates_.factor() > 1;
        const int m = reduced ? rates_.down(in_.data(), n, mono_.data()) : n;
        if (!reduced) std::copy_n(in_.data(), n, mono_.data());
        bool spread = false;
        if (m > 0)
            for (auto& s : stages_) {
                if (s->stereo() && !spread) {
                    std::copy_n(mono_.data(), m, left_.data());
                    std::copy_n(mono_.data(), m, right_.data());
                }
                s->run(m);
                spread = spread || s->widens() || s->stereo();
            }
        const float* l = spread ? left_.data() : mono_.data();
        const float* r = spread ? right_.data() : mono_.data();
        if (reduced) {
            const bool same = rates_.up(l, r, m, outLeft_.data(), outRight_.data(), n);
            l = outLeft_.data();
            r = same ? l : outRight_.data();
        }
        bool finiteL = true, finiteR = true;
        // A voice still mono at the end is one buffer on both sides: its peak is taken once.
        const float peakL = audio_detail::peak(l, frames, &finiteL);
        const float peakR = r == l ? peakL : audio_detail::peak(r, frames, &finiteR);
        if (!finiteL || !finiteR) return NAN;
        if (std::max(peakL, peakR) <= kKnee) {
            audio_detail::interleave(l, r, n, io, channels);
            return std::max(peakL, peakR);
        }
        float peak = 0;
        for (size_t f = 0; f < frames; ++f) {
            const float a = l[f], b = r[f];  // `r` may be the left buffer itself
            outLeft_[f] = softClip(a);
            outRight_[f] = softClip(b);
            peak = std::max({peak, std::fabs(outLeft_[f]), std::fabs(outRight_[f])});
        }
        audio_detail::interleave(outLeft_.data(), outRight_.data(), n, io, channels);
        return peak;
    }

    std::string name_;
    std::vector<std::unique_ptr<Stage>> stages_;
    double band_;
    int rate_ = 0;
    RateChange rates_;
    std::vector<float> in_, mono_, left_, right_, outLeft_, outRight_;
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
    // The band the chain carries is the voices' band as far up as its pitch shifts and a ring
    // modulator's sidebands take it.
    double band = options.bandHz, widest = band;
    bool anyRate = true, spread = false;
    for (const StageSpec& spec : preset.stages) {
        if (const auto* pitch = std::get_if<PitchSpec>(&spec)) {
            stages.push_back(std::make_unique<PitchStage>(pitch->semitones));
            band *= std::exp2(pitch->semitones / 12.0);
        } else if (const auto* ring = std::get_if<RingSpec>(&spec)) {
            stages.push_back(std::make_unique<RingStage>(ring->hz));
            band += std::fabs(ring->hz);
        } else if (const auto* sweep = std::get_if<SweepSpec>(&spec)) {
            stages.push_back(std::make_unique<SweepStage>(*sweep));
        } else if (const auto* room = std::get_if<RoomSpec>(&spec)) {
            stages.push_back(std::make_unique<RoomStage>(*room));
        } else if (const auto* limit = std::get_if<LimitSpec>(&spec)) {
            stages.push_back(std::make_unique<LimitStage>(*limit, spread));
        } else if (const auto* wet = std::get_if<WetSpec>(&spec)) {
            stages.push_back(std::make_unique<PluginStage>(wet->plugin, preset.name, path, wet->dryDb, wet->bandHz));
            anyRate = anyRate && !fullRateOnly(wet->plugin);
        } else {
            const auto& plugin = std::get<PluginSpec>(spec);
            stages.push_back(std::make_unique<PluginStage>(plugin, preset.name, path));
            anyRate = anyRate && !fullRateOnly(plugin);
        }
        spread = spread || stages.back()->stereo() || stages.back()->widens();
        widest = std::max(widest, band);
    }
    if (options.bandHz <= 0 || !anyRate) widest = 0;
    return std::make_unique<VoiceChain>(preset.name, std::move(stages), widest);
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
