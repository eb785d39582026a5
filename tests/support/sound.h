#pragma once
// Test sounds and their measures: tones and a buzzy voice, a run through an effect in
// blocks, spectra and energies. Used by the tests of the voice chains and of the game's voices.
#include <vector>

#include "platform/audio/audio.h"

namespace testing_support::sound {

constexpr int kRate = 48000;

struct Sound {
    std::vector<float> data;  // interleaved
    int channels = 2;
    int rate = kRate;
    int frames() const { return static_cast<int>(data.size()) / channels; }
    float at(int frame, int channel = 0) const { return data[static_cast<size_t>(frame * channels + channel)]; }
};

// `seconds` of a sine (0 Hz = silence) on every channel, after `lead` seconds of silence.
Sound tone(float hz, float amplitude, double seconds, double lead = 0, int channels = 2, int rate = kRate);
void append(Sound& s, const Sound& more);

// A buzzy voice: 12 harmonics of a gliding 150 Hz.
Sound buzz(double seconds, float amplitude);

// The sound through the chain in blocks of `block` frames.
Sound run(pf::AudioEffect& chain, Sound s, int block = 512);

// Power spectrum of channel 0 over [from, from + 2^15) frames, Hann-windowed.
std::vector<double> spectrum(const Sound& s, int from);
double binHz(const Sound& s);

// The power-weighted mean frequency of the strongest cluster (±8 %, re-centred until it
// settles): robust to the sidebands a tremolo or vibrato puts beside the tone.
double dominantHz(const Sound& s, int from);

// Power of channel 0 near `hz` (±3 Hz).
double powerAt(const std::vector<double>& p, double hz, double bin);
double energy(const Sound& s, double fromSec, double toSec);
int lastSound(const Sound& s);

}  // namespace testing_support::sound
