#pragma once
// The voice chains' own reverb. A few early reflections from taps on the voice's recent past,
// then a tail: the voice, smeared by four allpass diffusers, feeds eight delay lines about a
// room's crossing long, which a Hadamard matrix mixes into each other on every pass, each line
// damped by a one-pole lowpass set so that the tail falls by 60 dB in `seconds` at low
// frequencies and in `highSeconds` at `highHz` (Jot's way), at any rate. Every stage works on a
// stretch at a time no longer than its shortest delay, so the stretch's reads are all in the
// past and its loops run over time (vectorised), except the damping, which runs the eight lines
// side by side. The same samples give the same bits, whatever the stretches.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/audio/voice_effects.h"

namespace pf::audio_detail {

// A stage's setting, or `fallback` where it is not a number.
inline double finiteOr(float value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Decibels as a gain (at most +60 dB); `off` or below is none, and so is a level that is not a
// number.
inline double gainOf(float db, float off = -1e30f) {
    return !std::isfinite(db) || db <= off ? 0.0 : std::pow(10.0, std::min(db, 60.0f) / 20.0);
}

class Room {
public:
    static constexpr int kLines = 8;

    // The room of `spec` at `sampleRate` (its voice beside, swirl and band are the stage's);
    // a setting that is not a number takes a plain room's, one out of range its nearest bound.
    void prepare(const voice::RoomSpec& spec, int sampleRate);
    void reset();
    // `n` mono samples in; the room's left and right out (overwritten), without the voice itself.
    void run(const float* in, int n, float* left, float* right);

    // The lines' lengths in samples (for tests: distinct and at least a stretch long).
    const std::array<int, kLines>& lineLengths() const { return length_; }

private:
    struct Allpass {
        std::vector<float> ring;
        int at = 0;
        float gain = 0;
    };

    void early(const float* in, int n, float* left, float* right);
    void tail(const float* in, int n, float* left, float* right);

public:
    static constexpr int kTaps = 6;  // early reflections per side

private:
    // Early reflections: taps into the voice's past.
    std::array<int, kTaps> tapL_{}, tapR_{};
    std::array<float, kTaps> gainL_{}, gainR_{};
    std::vector<float> history_;  // the longest tap's worth of past, then the stretch
    int historyLength_ = 0;

    std::array<Allpass, 4> diffusers_;

    std::array<int, kLines> length_{};
    std::array<std::vector<float>, kLines> lines_;  // rings, each its line's length
    std::array<int, kLines> at_{};
    std::array<float, kLines> damp_{}, pole_{}, state_{};  // per line: input gain, pole, memory
    std::array<float, kLines> outL_{}, outR_{}, feed_{};
    int stretch_ = 1;  // the longest stretch the lines take at once

    std::vector<float> scratch_;  // kLines stretches, then the diffused voice
};

}  // namespace pf::audio_detail
