#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/audio/mix_kernels_internal.h"

namespace pf::audio_detail {
namespace {

// Overwriting stores 0 + v, which is what adding to a cleared buffer gives (-0 becomes +0).
template <bool Overwrite>
inline void put(float& o, float v) {
    if constexpr (Overwrite)
        o = 0.0f + v;
    else
        o += v;
}

// Channel counts known at compile time give loops without inner loops; the common layouts
// (mono and stereo clips into a mono or stereo mix) get their own copy.
template <bool Overwrite, int In, int Out>
void framesFixed(const float* __restrict in, float gain, float* __restrict out, int frames) {
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < Out; ++c) put<Overwrite>(out[f * Out + c], gain * in[f * In + std::min(c, In - 1)]);
}

template <bool Overwrite>
void framesAny(const float* __restrict in, int inChannels, float gain, float* __restrict out, int outChannels,
               int frames) {
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < outChannels; ++c)
            put<Overwrite>(out[f * outChannels + c], gain * in[f * inChannels + std::min(c, inChannels - 1)]);
}

template <bool Overwrite>
void frames(const float* in, int inChannels, float gain, float* out, int outChannels, int n) {
    if (inChannels == 1 && outChannels == 2) return framesFixed<Overwrite, 1, 2>(in, gain, out, n);
    if (inChannels == 2 && outChannels == 2) return framesFixed<Overwrite, 2, 2>(in, gain, out, n);
    if (inChannels == 1 && outChannels == 1) return framesFixed<Overwrite, 1, 1>(in, gain, out, n);
    framesAny<Overwrite>(in, inChannels, gain, out, outChannels, n);
}

// The position is frac0 + f × step from `in`. Chunks of frames start from a position taken
// afresh in double; within a chunk the offsets are small, so float holds them to a hundred-
// thousandth of a frame and the frames go through four at a time. An index is held at
// `lastLeft`, so float's rounding can never step past what the caller allowed.
constexpr int kChunk = 64;

template <bool Overwrite, int In, int Out>
void interpolatedFixed(const float* __restrict in, double frac0, double step, float gain, float* __restrict out,
                       int frames, int lastLeft) {
    int index[kChunk];
    float t[kChunk];
    for (int from = 0; from < frames; from += kChunk) {
        const int n = std::min(kChunk, frames - from);
        const double start = frac0 + static_cast<double>(from) * step;
        const int base = static_cast<int>(start);
        const auto r0 = static_cast<float>(start - static_cast<double>(base));
        const auto st = static_cast<float>(step);
        const int limit = lastLeft - base;
        for (int k = 0; k < n; ++k) {
            const float p = r0 + static_cast<float>(k) * st;
            const int i = std::min(static_cast<int>(p), limit);
            index[k] = i;
            t[k] = p - static_cast<float>(i);
        }
        const float* x = in + base * In;
        float* o = out + from * Out;
        for (int k = 0; k < n; ++k) {
            const float* a = x + index[k] * In;
            for (int c = 0; c < Out; ++c) {
                const int sc = std::min(c, In - 1);
                put<Overwrite>(o[k * Out + c], gain * (a[sc] + (a[In + sc] - a[sc]) * t[k]));
            }
        }
    }
}

template <bool Overwrite>
void interpolatedAny(const float* __restrict in, int inChannels, double frac0, double step, float gain,
                     float* __restrict out, int outChannels, int frames, int lastLeft) {
    for (int f = 0; f < frames; ++f) {
        const double p = frac0 + static_cast<double>(f) * step;
        const int i = std::min(static_cast<int>(p), lastLeft);
        const auto t = static_cast<float>(p - static_cast<double>(i));
        const float* a = in + i * inChannels;
        for (int c = 0; c < outChannels; ++c) {
            const int sc = std::min(c, inChannels - 1);
            put<Overwrite>(out[f * outChannels + c], gain * (a[sc] + (a[inChannels + sc] - a[sc]) * t));
        }
    }
}

template <bool Overwrite>
void interpolated(const float* in, int inChannels, double frac0, double step, float gain, float* out, int outChannels,
                  int n, int lastLeft) {
    if (inChannels == 1 && outChannels == 2)
        return interpolatedFixed<Overwrite, 1, 2>(in, frac0, step, gain, out, n, lastLeft);
    if (inChannels == 2 && outChannels == 2)
        return interpolatedFixed<Overwrite, 2, 2>(in, frac0, step, gain, out, n, lastLeft);
    if (inChannels == 1 && outChannels == 1)
        return interpolatedFixed<Overwrite, 1, 1>(in, frac0, step, gain, out, n, lastLeft);
    interpolatedAny<Overwrite>(in, inChannels, frac0, step, gain, out, outChannels, n, lastLeft);
}

}  // namespace

void addFrames(const float* in, int inChannels, float gain, float* out, int outChannels, int n, bool overwrite) {
    if (overwrite)
        frames<true>(in, inChannels, gain, out, outChannels, n);
    else
        frames<false>(in, inChannels, gain, out, outChannels, n);
}

