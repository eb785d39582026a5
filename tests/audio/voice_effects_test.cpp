// The ten voice chains: each sounds like its name in a measurable way (pitch ratio, delayed
// copy, longer tail, sidebands), the voice comes out whole, tails end in exact silence, levels
// stay below full scale, the groups install once, and missing plugins only cost their stage.
#include "platform/audio/voice_effects.h"

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

enum Effect { Common, Robot, Zombie, Child, Deep, Giant, Echo, Ghost, Cave, Chipmunk };

constexpr int kRate = 48000;

struct Sound {
    std::vector<float> data;  // interleaved
    int channels = 2;
    int rate = kRate;
    int frames() const { return static_cast<int>(data.size()) / channels; }
    float at(int frame, int channel = 0) const { return data[static_cast<size_t>(frame * channels + channel)]; }
};

// `seconds` of a sine (0 Hz = silence) on every channel, after `lead` seconds of silence.
Sound tone(float hz, float amplitude, double seconds, double lead = 0, int channels = 2, int rate = kRate) {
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

// A buzzy voice: 12 harmonics of a gliding 150 Hz.
Sound buzz(double seconds, float amplitude) {
    Sound s{{}, 2, kRate};
    double phase = 0;
    for (int f = 0; f < static_cast<int>(seconds * kRate); ++f) {
        phase += (150 + 30 * std::sin(2 * std::numbers::pi * 0.7 * f / kRate)) / kRate;
        double v = 0;
        for (int h = 1; h <= 12; ++h) v += std::sin(2 * std::numbers::pi * h * phase) / h;
        s.data.push_back(amplitude * static_cast<float>(v / 2));
        s.data.push_back(s.data.back());
    }
    return s;
}

// The sound through the chain in blocks of `block` frames.
Sound run(AudioEffect& chain, Sound s, int block = 512) {
    for (int at = 0; at < s.frames(); at += block)
        chain.process(s.data.data() + static_cast<size_t>(at * s.channels), std::min(block, s.frames() - at),
                      s.channels, s.rate);
    return s;
}

Sound run(int effect, const Sound& s, int block = 512) {
    auto chain = voice::makeChain(effect);
    return chain ? run(*chain, s, block) : s;
}

// Power spectrum of channel 0 over [from, from + 2^15) frames, Hann-windowed.
std::vector<double> spectrum(const Sound& s, int from) {
    constexpr int n = 1 << 15;
    std::vector<float> in(n);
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

// The power-weighted mean frequency of the strongest cluster (±8 %, re-centred until it
// settles): robust to the sidebands a tremolo or vibrato puts beside the tone.
double dominantHz(const Sound& s, int from) {
    auto p = spectrum(s, from);
    double centre = static_cast<double>(std::max_element(p.begin() + 1, p.end()) - p.begin());
    for (int round = 0; round < 8; ++round) {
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

// Power of channel 0 near `hz` (±3 Hz).
double powerAt(const std::vector<double>& p, double hz, double bin) {
    double sum = 0;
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
    for (int i = static_cast<int>(s.data.size()) - 1; i >= 0; --i)
        if (s.data[static_cast<size_t>(i)] != 0.0f) return i / s.channels;
    return -1;
}

TEST(VoiceEffectsTest, NamesMapToIndicesExactly) {
    for (int i = 0; i < voice::kEffectCount; ++i) EXPECT_EQ(voice::effectIndex(voice::kEffectNames[i]), i);
    for (const char* other : {"", "robot", "ROBOT", "Robot ", "Alien"})
        EXPECT_EQ(voice::effectIndex(other), 0) << other;
}

TEST(VoiceEffectsTest, InstallGroupsOnceWithTheirChains) {
    AudioMixer mixer;
    const int preset = mixer.addGroup("Echo");  // a group of that name already there, with no chain
    const auto groups = voice::installGroups(mixer);
    EXPECT_EQ(mixer.groupCount(), 1 + voice::kEffectCount);
    EXPECT_EQ(groups[Echo], preset);
    for (int i = 0; i < voice::kEffectCount; ++i) {
        ASSERT_NE(mixer.group(groups[i]), nullptr);
        EXPECT_EQ(mixer.group(groups[i])->name, voice::kEffectNames[i]);
        EXPECT_EQ(mixer.group(groups[i])->effects.size(), i == Common ? 0u : 1u) << voice::kEffectNames[i];
    }
    EXPECT_NE(groups[Common], 0) << "Master stays a group of its own";

    const auto again = voice::installGroups(mixer);
    EXPECT_EQ(again, groups);
    EXPECT_EQ(mixer.groupCount(), 1 + voice::kEffectCount);
    for (int i = 1; i < voice::kEffectCount; ++i) EXPECT_EQ(mixer.group(groups[i])->effects.size(), 1u);
}

TEST(VoiceEffectsTest, BadIndexHasNoChain) {
    log::Capture logs;
    EXPECT_EQ(voice::makeChain(voice::kEffectCount), nullptr);
    EXPECT_EQ(voice::makeChain(-1), nullptr);
    EXPECT_EQ(logs.count("no voice effect"), 2);
    EXPECT_EQ(voice::makeChain(Common), nullptr);
    EXPECT_EQ(logs.lines().size(), 2u);
}

// A steady tone comes out at the chain's pitch, whatever the block size, channel count or rate.
TEST(VoiceEffectsTest, ChainsMoveAToneByTheirInterval) {
    struct Case {
        Effect effect;
        double semitones;
        int block, channels, rate;
    } cases[] = {
        {Child, 5, 512, 2, kRate},  {Deep, -5, 1, 2, kRate},   {Giant, -9, 4096, 2, kRate},
        {Zombie, -4, 37, 2, kRate}, {Ghost, 3, 512, 2, kRate}, {Chipmunk, 10, 480, 1, kRate},
        {Child, 5, 441, 2, 44100},  {Deep, -5, 256, 6, kRate}, {Echo, 0, 512, 2, kRate},
        {Cave, 0, 1000, 2, kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(voice::kEffectNames[c.effect]);
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", " << c.channels << " ch, " << c.rate << " Hz");
        const Sound out = run(c.effect, tone(300, 0.4f, 1.6, 0, c.channels, c.rate), c.block);
        const double ratio = dominantHz(out, c.rate / 2) / 300;
        EXPECT_NEAR(std::log2(ratio) * 12, c.semitones, 0.25);
    }
}

TEST(VoiceEffectsTest, RobotRingsSidebandsAroundTheVoice) {
    const Sound out = run(Robot, tone(1000, 0.4f, 1.5));
    const auto p = spectrum(out, kRate / 2);
    const double bin = binHz(out);
    const double carrier = powerAt(p, 1000, bin), lower = powerAt(p, 960, bin), upper = powerAt(p, 1040, bin);
    EXPECT_GT(lower, 20 * carrier);
    EXPECT_GT(upper, 20 * carrier);
}

TEST(VoiceEffectsTest, EchoRepeatsTheVoiceAfterADelay) {
    Sound in = tone(800, 0.5f, 0.03, 0.1);
    append(in, tone(0, 0, 1.5));
    for (int block : {512, 1}) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        const Sound out = run(Echo, in, block);
        const double burst = energy(out, 0.1, 0.13);
        ASSERT_GT(burst, 0);
        EXPECT_LT(energy(out, 0.15, 0.38), 0.01 * burst) << "nothing between the voice and its echo";
        const double first = energy(out, 0.39, 0.44), second = energy(out, 0.69, 0.74);
        EXPECT_GT(first, 0.2 * burst);
        EXPECT_LT(first, burst);
        EXPECT_GT(second, 0.01 * burst);
        EXPECT_LT(second, first);
    }
}

// A short burst leaves a tail in the rooms and none without one.
TEST(VoiceEffectsTest, RoomsLengthenABurstsTail) {
    Sound in = tone(500, 0.5f, 0.1, 0.1);
    append(in, tone(0, 0, 2));
    auto tail = [&](Effect e) {
        const Sound out = run(e, in);
        return energy(out, 0.6, 1.2) / energy(out, 0, 0.45);
    };
    const double dry = tail(Child);
    EXPECT_LT(dry, 1e-6);
    for (Effect e : {Giant, Ghost, Cave}) EXPECT_GT(tail(e), 1e-3) << voice::kEffectNames[e];
    EXPECT_GT(tail(Cave), 3 * tail(Giant)) << "the cave is the bigger room";
}

// The pitch shifter holds no part of the voice back and leaves no holes in it, whatever the
// block size: a steady tone comes out as a steady tone.
TEST(VoiceEffectsTest, PitchedVoiceComesOutWhole) {
    struct Case {
        Effect effect;
        int block;
    } cases[] = {{Child, 512}, {Child, 4096}, {Deep, 1}, {Giant, 1024}, {Chipmunk, 1024}, {Chipmunk, 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(voice::kEffectNames[c.effect]);
        SCOPED_TRACE(testing::Message() << "block " << c.block);
        Sound in = tone(220, 0.4f, 1.0);
        append(in, tone(0, 0, 1));
        const Sound out = run(c.effect, in, c.block);
        if (c.effect != Giant) {  // the hall's reflections beat against a steady tone
            const double ratio = energy(out, 0, 2) / energy(in, 0, 2);
            EXPECT_GT(ratio, 0.8);
            EXPECT_LT(ratio, 1.25);
        }
        // A sine this loud is near zero for one sample at a crossing, never for a run of them.
        int first = 0;
        while (first < out.frames() && std::fabs(out.at(first)) < 0.01f) ++first;
        int longest = 0, quiet = 0;
        for (int f = first; f < first + kRate * 9 / 10; ++f) {
            quiet = std::fabs(out.at(f)) < 1e-3f ? quiet + 1 : 0;
            longest = std::max(longest, quiet);
        }
        EXPECT_LE(longest, 2);
        EXPECT_LT(first, kRate / 5) << "latency";
    }
}

// Loud, clipped and broken input stays finite and below full scale; once the input is silent
// the tail ends in exact silence within a few seconds; the next voice starts from scratch.
TEST(VoiceEffectsTest, LevelsStaySafeAndTailsEndInExactSilence) {
    Sound in = buzz(1.0, 2.5f);
    in.data[1000] = NAN;
    in.data[2001] = INFINITY;
    Sound gap = tone(0, 0, 7);
    append(in, gap);
    const int inputEnds = kRate;
    for (int e = 1; e < voice::kEffectCount; ++e) {
        SCOPED_TRACE(voice::kEffectNames[e]);
        auto chain = voice::makeChain(e);
        const Sound first = run(*chain, in);
        float peak = 0;
        for (float v : first.data) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LT(peak, 1.0f);
        EXPECT_GT(peak, 0.1f);
        const int last = lastSound(first);
        EXPECT_GT(last, inputEnds);
        EXPECT_LT(last, inputEnds + 5.5 * kRate) << "tail ends after " << double(last - inputEnds) / kRate << " s";

        // After it let go, the same voice sounds the same again.
        Sound clean = buzz(1.0, 0.5f);
        append(clean, gap);
        const Sound a = run(*chain, clean), b = run(*chain, clean);
        EXPECT_EQ(a.data, b.data);
    }
}

TEST(VoiceEffectsTest, ResetSilencesATailAtOnce) {
    auto chain = voice::makeChain(Cave);
    run(*chain, tone(300, 0.5f, 0.5));
    chain->reset();
    const Sound after = run(*chain, tone(0, 0, 0.1));
    EXPECT_EQ(lastSound(after), -1);
}

// Without the plugins each stage passes the voice on and the pitch shifter still works.
TEST(VoiceEffectsTest, MissingPluginsAreNamedAndPassTheVoiceThrough) {
    const voice::ChainOptions nowhere{"/nonexistent/ladspa"};
    log::Capture logs;
    auto cave = voice::makeChain(Cave, nowhere);
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(logs.count("missing"), 3);
    EXPECT_EQ(logs.count("\"gverb\""), 1);
    EXPECT_EQ(logs.count("\"tap_stereo_echo\""), 1);
    EXPECT_EQ(logs.count("\"fastLookaheadLimiter\""), 1);
    EXPECT_TRUE(logs.contains("Cave"));

    const Sound in = tone(440, 0.5f, 0.5);
    EXPECT_EQ(run(*cave, in).data, in.data);

    auto child = voice::makeChain(Child, nowhere);
    const Sound out = run(*child, tone(300, 0.4f, 1.6));
    EXPECT_NEAR(std::log2(dominantHz(out, kRate / 2) / 300) * 12, 5, 0.25);
}

// Through the mixer: a 10 kHz voice clip on "Common" is exactly the dry mix; on "Chipmunk" it
// comes out higher.
class VoiceEffectsMixTest : public ::testing::Test {
protected:
    Sound play(int group, const std::shared_ptr<AudioClip>& clip, float seconds) {
        AudioSystem audio;
        World world;
        world.setService(&audio);
        auto out = std::make_unique<VirtualOutput>();
        VirtualOutput* rec = out.get();
        audio.setOutput(std::move(out));
        groups = voice::installGroups(audio.mixer());
        auto& pet = world.create("Pet").add<AudioSource>();
        pet.clip = clip;
        pet.outputGroup = group < 0 ? groups[static_cast<size_t>(-group - 1)] : group;
        pet.play();
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) audio.mix(1.0f / 30);
        return Sound{rec->samples(), rec->channels(), rec->sampleRate()};
    }
    static int effect(Effect e) { return -1 - e; }

    std::array<int, voice::kEffectCount> groups{};
};

TEST_F(VoiceEffectsMixTest, CommonIsTheDrySoundAndChipmunkIsHigher) {
    const Sound t = tone(250, 0.5f, 1.5, 0, 1, 10000);
    auto clip = AudioClip::fromSamples("voice", t.data, 1, 10000);
    const Sound master = play(0, clip, 2), common = play(effect(Common), clip, 2);
    EXPECT_EQ(common.data, master.data);
    const Sound high = play(effect(Chipmunk), clip, 2);
    EXPECT_NEAR(std::log2(dominantHz(high, kRate / 2) / 250) * 12, 10, 0.25);
}

}  // namespace
