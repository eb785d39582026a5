#include <algorithm>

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

bool allZero(const float* in, size_t count) {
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

}  // namespace pf::audio_detail
