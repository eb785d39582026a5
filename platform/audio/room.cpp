#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/audio/mix_kernels_internal.h"
#include "platform/audio/room_internal.h"

namespace pf::audio_detail {
namespace {

constexpr double kSpeedOfSound = 343;  // m/s
// The longest stretch any stage takes at once: its scratch stays in the first-level cache.
constexpr int kMaxStretch = 256;

// The lines' lengths as shares of the room's crossing time, spread evenly on a log scale so
// that no two passes line up.
constexpr double kLineShares[Room::kLines] = {1.0, 0.921, 0.851, 0.785, 0.723, 0.668, 0.614, 0.567};

// Early reflections per side as shares of the crossing time, and how each falls off.
constexpr double kTapSharesL[] = {0.047, 0.107, 0.163, 0.229, 0.293, 0.359};
constexpr double kTapSharesR[] = {0.061, 0.127, 0.181, 0.241, 0.311, 0.379};
constexpr double kTapFalloff = 0.8;

// The diffusers: delays in ms and gains (the first two dense, the last two wider).
constexpr double kDiffuserMs[] = {4.7, 3.6, 12.7, 9.3};
constexpr float kDiffuserGains[] = {0.75f, 0.75f, 0.625f, 0.625f};

bool isPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// Row `row` of the 8×8 Sylvester-Hadamard matrix (the one mixLines applies), entry `col`: ±1.
float hadamard(int row, int col) {
    return (std::popcount(static_cast<unsigned>(row & col)) & 1) ? -1.0f : 1.0f;
}

// Copies `n` samples out of a ring starting at `at`, and back in.
void fromRing(const std::vector<float>& ring, int at, int n, float* out) {
    const int first = std::min(n, static_cast<int>(ring.size()) - at);
    std::copy_n(ring.data() + at, first, out);
    std::copy_n(ring.data(), n - first, out + first);
}
void toRing(std::vector<float>& ring, int at, int n, const float* in) {
    const int first = std::min(n, static_cast<int>(ring.size()) - at);
    std::copy_n(in, first, ring.data() + at);
    std::copy_n(in + first, n - first, ring.data());
}

// One Schroeder allpass on `n` samples in place, `n` no more than the ring has left before its
// end: every delayed read is from before the stretch.
PF_AVX2_CLONE void allpass(float* __restrict x, float* __restrict ring, int n, float g) {
    for (int t = 0; t < n; ++t) {
        const float delayed = ring[t];
        const float v = x[t] + g * delayed;
        x[t] = delayed - g * v;
        ring[t] = v;
    }
}

// out[t] = Σ_j gain[j] × x[t − delay[j]], the taps in order.
PF_AVX2_CLONE void taps(float* __restrict out, const float* __restrict x, const int* delay, const float* gain, int n) {
    int d[Room::kTaps];
    float g[Room::kTaps];
    for (int j = 0; j < Room::kTaps; ++j) d[j] = delay[j], g[j] = gain[j];
    for (int t = 0; t < n; ++t) {
        float sum = 0;
#pragma GCC unroll 8
        for (int j = 0; j < Room::kTaps; ++j) sum += g[j] * x[t - d[j]];
        out[t] = sum;
    }
}

// A line's output heard on both sides (left[t] += l × x[t], right[t] += r × x[t]) and scaled
// by its damping's input gain on its way on.
PF_AVX2_CLONE void hearLine(float* __restrict x, float* __restrict left, float* __restrict right, float l, float r,
                            float gain, int n) {
    for (int t = 0; t < n; ++t) {
        const float v = x[t];
        left[t] += l * v;
        right[t] += r * v;
        x[t] = v * gain;
    }
}

// The lines' damping, side by side: state_i = x_i[t] + pole_i × state_i, written back.
PF_AVX2_CLONE void dampLines(float* lines, int stride, int n, const float* pole, float* state) {
    float s[Room::kLines], p[Room::kLines];
    for (int i = 0; i < Room::kLines; ++i) s[i] = state[i], p[i] = pole[i];
    for (int t = 0; t < n; ++t) {
#pragma GCC unroll 8
        for (int i = 0; i < Room::kLines; ++i) {
            float& x = lines[i * stride + t];
            s[i] = x + p[i] * s[i];
            x = s[i];
        }
    }
    for (int i = 0; i < Room::kLines; ++i) state[i] = s[i];
}

// Eight floats as one value (GCC's and clang's vector extension), for a loop over eight
// streams that the vectoriser does not take by itself.
using Float8 = float __attribute__((vector_size(32)));

// The Hadamard mix of one time step's line values (V = float) or eight's (V = Float8), then
// the voice fed in. Values go through memcpy: vectors are neither passed nor returned.
template <typename V>
__attribute__((always_inline)) inline void mixAt(float* lines, int stride, int t, const float* voice, const float* f) {
    V x[Room::kLines], v;
    for (int i = 0; i < Room::kLines; ++i) std::memcpy(&x[i], lines + i * stride + t, sizeof(V));
    std::memcpy(&v, voice + t, sizeof(V));
    const V a0 = x[0] + x[1], a1 = x[0] - x[1], a2 = x[2] + x[3], a3 = x[2] - x[3];
    const V a4 = x[4] + x[5], a5 = x[4] - x[5], a6 = x[6] + x[7], a7 = x[6] - x[7];
    const V b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const V b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
    const V c[Room::kLines] = {b0 + b4, b1 + b5, b2 + b6, b3 + b7, b0 - b4, b1 - b5, b2 - b6, b3 - b7};
    for (int i = 0; i < Room::kLines; ++i) {
        const V fed = f[i] * v, out = c[i] + fed;
        std::memcpy(lines + i * stride + t, &out, sizeof(V));
    }
}

// The lines mixed by the 8×8 Hadamard matrix (three rounds of sums and differences), then fed
// feed_i × voice[t]: what goes back into each line.
PF_AVX2_CLONE void mixLines(float* lines, int stride, const float* voice, const float* feed, int n) {
    int t = 0;
    for (; t + 8 <= n; t += 8) mixAt<Float8>(lines, stride, t, voice, feed);
    for (; t < n; ++t) mixAt<float>(lines, stride, t, voice, feed);
}

}  // namespace

void Room::prepare(const voice::RoomSpec& spec, int sampleRate) {
    const double fs = std::max(1, sampleRate);
    const double crossing = std::clamp(finiteOr(spec.sizeMeters, 30), 1.0, 500.0) / kSpeedOfSound * fs;  // samples
    const double seconds = std::clamp(finiteOr(spec.seconds, 1), 0.05, 60.0);
    const double highSeconds = std::clamp(finiteOr(spec.highSeconds, seconds), 0.01, seconds);
    const double omega = 2 * std::numbers::pi * std::clamp(finiteOr(spec.highHz, 2000), 1.0, 0.45 * fs) / fs;
    const double earlyGain = gainOf(spec.earlyDb), tailGain = gainOf(spec.tailDb);

    int previous = 0;
    for (int i = kLines - 1; i >= 0; --i) {  // shortest first, each longer than the one before
        int n = std::max(previous + 1, static_cast<int>(std::lround(crossing * kLineShares[i])));
        while (!isPrime(n)) ++n;
        length_[static_cast<size_t>(i)] = previous = n;
    }
    stretch_ = std::min(kMaxStretch, *std::min_element(length_.begin(), length_.end()));

    double loss = 0;  // the lines' mean loss of power a pass
    for (int i = 0; i < kLines; ++i) {
        const size_t k = static_cast<size_t>(i);
        lines_[k].assign(static_cast<size_t>(length_[k]), 0.0f);
        // Each pass through line i must lose what `seconds` loses in its length, and more at
        // the high corner: a one-pole lowpass with that gain at 0 and at the corner.
        const double g0 = std::pow(10.0, -3.0 * length_[k] / (fs * seconds));
        const double gh = std::pow(10.0, -3.0 * length_[k] / (fs * highSeconds));
        const double rho2 = (gh / g0) * (gh / g0), c = std::cos(omega);
        double pole = 0;
        if (rho2 < 1) {
            const double a = 1 - rho2, b = 1 - rho2 * c;
            pole = (b - std::sqrt(std::max(0.0, b * b - a * a))) / a;
        }
        pole_[k] = static_cast<float>(pole);
        loss += (1 - g0 * g0) / kLines;
        // The unnormalised Hadamard matrix has gain √8; the damping takes it out.
        damp_[k] = static_cast<float>(g0 * (1 - pole) / std::sqrt(double(kLines)));
        feed_[k] = static_cast<float>(1 / std::sqrt(double(kLines)));
    }
    // A steady voice of power P keeps P / loss in the lines (as low frequencies lose it); a
    // side's taps, ±c on each line, hear c² P / loss of it, which √loss makes the tail's gain.
    for (int i = 0; i < kLines; ++i) {
        const double tap = tailGain * std::sqrt(loss);
        outL_[static_cast<size_t>(i)] = static_cast<float>(tap * hadamard(1, i));
        outR_[static_cast<size_t>(i)] = static_cast<float>(tap * hadamard(2, i));
    }

    double norm = 0;
    for (int k = 0; k < kTaps; ++k) norm += std::pow(kTapFalloff, 2 * k);
    historyLength_ = 0;
    for (int k = 0; k < kTaps; ++k) {
        const size_t j = static_cast<size_t>(k);
        tapL_[j] = static_cast<int>(std::lround(crossing * kTapSharesL[k]));
        tapR_[j] = static_cast<int>(std::lround(crossing * kTapSharesR[k]));
        gainL_[j] = gainR_[j] = static_cast<float>(earlyGain * std::pow(kTapFalloff, k) / std::sqrt(norm));
        historyLength_ = std::max({historyLength_, tapL_[j], tapR_[j]});
    }
    history_.assign(static_cast<size_t>(historyLength_ + kMaxStretch), 0.0f);

    for (size_t j = 0; j < diffusers_.size(); ++j) {
        const int d = std::max(1, static_cast<int>(std::lround(kDiffuserMs[j] * fs / 1000)));
        diffusers_[j].ring.assign(static_cast<size_t>(d), 0.0f);
        diffusers_[j].gain = kDiffuserGains[j];
    }
    scratch_.assign(static_cast<size_t>(kLines + 1) * kMaxStretch, 0.0f);
    reset();
}

void Room::reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    for (Allpass& a : diffusers_) {
        std::fill(a.ring.begin(), a.ring.end(), 0.0f);
        a.at = 0;
    }
    for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
    at_.fill(0);
    state_.fill(0.0f);
}

