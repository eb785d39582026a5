#pragma once
// The mixer's and the voice chains' per-sample loops, in one file that CMake builds with -O3 so
// that GCC vectorises them (clang does at -O2). Callers have done every bounds check: the
// loops hold none, so that nothing stands between them and the vectoriser.
#include <cstddef>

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

}  // namespace pf::audio_detail
