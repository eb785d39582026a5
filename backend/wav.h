#pragma once
// WAV in and out: the recognise operation reads what the game uploads, the speech operation
// answers with a 16-bit PCM file.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace petbackend {

struct PcmAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

struct WavReadResult {
    bool ok = false;
    std::string error;  // why the bytes were refused, for the 4xx answer
    PcmAudio audio;
};

// Reads a RIFF/WAVE file of 16-bit PCM (plain or extensible), any rate from 8 kHz to 192 kHz and
// one to eight channels. Anything else (not RIFF, another encoding, 8-bit, float, a data chunk
// running past the end) is refused with a reason.
WavReadResult readWav(std::string_view bytes);

// A standard 44-byte-header PCM WAV of mono 16-bit samples.
std::string writeWav(std::span<const int16_t> samples, int sampleRate);

// Mixes down to one channel and converts the rate (libsamplerate) for the recogniser; empty
// when the conversion failed.
std::vector<int16_t> toMono(const PcmAudio& audio, int sampleRate);

}  // namespace petbackend
