// The mixer's resampler: a clip at the mix rate is copied bit for bit; any other rate or pitch
// keeps a tone's frequency (Goertzel), sets the playing length, and a pitch changed mid-play
// bends the tone without a click. The output spectrum reads the last window of the mix
// however the frames arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"

using namespace pf;

namespace {

constexpr int kRate = 48000;

std::vector<float> sine(float hz, float amplitude, int frames, int frequency, int channels) {
    std::vector<float> v(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i * channels + c)] =
                amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / frequency + c));
    return v;
}

// Seeded values in ±1, different in every sample.
std::vector<float> noise(size_t count, uint32_t seed) {
    std::vector<float> v(count);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return v;
}

// Power of one frequency over `x` (Goertzel), normalised so that a sine of amplitude A reads A²/4.
double goertzel(const std::vector<float>& x, double hz, int rate) {
    const double w = 2 * std::numbers::pi * hz / rate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = static_cast<double>(x.size());
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

// The frequency near `around` (±1 %) with the most power, to a twentieth of a hertz: a coarse
// scan, then a fine one round its best.
double strongestNear(const std::vector<float>& x, double around, int rate) {
    auto scan = [&](double from, double to, double step) {
        double best = from, bestPower = -1;
        for (double hz = from; hz <= to; hz += step)
            if (const double p = goertzel(x, hz, rate); p > bestPower) {
                bestPower = p;
                best = hz;
            }
        return best;
    };
    const double coarse = scan(around * 0.99, around * 1.01, 1.0);
    return scan(coarse - 1, coarse + 1, 0.05);
}

class ResampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto out = std::make_unique<VirtualOutput>();
        output = out.get();
        audio.setOutput(std::move(out));
        world.setService(&audio);
    }
    AudioSource& player() { return world.create("Player").add<AudioSource>(); }
    std::vector<float> channel(int c) const {
        std::vector<float> v;
        for (size_t i = static_cast<size_t>(c); i < output->samples().size(); i += 2) v.push_back(output->samples()[i]);
        return v;
    }

    AudioSystem audio;
    World world;
    VirtualOutput* output = nullptr;
};

TEST_F(ResampleTest, MatchingRatesAreABitExactCopy) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        output->clear();
        const std::vector<float> data =
            noise(static_cast<size_t>(4801 * channels), 7u + static_cast<uint32_t>(channels));
        auto& p = player();
        p.clip = AudioClip::fromSamples("noise", data, channels, kRate);
        p.loop = true;
        p.play();
        // Odd frame counts, so blocks and the loop's end fall anywhere.
        for (float dt : {0.0123f, 1.0f / 30, 0.0005f, 0.07f, 1.0f / 60}) audio.mix(dt);
        const auto& out = output->samples();
        ASSERT_GT(out.size(), 2u * 4801);
        for (size_t f = 0; f < out.size() / 2; ++f) {
            const size_t at = f % 4801;
            for (int c = 0; c < 2; ++c) {
                const float want =
                    data[at * static_cast<size_t>(channels) + static_cast<size_t>(std::min(c, channels - 1))];
                ASSERT_EQ(out[2 * f + static_cast<size_t>(c)], want) << "frame " << f << " channel " << c;
            }
        }
        world.destroyImmediate(p.gameObject());
    }
}

TEST_F(ResampleTest, AResampledToneKeepsItsFrequency) {
    struct Case {
        int frequency, channels;
        float hz, pitch;
    } cases[] = {
        {10000, 1, 440, 1},    {22050, 2, 1000, 1},     {44100, 1, 3000, 1}, {16000, 2, 250, 1},
        {10000, 1, 440, 1.5f}, {48000, 2, 1000, 0.75f}, {24000, 1, 700, 2},  {32000, 2, 1234, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.frequency << " Hz, " << c.channels << " ch, pitch "
                                        << c.pitch);
        output->clear();
        auto& p = player();
        p.clip = AudioClip::fromSamples("tone", sine(c.hz, 0.5f, c.frequency, c.frequency, c.channels), c.channels,
                                        c.frequency);
        p.loop = true;
        p.pitch = c.pitch;
        p.play();
        for (int i = 0; i < 15; ++i) audio.mix(1.0f / 30);
        const double want = c.hz * c.pitch;
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float> out = channel(ch);
            EXPECT_NEAR(strongestNear(out, want, kRate), want, 0.5) << "channel " << ch;
            // The level stays (linear interpolation loses a little at the top of the band).
            const double level = std::sqrt(4 * goertzel(out, strongestNear(out, want, kRate), kRate));
            EXPECT_NEAR(level, 0.5, 0.02) << "channel " << ch;
            // Nearly all the power is the tone.
            double energy = 0;
            for (float v : out) energy += double(v) * v;
            EXPECT_GT(level * level / 2, 0.98 * energy / static_cast<double>(out.size())) << "channel " << ch;
        }
        world.destroyImmediate(p.gameObject());
    }
}

