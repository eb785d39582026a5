/*
 * Makes test sounds in interleaved float buffers and measures them. The functions chain: tone() or
 * buzz() makes a sound, run() sends it through an effect, and spectrum() feeds powerAt() and
 * dominantHz(). binHz() gives the width of a bin and must use the same length of 2^15 as
 * spectrum(). The measures read channel 0, apart from lastSound(), which looks at every channel.
 */
#include "tests/support/sound.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testing_support::sound {

Sound tone(float hz, float amplitude, double seconds, double lead, int channels, int rate) {
    Sound s{{}, channels, rate};
    const int start = static_cast<int>(lead * rate), n = start + static_cast<int>(seconds * rate);
    s.data.assign(static_cast<size_t>(n * channels), 0.0f);
    for (int f = start; f < n; ++f)
        for (int c = 0; c < channels; ++c)
            s.data[static_cast<size_t>(f * channels + c)] =
                amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * (f - start) / rate));
    return s;
}

void append(Sound& s, const Sound& more) {
    s.data.insert(s.data.end(), more.data.begin(), more.data.end());
}

Sound buzz(double seconds, float amplitude) {
    Sound s{{}, 2, kRate};
    double phase = 0;
    for (int f = 0; f < static_cast<int>(seconds * kRate); ++f) {
        // phase counts cycles and is summed frame by frame because the pitch moves between 120 and
        // 180 Hz; multiplying the time by the current pitch would give a wrong glide.
        phase += (150 + 30 * std::sin(2 * std::numbers::pi * 0.7 * f / kRate)) / kRate;
        double v = 0;
        for (int h = 1; h <= 12; ++h) v += std::sin(2 * std::numbers::pi * h * phase) / h;
        // The sum of the harmonics stays below 2, so halving it keeps the samples within
        // amplitude.
        s.data.push_back(amplitude * static_cast<float>(v / 2));
        s.data.push_back(s.data.back());
    }
    return s;
}

Sound run(pf::AudioEffect& chain, Sound s, int block) {
    // The last block may be short: 1200 frames in blocks of 512 run as 512, 512 and 176. block
    // must be above 0 for the loop to advance.
    for (int at = 0; at < s.frames(); at += block)
        chain.process(s.data.data() + static_cast<size_t>(at * s.channels), std::min(block, s.frames() - at),
                      s.channels, s.rate);
    return s;
}

std::vector<double> spectrum(const Sound& s, int from) {
    constexpr int n = 1 << 15;
    std::vector<float> in(n);
    // at() does not check its range, so the sound needs at least from + 32768 frames, about 0.68 s
    // at 48000 Hz.
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] =
            s.at(from + i) * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)));
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    std::vector<double> p(out.size());
    for (size_t k = 0; k < out.size(); ++k) p[k] = double(out[k].r) * out[k].r + double(out[k].i) * out[k].i;
    return p;
}

double binHz(const Sound& s) {
    return static_cast<double>(s.rate) / (1 << 15);
}

double dominantHz(const Sound& s, int from) {
    auto p = spectrum(s, from);
    // The search starts at bin 1 to leave out the constant offset in bin 0.
    double centre = static_cast<double>(std::max_element(p.begin() + 1, p.end()) - p.begin());
    for (int round = 0; round < 8; ++round) {
        // A centre at bin 310 gives the window 285 to 334. The stretch must not be silent, since
        // sum would then be 0.
        const auto lo = static_cast<size_t>(centre * 0.92),
                   hi = std::min(p.size() - 1, static_cast<size_t>(centre * 1.08));
        double sum = 0, weighted = 0;
        for (size_t k = lo; k <= hi; ++k) {
            sum += p[k];
            weighted += p[k] * static_cast<double>(k);
        }
        centre = weighted / sum;
    }
    return centre * binHz(s);
}

double powerAt(const std::vector<double>& p, double hz, double bin) {
    double sum = 0;
    // At a rate of 48000 a bin is about 1.46 Hz wide, so 440 Hz adds up bins 298 to 302. hz must
    // be at least 3 to keep the first index from going negative.
    for (auto k = static_cast<size_t>((hz - 3) / bin); k <= static_cast<size_t>((hz + 3) / bin); ++k) sum += p[k];
    return sum;
}

double energy(const Sound& s, double fromSec, double toSec) {
    double e = 0;
    for (int f = static_cast<int>(fromSec * s.rate); f < std::min(s.frames(), static_cast<int>(toSec * s.rate)); ++f)
        e += double(s.at(f)) * s.at(f);
    return e;
}

int lastSound(const Sound& s) {
    // Scans samples, not frames: index 7 of a stereo sound is frame 3. An empty or all-zero sound
    // gives -1.
    for (int i = static_cast<int>(s.data.size()) - 1; i >= 0; --i)
        if (s.data[static_cast<size_t>(i)] != 0.0f) return i / s.channels;
    return -1;
}

}  // namespace testing_support::sound