void addInterpolated(const float* in, int inChannels, double frac0, double step, float gain, float* out,
                     int outChannels, int n, int lastLeft, bool overwrite) {
    if (overwrite)
        interpolated<true>(in, inChannels, frac0, step, gain, out, outChannels, n, lastLeft);
    else
        interpolated<false>(in, inChannels, frac0, step, gain, out, outChannels, n, lastLeft);
}

void add(float* __restrict acc, const float* __restrict in, size_t count) {
    for (size_t i = 0; i < count; ++i) acc[i] += in[i];
}

void addScaled(float* __restrict acc, const float* __restrict in, float gain, size_t count) {
    for (size_t i = 0; i < count; ++i) acc[i] += gain * in[i];
}

void scale(float* acc, float gain, size_t count) {
    for (size_t i = 0; i < count; ++i) acc[i] *= gain;
}

PF_AVX2_CLONE bool allZero(const float* in, size_t count) {
    // Blocks of 64 without an early exit inside vectorise; the exit comes between blocks.
    size_t at = 0;
    for (; at + 64 <= count; at += 64) {
        int any = 0;
        for (size_t i = 0; i < 64; ++i) any |= in[at + i] != 0.0f;
        if (any) return false;
    }
    for (; at < count; ++at)
        if (in[at] != 0.0f) return false;
    return true;
}

// SSE2 has no 32-bit integer maximum; AVX2 takes eight at once.
PF_AVX2_CLONE float peak(const float* in, size_t count, bool* finite) {
    // On their bits with the sign cleared, floats order as integers do, infinities and NaN
    // above every finite one: one integer maximum gives both answers.
    int32_t top = 0;
    for (size_t i = 0; i < count; ++i) {
        int32_t bits;
        std::memcpy(&bits, in + i, sizeof bits);
        bits &= 0x7fffffff;
        top = bits > top ? bits : top;
    }
    if (finite) *finite = top < 0x7f800000;
    float value;
    std::memcpy(&value, &top, sizeof value);
    return value;
}

namespace {

// Eight floats as one value (GCC's and clang's vector extension): the loops below want a shape
// the vectoriser does not find by itself. Where AVX2 is missing it is two SSE registers.
using Float8 = float __attribute__((vector_size(32)));

// `Blocks` groups of eight outputs at i: each output adds its taps' products in tap order, one
// rounding per multiply and per add, so that any group size gives the same bits. Several
// accumulators at once keep the adds from waiting on each other.
template <int Blocks>
__attribute__((always_inline)) inline void correlateAt(const float* __restrict x, const float* __restrict c, int taps,
                                                       int i, float* __restrict out, ptrdiff_t outStride) {
    Float8 acc[Blocks] = {};
    for (int q = 0; q < taps; ++q) {
        const float k = c[q];
        for (int b = 0; b < Blocks; ++b) {
            Float8 v;
            std::memcpy(&v, x + i + q + 8 * b, sizeof v);
            const Float8 product = k * v;
            acc[b] += product;
        }
    }
    for (int b = 0; b < Blocks; ++b)
        for (int u = 0; u < 8; ++u) out[(i + 8 * b + u) * outStride] = acc[b][u];
}

// out[i × outStride] = Σ_q c[q] × x[i + q] for i < count, built for AVX2 where the CPU has it
// (the same bits either way: no fused multiply-add).
PF_AVX2_CLONE void correlate(const float* __restrict x, const float* __restrict c, int taps, int count,
                             float* __restrict out, ptrdiff_t outStride) {
    int i = 0;
    for (; i + 32 <= count; i += 32) correlateAt<4>(x, c, taps, i, out, outStride);
    for (; i + 8 <= count; i += 8) correlateAt<1>(x, c, taps, i, out, outStride);
    for (; i < count; ++i) {
        float acc = 0;
        for (int q = 0; q < taps; ++q) {
            const float product = c[q] * x[i + q];
            acc += product;
        }
        out[i * outStride] = acc;
    }
}

}  // namespace

void firStrided(const float* x, const float* h, int taps, int stride, int count, float* out) {
    // Phase p of the input (every stride-th sample from p) meets taps p, p + stride, …: each
    // phase is a short filter on a contiguous copy of that phase, and the phases add up.
    constexpr int kMax = 1024 + 64;
    float phase[kMax], taps1[64], part[1024];
    const int perPhase = taps / stride;
    for (int m = 0; m < count; ++m) out[m] = 0;
    for (int p = 0; p < stride; ++p) {
        const int n = std::min(count + perPhase - 1, kMax);
        for (int i = 0; i < n; ++i) phase[i] = x[static_cast<ptrdiff_t>(i) * stride + p];
        for (int q = 0; q < perPhase && q < 64; ++q) taps1[q] = h[q * stride + p];
        correlate(phase, taps1, perPhase, count, part, 1);
        for (int m = 0; m < count; ++m) out[m] += part[m];
    }
}