TEST_F(ResampleTest, APitchOfTwoHalvesTheDuration) {
    struct Case {
        int frequency, channels, frames;
        size_t atPitchOne;  // output frames: frames × 48000 / frequency
    } cases[] = {{48000, 1, 48000, 48000}, {10000, 1, 10000, 48000}, {44100, 2, 22050, 24000}, {16000, 2, 8000, 24000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.channels << " ch");
        for (float pitch : {1.0f, 2.0f}) {
            output->clear();
            auto& p = player();
            p.clip = AudioClip::fromSamples(
                "ones", std::vector<float>(static_cast<size_t>(c.frames * c.channels), 0.5f), c.channels, c.frequency);
            p.pitch = pitch;
            p.play();
            for (int i = 0; i < 40 && p.isPlaying(); ++i) audio.mix(1.0f / 30);
            EXPECT_FALSE(p.isPlaying());
            const std::vector<float> left = channel(0);
            const auto sounding =
                static_cast<size_t>(std::count_if(left.begin(), left.end(), [](float v) { return v != 0; }));
            EXPECT_EQ(sounding, pitch == 1 ? c.atPitchOne : c.atPitchOne / 2) << "pitch " << pitch;
            world.destroyImmediate(p.gameObject());
        }
    }
}

// A pitch moved between frames (as a game ties it to its speed) bends the tone: the waveform
// goes on from where it was, so no step larger than the faster tone's own slope appears.
TEST_F(ResampleTest, ChangingThePitchMidPlayDoesNotClick) {
    constexpr float kHz = 440, kAmp = 0.5f;
    auto& p = player();
    p.clip = AudioClip::fromSamples("tone", sine(kHz, kAmp, 10000, 10000, 1), 1, 10000);
    p.loop = true;
    p.play();
    const float pitches[] = {1, 1.5f, 0.7f, 2, 1, 0.25f, 1.9f, 1};
    float fastest = 0;
    for (int i = 0; i < 48; ++i) {
        p.pitch = pitches[i % 8];
        fastest = std::max(fastest, p.pitch);
        audio.mix(i % 3 ? 1.0f / 30 : 0.0071f);
    }
    const std::vector<float> out = channel(0);
    const double maxStep = 2 * std::numbers::pi * kHz * fastest * kAmp / kRate;
    double worst = 0;
    for (size_t i = 1; i < out.size(); ++i) worst = std::max(worst, double(std::fabs(out[i] - out[i - 1])));
    EXPECT_LT(worst, 1.05 * maxStep);
    EXPECT_GT(worst, 0.8 * maxStep) << "the fastest pitch was heard";
}

// A looping clip's last frame blends into its first.
TEST_F(ResampleTest, ALoopInterpolatesAcrossItsSeam) {
    auto& p = player();
    p.clip = AudioClip::fromSamples("two", {0.0f, 1.0f}, 1, 24000);
    p.loop = true;
    p.play();
    audio.mix(8.0f / kRate);
    EXPECT_EQ(channel(0), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f}));
}

// The spectrum is that of the last 128 frames of the mix, however long the mixes were.
TEST_F(ResampleTest, SpectrumReadsTheLastWindowOfTheMix) {
    auto& p = player();
    p.clip = AudioClip::fromSamples("noise", noise(2 * 3000, 3), 2, kRate);
    p.play();
    const int frames[] = {1, 37, 128, 129, 600, 5, 127, 2000, 64, 64};
    for (int n : frames) {
        SCOPED_TRACE(testing::Message() << n << " frames");
        audio.mix(static_cast<float>(n) / kRate);
        const std::vector<float> left = channel(0);
        std::vector<float> window(128, 0.0f);
        for (size_t i = 0; i < 128 && i < left.size(); ++i) window[127 - i] = left[left.size() - 1 - i];
        float bins[64];
        audio.getOutputSpectrum(bins, 0);
        for (int k = 0; k < 64; ++k) {
            std::complex<double> x = 0;
            for (int i = 0; i < 128; ++i)
                x += double(window[static_cast<size_t>(i)]) * std::polar(1.0, -2 * std::numbers::pi * k * i / 128);
            ASSERT_NEAR(bins[k], std::abs(x) / 128, 1e-5) << "bin " << k;
        }
    }
    // After the clip: silence comes in, and once a window of it has, the spectrum is exactly zero.
    audio.mix(0.01f);
    float bins[64];
    audio.getOutputSpectrum(bins, 0);
    for (float b : bins) EXPECT_EQ(b, 0.0f);
}

}  // namespace
