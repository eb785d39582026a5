// The game's ten voices: each sounds like its name in a measurable way (pitch ratio, delayed
// copy, longer tail, sidebands), the voice comes out whole, tails end in exact silence and
// levels stay below full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <variant>
#include <vector>

#include "frame/GameContent.h"
#include "frame/VoicePresets.h"
#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/audio/voice_effects.h"
#include "platform/core/world.h"
#include "tests/support/sound.h"

using namespace pf;
using namespace testing_support::sound;

namespace {

enum Effect { Common, Robot, Zombie, Child, Deep, Giant, Echo, Ghost, Cave, Chipmunk };

const voice::Preset& preset(int effect) {
    return pet::VoicePresets()[static_cast<size_t>(effect)];
}
const char* name(int effect) {
    return preset(effect).name.c_str();
}

Sound run(int effect, const Sound& s, int block = 512) {
    auto chain = voice::makeChain(preset(effect));
    return chain ? run(*chain, s, block) : s;
}

// The selector stores the names and the scene routes by index, so both must be exactly these.
TEST(VoicePresetsTest, RegisteredUnderTheSelectorsNamesInItsOrder) {
    pet::registerGameContent();
    const char* names[] = {"Common", "Robot", "Zombie", "Child", "Deep", "Giant", "Echo", "Ghost", "Cave", "Chipmunk"};
    ASSERT_EQ(voice::presets().size(), std::size(names));
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
        EXPECT_EQ(voice::presets()[static_cast<size_t>(i)].name, names[i]);
        EXPECT_EQ(voice::effectIndex(names[i]), i);
    }
    for (const char* other : {"", "robot", "ROBOT", "Robot ", "Alien"})
        EXPECT_EQ(voice::effectIndex(other), 0) << other;
    EXPECT_TRUE(preset(Common).stages.empty()) << "the unprocessed voice";
}

// A steady tone comes out at the chain's pitch, whatever the block size, channel count or rate.
TEST(VoicePresetsTest, ChainsMoveAToneByTheirInterval) {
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
        SCOPED_TRACE(name(c.effect));
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", " << c.channels << " ch, " << c.rate << " Hz");
        const Sound out = run(c.effect, tone(300, 0.4f, 1.6, 0, c.channels, c.rate), c.block);
        const double ratio = dominantHz(out, c.rate / 2) / 300;
        EXPECT_NEAR(std::log2(ratio) * 12, c.semitones, 0.25);
    }
}

TEST(VoicePresetsTest, RobotRingsSidebandsAroundTheVoice) {
    const Sound out = run(Robot, tone(1000, 0.4f, 1.5));
    const auto p = spectrum(out, kRate / 2);
    const double bin = binHz(out);
    const double carrier = powerAt(p, 1000, bin), lower = powerAt(p, 960, bin), upper = powerAt(p, 1040, bin);
    EXPECT_GT(lower, 20 * carrier);
    EXPECT_GT(upper, 20 * carrier);
}

