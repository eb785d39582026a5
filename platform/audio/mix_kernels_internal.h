#pragma once
// The mixer's and the voice chains' per-sample loops, in one file that CMake builds with -O3 so
// that GCC vectorises them (clang does at -O2). Callers have done every bounds check: the
// loops hold none, so that nothing stands between them and the vectoriser.
#include <cstddef>
#include <cstdint>

// A loop built twice on x86-64, for AVX2 and for the baseline, the loader picking one for the
// CPU (GNU ifuncs); elsewhere once.
#if defined(__x86_64__) && defined(__ELF__)
#define PF_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define PF_AVX2_CLONE
#endif

namespace pf::audio_detail {

// out[f][c] += gain × in[f][min(c, inChannels − 1)] for `frames` frames: a clip at the mix rate.
// With `overwrite` the output's old values are ignored, as if it had been cleared first.
void addFrames(const float* in, int inChannels, float gain, float* out, int outChannels, int frames,
               bool overwrite = false);

// The same with linear interpolation: output frame f reads the clip at (frac0 + f × step) frames
// after `in`, from the frame there and the next. The caller makes sure both lie in the clip for
// every frame; `lastLeft`, the last frame index from `in` whose next one is still in the clip,
// holds the reads inside whatever the rounding.
void addInterpolated(const float* in, int inChannels, double frac0, double step, float gain, float* out,
                     int outChannels, int frames, int lastLeft, bool overwrite = false);

// acc[i] += in[i]; acc[i] += gain × in[i]; acc[i] *= gain.
void add(float* acc, const float* in, size_t count);
void addScaled(float* acc, const float* in, float gain, size_t count);
void scale(float* acc, float gain, size_t count);

// True when every value is exactly zero (either sign).
bool allZero(const float* in, size_t count);

// The largest magnitude, and whether every value is finite.
float peak(const float* in, size_t count, bool* finite);

// FIR filters for the voice chains' rate changes, `count` at most 1024.
// out[m] = Σ_j h[j] × x[m × stride + j], m < count, with `taps` a multiple of `stride`: a
// filter whose output is kept every `stride` inputs (h reversed, which a symmetric filter is).
void firStrided(const float* x, const float* h, int taps, int stride, int count, float* out);
// out[i × factor + p] = Σ_j phases[p × taps + j] × x[i + j], i < count, p < factor: a
// polyphase interpolator by `factor`, each phase reversed.
void firInterpolate(const float* x, const float* phases, int taps, int factor, int count, float* out);

// out[t] = x read at (start + (first + t) × step) samples, between its two neighbours by
// straight line, t < count: a swept delay's tap. The caller keeps every read and the two after
// it in `x`; the reads are at 0 or after.
void sweptRead(const float* x, float start, float step, int first, int count, float* out);

// out[i] = amplitude × a uniform value in [-1, 1) made from key ^ ns[i] alone (its halves
// through murmur3's finaliser, the top 24 bits): the virtual microphone's noise.
void noise(const int64_t* ns, int count, uint64_t key, float amplitude, float* out);

// The channels' mean per frame, a non-finite sample counted as silence.
void monoSum(const float* in, int channels, int frames, float* out);
// Left and right into `channels` interleaved: as they are on two, their mean on one and on any
// past the second.
void interleave(const float* left, const float* right, int frames, float* out, int channels);

}  // namespace pf::audio_detail