void Room::run(const float* in, int n, float* left, float* right) {
    if (scratch_.empty()) {
        std::fill_n(left, std::max(0, n), 0.0f);
        std::fill_n(right, std::max(0, n), 0.0f);
        return;
    }
    for (int done = 0; done < n;) {
        const int k = std::min(kMaxStretch, n - done);
        early(in + done, k, left + done, right + done);
        tail(in + done, k, left + done, right + done);
        done += k;
    }
}

void Room::early(const float* in, int n, float* left, float* right) {
    float* now = history_.data() + historyLength_;
    std::copy_n(in, n, now);
    taps(left, now, tapL_.data(), gainL_.data(), n);
    taps(right, now, tapR_.data(), gainR_.data(), n);
    std::copy_n(history_.begin() + n, historyLength_, history_.begin());
}

void Room::tail(const float* in, int n, float* left, float* right) {
    float* voice = scratch_.data() + static_cast<size_t>(kLines) * kMaxStretch;
    std::copy_n(in, n, voice);
    for (Allpass& a : diffusers_) {
        const int d = static_cast<int>(a.ring.size());
        for (int done = 0; done < n;) {
            const int k = std::min(n - done, d - a.at);
            allpass(voice + done, a.ring.data() + a.at, k, a.gain);
            done += k;
            a.at = (a.at + k) % d;
        }
    }
    for (int done = 0; done < n;) {
        const int k = std::min(n - done, stretch_);
        for (int i = 0; i < kLines; ++i) {
            const size_t j = static_cast<size_t>(i);
            float* line = scratch_.data() + j * kMaxStretch;
            fromRing(lines_[j], at_[j], k, line);
            hearLine(line, left + done, right + done, outL_[j], outR_[j], damp_[j], k);
        }
        dampLines(scratch_.data(), kMaxStretch, k, pole_.data(), state_.data());
        mixLines(scratch_.data(), kMaxStretch, voice + done, feed_.data(), k);
        for (int i = 0; i < kLines; ++i) {
            const size_t j = static_cast<size_t>(i);
            toRing(lines_[j], at_[j], k, scratch_.data() + j * kMaxStretch);
            at_[j] = (at_[j] + k) % length_[j];
        }
        done += k;
    }
}

}  // namespace pf::audio_detail