void firInterpolate(const float* x, const float* phases, int taps, int factor, int count, float* out) {
    for (int p = 0; p < factor; ++p) correlate(x, phases + p * taps, taps, count, out + p, factor);
}

// A slow sweep's reads stand at t plus a place that moves by at most one over a short stretch,
// so two straight loads and a choice between them do what a gather would (which the vectoriser
// does not make, and which is slow on many CPUs). A faster sweep takes the plain loop.
PF_AVX2_CLONE void sweptRead(const float* x, float start, float step, int first, int count, float* out) {
    constexpr int kPiece = 64;
    int place[kPiece];
    float frac[kPiece];
    for (int done = 0; done < count; done += kPiece) {
        const int n = std::min(kPiece, count - done);
        for (int t = 0; t < n; ++t) {
            const float at = start + static_cast<float>(first + done + t) * step;
            const int i = static_cast<int>(at);  // at 0 or after: truncation is the floor
            frac[t] = at - static_cast<float>(i);
            place[t] = i - t;
        }
        int low = place[0], high = place[0];
        for (int t = 1; t < n; ++t) {
            low = std::min(low, place[t]);
            high = std::max(high, place[t]);
        }
        float* o = out + done;
        if (high - low <= 1) {
            const float* p = x + low;
            for (int t = 0; t < n; ++t) {
                const bool up = place[t] != low;
                const float a = up ? p[t + 1] : p[t], b = up ? p[t + 2] : p[t + 1];
                o[t] = a + frac[t] * (b - a);
            }
        } else {
            for (int t = 0; t < n; ++t) {
                const float* p = x + place[t] + t;
                o[t] = p[0] + frac[t] * (p[1] - p[0]);
            }
        }
    }
}

namespace {
// murmur3's 32-bit finaliser.
inline uint32_t mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}
}  // namespace

// In 32-bit lanes, which vectorise eight at a time where 64-bit multiplies do not.
PF_AVX2_CLONE void noise(const int64_t* ns, int count, uint64_t key, float amplitude, float* out) {
    for (int i = 0; i < count; ++i) {
        const uint64_t x = key ^ static_cast<uint64_t>(ns[i]);
        const uint32_t h = mix32(static_cast<uint32_t>(x) ^ mix32(static_cast<uint32_t>(x >> 32) + 0x9E3779B9u));
        // The top 24 bits, exact in a float, as a step of 2^-23 in [-1, 1).
        out[i] = amplitude * (static_cast<float>(static_cast<int32_t>(h >> 8)) * 0x1p-23f - 1.0f);
    }
}

void monoSum(const float* in, int channels, int frames, float* out) {
    const float inv = 1.0f / static_cast<float>(channels);
    auto clean = [](float v) { return v - v == 0 ? v : 0.0f; };  // NaN and infinities as silence
    if (channels == 2) {
        for (int f = 0; f < frames; ++f) out[f] = (clean(in[2 * f]) + clean(in[2 * f + 1])) * inv;
        return;
    }
    for (int f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += clean(in[f * channels + c]);
        out[f] = sum * inv;
    }
}

void interleave(const float* left, const float* right, int frames, float* out, int channels) {
    if (channels == 2) {
        for (int f = 0; f < frames; ++f) {
            out[2 * f] = left[f];
            out[2 * f + 1] = right[f];
        }
        return;
    }
    for (int f = 0; f < frames; ++f) {
        const float mid = 0.5f * (left[f] + right[f]);
        float* o = out + static_cast<ptrdiff_t>(f) * channels;
        if (channels == 1) {
            o[0] = mid;
            continue;
        }
        o[0] = left[f];
        o[1] = right[f];
        for (int c = 2; c < channels; ++c) o[c] = mid;
    }
}

}  // namespace pf::audio_detail

namespace pf {

float peakLevel(std::span<const float> data) {
    bool finite = true;
    const float top = audio_detail::peak(data.data(), data.size(), &finite);
    if (finite) return top;
    float most = 0;
    for (float v : data)
        if (std::isfinite(v)) most = std::max(most, std::fabs(v));
    return most;
}

float rmsLevel(std::span<const float> data, size_t stride) {
    if (stride == 0 || data.empty()) return 0;
    // Eight running sums in a fixed order: one alone would wait on each addition before the
    // next, and the order keeps the value the same on every run.
    constexpr size_t kLanes = 8;
    double sums[kLanes] = {};
    const float* p = data.data();
    const size_t n = (data.size() - 1) / stride + 1;
    size_t k = 0;
    for (; k + kLanes <= n; k += kLanes)
        for (size_t u = 0; u < kLanes; ++u) {
            const double x = p[(k + u) * stride];
            sums[u] += x * x;
        }
    for (; k < n; ++k) {
        const double x = p[k * stride];
        sums[0] += x * x;
    }
    double sum = 0;
    for (double v : sums) sum += v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

}  // namespace pf