TEST(VoicePresetsTest, EchoRepeatsTheVoiceAfterADelay) {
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
TEST(VoicePresetsTest, RoomsLengthenABurstsTail) {
    Sound in = tone(500, 0.5f, 0.1, 0.1);
    append(in, tone(0, 0, 2));
    auto tail = [&](Effect e) {
        const Sound out = run(e, in);
        return energy(out, 0.6, 1.2) / energy(out, 0, 0.45);
    };
    const double dry = tail(Child);
    EXPECT_LT(dry, 1e-6);
    for (Effect e : {Giant, Ghost, Cave}) EXPECT_GT(tail(e), 1e-3) << name(e);
    EXPECT_GT(tail(Cave), 3 * tail(Giant)) << "the cave is the bigger room";
}

// The pitch shifter holds no part of the voice back and leaves no holes in it, whatever the
// block size: a steady tone comes out as a steady tone.
TEST(VoicePresetsTest, PitchedVoiceComesOutWhole) {
    struct Case {
        Effect effect;
        int block;
    } cases[] = {{Child, 512}, {Child, 4096}, {Deep, 1}, {Giant, 1024}, {Chipmunk, 1024}, {Chipmunk, 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.effect));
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
TEST(VoicePresetsTest, LevelsStaySafeAndTailsEndInExactSilence) {
    Sound in = buzz(1.0, 2.5f);
    in.data[1000] = NAN;
    in.data[2001] = INFINITY;
    Sound gap = tone(0, 0, 7);
    append(in, gap);
    const int inputEnds = kRate;
    for (int e = 1; e < static_cast<int>(pet::VoicePresets().size()); ++e) {
        SCOPED_TRACE(name(e));
        auto chain = voice::makeChain(preset(e));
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

TEST(VoicePresetsTest, ResetSilencesATailAtOnce) {
    auto chain = voice::makeChain(preset(Cave));
    run(*chain, tone(300, 0.5f, 0.5));
    chain->reset();
    const Sound after = run(*chain, tone(0, 0, 0.1));
    EXPECT_EQ(lastSound(after), -1);
}

// What the pet's 10 kHz microphone can hold: a gliding 150 Hz voice with its harmonics up to
// 4.8 kHz, two short words with a pause, then silence for the tail.
Sound micVoice() {
    Sound s{{}, 2, kRate};
    double phase = 0;
    for (int f = 0; f < 3 * kRate; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double hz = 150 + 30 * std::sin(2 * std::numbers::pi * 0.7 * t);
        phase += hz / kRate;
        const bool voiced = (t > 0.1 && t < 0.6) || (t > 0.8 && t < 1.2);
        double v = 0;
        if (voiced)
            for (int h = 1; h * hz < 4800; ++h) v += std::sin(2 * std::numbers::pi * h * phase) / (h + 2);
        s.data.push_back(0.3f * static_cast<float>(v));
        s.data.push_back(s.data.back());
    }
    return s;
}

// Energy of channel `c` in [lo, hi) Hz over the whole sound, from 2^15-frame Hann windows.
double bandEnergy(const Sound& s, double lo, double hi) {
    double sum = 0;
    for (int from = 0; from + (1 << 15) <= s.frames(); from += 1 << 14) {
        const auto p = spectrum(s, from);
        const double bin = binHz(s);
        for (size_t k = static_cast<size_t>(lo / bin); k < p.size() && static_cast<double>(k) * bin < hi; ++k)
            sum += p[k];
    }
    return sum;
}

// The band a preset's reverb runs on (0 for none).
int hallBand(const voice::Preset& p) {
    for (const auto& stage : p.stages) {
        if (const auto* wet = std::get_if<voice::WetSpec>(&stage)) return wet->bandHz;
        if (const auto* room = std::get_if<voice::RoomSpec>(&stage)) return room->bandHz;
    }
    return 0;
}

// The preset with every reverb run at the rate of the rest of its chain.
voice::Preset wholeBand(voice::Preset p) {
    for (auto& stage : p.stages) {
        if (auto* wet = std::get_if<voice::WetSpec>(&stage)) wet->bandHz = 0;
        if (auto* room = std::get_if<voice::RoomSpec>(&stage)) room->bandHz = 0;
    }
    return p;
}

// Told that its voices come from a 10 kHz microphone, a chain runs at a fraction of the mix
// rate, and the halls' reflections at a lower one still; it must sound as the whole chain does
// at the full rate: the same loudness, the same spectrum up to the voice's band (moved by the
// chain's pitch), the same tail. A pitch shifter and a reverb do not repeat themselves sample
// for sample at another rate, so what is compared is energy.
TEST(VoicePresetsTest, OnTheMicrophonesBandAChainSoundsAsAtTheFullRate) {
    // Modulated and pitch-shifted voices do not line up sample for sample at two rates, so an
    // octave's share of the energy moves a little either way: most by under 1 dB, the warbling
    // plate of "Ghost" and the top octave of the two halls by up to 3. The halls' reflections
    // stop at their band, so the octave above it loses more in the bright plate of "Ghost".
    constexpr double kLoudnessDb = 1.5, kTailDb = 1.5, kBandDb = 3.5, kAboveTheHallsDb = 7.5;
    const Sound in = micVoice();
    voice::ChainOptions band;
    band.bandHz = 5000;
    auto db = [](double a, double b) { return 10 * std::log10(a / b); };
    for (int e = 1; e < static_cast<int>(pet::VoicePresets().size()); ++e) {
        SCOPED_TRACE(name(e));
        const int reverbBand = hallBand(preset(e));
        auto full = voice::makeChain(wholeBand(preset(e))), reduced = voice::makeChain(preset(e), band);
        const Sound a = run(*full, in), b = run(*reduced, in);
        EXPECT_NEAR(db(energy(b, 0, 3), energy(a, 0, 3)), 0, kLoudnessDb) << "loudness";
        // The tail after the second word, where rooms and echoes ring (the dry voices have none).
        if (energy(a, 1.5, 2.5) > 1e-3 * energy(a, 0, 3)) {
            EXPECT_NEAR(db(energy(b, 1.5, 2.5), energy(a, 1.5, 2.5)), 0, kTailDb) << "tail";
        }
        double shift = 1;
        for (const auto& stage : preset(e).stages)
            if (const auto* p = std::get_if<voice::PitchSpec>(&stage)) shift *= std::exp2(p->semitones / 12.0);
        const double top = 4800 * std::max(1.0, shift);
        for (double lo = 100; lo < top; lo *= 2) {
            const double hi = std::min(lo * 2, top);
            SCOPED_TRACE(testing::Message() << lo << "–" << hi << " Hz");
            const double d = db(bandEnergy(b, lo, hi), bandEnergy(a, lo, hi));
            if (reverbBand > 0 && lo >= reverbBand) {
                EXPECT_LT(d, kBandDb);
                EXPECT_GT(d, -kAboveTheHallsDb);
            } else {
                EXPECT_NEAR(d, 0, kBandDb);
            }
        }
    }
}

// On the microphone's band the rate changes keep their place across blocks: any block size
// gives the same voice (not sample for sample: a pitch shifter is not, at any rate, and where
// the first sounding block starts sets the phase the voice is sampled at), a tone keeps its
// interval, and a tail still ends in silence.
TEST(VoicePresetsTest, OnTheMicrophonesBandAnyBlockSizeGivesTheSameVoice) {
    voice::ChainOptions band;
    band.bandHz = 5000;
    Sound in = micVoice();
    for (Effect e : {Deep, Echo, Cave, Chipmunk}) {
        SCOPED_TRACE(name(e));
        auto reference = voice::makeChain(preset(e), band);
        const Sound want = run(*reference, in, 512);
        for (int block : {1, 37, 480, 4096}) {
            SCOPED_TRACE(testing::Message() << "block " << block);
            auto chain = voice::makeChain(preset(e), band);
            const Sound got = run(*chain, in, block);
            ASSERT_EQ(got.data.size(), want.data.size());
            for (double t = 0.25; t < 2; t += 0.25) {
                const double a = energy(want, t, t + 0.25), b = energy(got, t, t + 0.25);
                if (a > 1e-3 * energy(want, 0, 3)) {
                    EXPECT_NEAR(10 * std::log10(b / a), 0, 1.0) << t << " s";
                }
            }
            const int last = lastSound(got);
            EXPECT_GT(last, int(1.2 * kRate));
            EXPECT_LT(last, int(1.2 * kRate + 5.5 * kRate));
        }
    }
    for (Effect e : {Child, Deep, Giant, Chipmunk}) {
        SCOPED_TRACE(name(e));
        double semitones = 0;
        for (const auto& stage : preset(e).stages)
            if (const auto* p = std::get_if<voice::PitchSpec>(&stage)) semitones += p->semitones;
        auto chain = voice::makeChain(preset(e), band);
        const Sound out = run(*chain, tone(300, 0.4f, 1.6), 333);
        EXPECT_NEAR(std::log2(dominantHz(out, kRate / 2) / 300) * 12, semitones, 0.25);
    }
}

// Through the mixer: a 10 kHz voice clip on "Common" is exactly the dry mix; on "Chipmunk" it
// comes out higher.
class VoicePresetsMixTest : public ::testing::Test {
protected:
    Sound play(int group, const std::shared_ptr<AudioClip>& clip, float seconds) {
        AudioSystem audio;
        World world;
        world.setService(&audio);
        auto out = std::make_unique<VirtualOutput>();
        VirtualOutput* rec = out.get();
        audio.setOutput(std::move(out));
        pet::registerGameContent();
        groups = voice::installGroups(audio.mixer());
        auto& pet = world.create("Pet").add<AudioSource>();
        pet.clip = clip;
        pet.outputGroup = group < 0 ? groups[static_cast<size_t>(-group - 1)] : group;
        pet.play();
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) audio.mix(1.0f / 30);
        return Sound{rec->samples(), rec->channels(), rec->sampleRate()};
    }
    static int effect(Effect e) { return -1 - e; }

    std::vector<int> groups;
};

TEST_F(VoicePresetsMixTest, CommonIsTheDrySoundAndChipmunkIsHigher) {
    const Sound t = tone(250, 0.5f, 1.5, 0, 1, 10000);
    auto clip = AudioClip::fromSamples("voice", t.data, 1, 10000);
    const Sound master = play(0, clip, 2), common = play(effect(Common), clip, 2);
    EXPECT_EQ(common.data, master.data);
    const Sound high = play(effect(Chipmunk), clip, 2);
    EXPECT_NEAR(std::log2(dominantHz(high, kRate / 2) / 250) * 12, 10, 0.25);
}

}  // namespace
