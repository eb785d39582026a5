// The voice-chain mechanism on a small table of its own: presets register by name and refuse
// bad tables, groups install once with their chains, stages run in order, a bad index or a
// missing plugin costs only itself. The game's ten voices are tested in tests/frame.
#include "platform/audio/voice_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "tests/support/sound.h"

using namespace pf;
using namespace testing_support::sound;

namespace {

enum Local { Dry, Up, Room, UpAndUp, kLocalCount };

std::vector<voice::Preset> localPresets() {
    using voice::Io;
    using voice::PitchSpec;
    using voice::PluginSpec;
    return {
        {"Dry", {}},
        {"Up", {PitchSpec{5}}},
        {"Room",
         {PluginSpec{"gverb_1216.so", "gverb", Io::Widen, {{"Roomsize (m)", 20}, {"Reverb time (s)", 1}}},
          PluginSpec{"tap_echo.so", "tap_stereo_echo", Io::Stereo, {{"L Delay [ms]", 100}}}}},
        {"UpAndUp", {PitchSpec{3}, PitchSpec{4}}},
    };
}

// Puts the local table in place of whatever was registered, and the old one back afterwards.
class VoiceEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = voice::presets();
        ASSERT_TRUE(voice::registerPresets(localPresets()));
    }
    void TearDown() override { voice::registerPresets(saved_); }

    static double semitones(const Sound& out, double inHz) { return std::log2(dominantHz(out, kRate / 2) / inHz) * 12; }

private:
    std::vector<voice::Preset> saved_;
};

TEST_F(VoiceEffectsTest, NamesMapToIndicesExactly) {
    for (int i = 0; i < kLocalCount; ++i)
        EXPECT_EQ(voice::effectIndex(voice::presets()[static_cast<size_t>(i)].name), i);
    for (const char* other : {"", "up", "UP", "Up ", "Common"}) EXPECT_EQ(voice::effectIndex(other), 0) << other;
}

TEST_F(VoiceEffectsTest, ATableWithAnEmptyOrRepeatedNameIsRefusedWhole) {
    struct Case {
        const char* what;
        std::vector<voice::Preset> table;
        const char* logged;
    } cases[] = {
        {"empty name", {{"Fine", {}}, {"", {voice::PitchSpec{2}}}}, "a preset has no name"},
        {"repeated name", {{"Twice", {}}, {"Other", {}}, {"Twice", {voice::PitchSpec{2}}}}, "\"Twice\" twice"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        log::Capture logs;
        EXPECT_FALSE(voice::registerPresets(std::move(c.table)));
        EXPECT_EQ(logs.count(c.logged), 1);
        ASSERT_EQ(voice::presets().size(), static_cast<size_t>(kLocalCount)) << "the table before stays";
        EXPECT_EQ(voice::presets()[Up].name, "Up");
    }
}

TEST_F(VoiceEffectsTest, InstallGroupsOnceWithTheirChains) {
    AudioMixer mixer;
    const int there = mixer.addGroup("Room");  // a group of that name already there, with no chain
    const auto groups = voice::installGroups(mixer);
    ASSERT_EQ(groups.size(), static_cast<size_t>(kLocalCount));
    EXPECT_EQ(mixer.groupCount(), 1 + kLocalCount);
    EXPECT_EQ(groups[Room], there);
    for (int i = 0; i < kLocalCount; ++i) {
        const std::string& name = voice::presets()[static_cast<size_t>(i)].name;
        ASSERT_NE(mixer.group(groups[static_cast<size_t>(i)]), nullptr);
        EXPECT_EQ(mixer.group(groups[static_cast<size_t>(i)])->name, name);
        EXPECT_EQ(mixer.group(groups[static_cast<size_t>(i)])->effects.size(), i == Dry ? 0u : 1u) << name;
    }
    EXPECT_NE(groups[Dry], 0) << "Master stays a group of its own";

    const auto again = voice::installGroups(mixer);
    EXPECT_EQ(again, groups);
    EXPECT_EQ(mixer.groupCount(), 1 + kLocalCount);
    for (int i = 1; i < kLocalCount; ++i) EXPECT_EQ(mixer.group(groups[static_cast<size_t>(i)])->effects.size(), 1u);
}

TEST_F(VoiceEffectsTest, WithoutPresetsNoGroupIsInstalled) {
    ASSERT_TRUE(voice::registerPresets({}));
    AudioMixer mixer;
    log::Capture logs;
    EXPECT_TRUE(voice::installGroups(mixer).empty());
    EXPECT_EQ(mixer.groupCount(), 1);
    EXPECT_EQ(logs.count("no voice presets registered"), 1);
}

TEST_F(VoiceEffectsTest, BadIndexHasNoChain) {
    log::Capture logs;
    EXPECT_EQ(voice::makeChain(kLocalCount), nullptr);
    EXPECT_EQ(voice::makeChain(-1), nullptr);
    EXPECT_EQ(logs.count("no voice effect"), 2);
    EXPECT_EQ(voice::makeChain(Dry), nullptr);
    EXPECT_EQ(logs.lines().size(), 2u);
}

// Stages run one after the other: two pitch stages add up.
TEST_F(VoiceEffectsTest, StagesRunInOrder) {
    struct Case {
        Local preset;
        double semitones;
    } cases[] = {{Up, 5}, {UpAndUp, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(voice::presets()[c.preset].name);
        auto chain = voice::makeChain(c.preset);
        ASSERT_NE(chain, nullptr);
        EXPECT_NEAR(semitones(run(*chain, tone(300, 0.4f, 1.6)), 300), c.semitones, 0.25);
    }
}

// Without the plugins each stage passes the voice on and the pitch shifter still works.
TEST_F(VoiceEffectsTest, MissingPluginsAreNamedAndPassTheVoiceThrough) {
    const voice::ChainOptions nowhere{"/nonexistent/ladspa"};
    log::Capture logs;
    auto room = voice::makeChain(Room, nowhere);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(logs.count("missing"), 2);
    EXPECT_EQ(logs.count("\"gverb\""), 1);
    EXPECT_EQ(logs.count("\"tap_stereo_echo\""), 1);
    EXPECT_TRUE(logs.contains("Room"));

    const Sound in = tone(440, 0.5f, 0.5);
    EXPECT_EQ(run(*room, in).data, in.data);

    auto up = voice::makeChain(Up, nowhere);
    EXPECT_NEAR(semitones(run(*up, tone(300, 0.4f, 1.6)), 300), 5, 0.25);
}

// A reverb in a wet stage, `early` and `tail` its levels (dB), the voice beside it at `dryDb`.
voice::Preset wetRoom(float early, float tail, float dryDb, int bandHz) {
    return {"Wet",
            {voice::WetSpec{voice::PluginSpec{"gverb_1216.so",
                                              "gverb",
                                              voice::Io::Widen,
                                              {{"Roomsize (m)", 20},
                                               {"Reverb time (s)", 1},
                                               {"Dry signal level (dB)", -70},
                                               {"Early reflection level (dB)", early},
                                               {"Tail level (dB)", tail}}},
                            dryDb, bandHz}}};
}

// 300 Hz and 4 kHz at once.
Sound lowAndHigh() {
    Sound s = tone(300, 0.2f, 1.0);
    const Sound high = tone(4000, 0.2f, 1.0);
    for (size_t i = 0; i < s.data.size(); ++i) s.data[i] += high.data[i];
    return s;
}

// The voice beside the plugin comes out at the dry level and keeps its highs, whatever the
// plugin's band; a plugin given a band makes nothing above it.
TEST(VoiceEffectsWetTest, TheVoicePassesBesideAndTheEffectKeepsToItsBand) {
    const Sound in = lowAndHigh();
    const auto pin = spectrum(in, kRate / 4);
    const double bin = binHz(in);
    for (int band : {0, 1000}) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        auto dryOnly = voice::makeChain(wetRoom(-70, -70, -6, band));
        const auto p = spectrum(run(*dryOnly, in), kRate / 4);
        for (double hz : {300.0, 4000.0})
            EXPECT_NEAR(10 * std::log10(powerAt(p, hz, bin) / powerAt(pin, hz, bin)), -6, 0.5) << hz << " Hz";
    }
    auto wet = [&](int band) {
        auto chain = voice::makeChain(wetRoom(0, 0, -90, band));
        return spectrum(run(*chain, in), kRate / 4);
    };
    const auto whole = wet(0), banded = wet(1000);
    EXPECT_NEAR(10 * std::log10(powerAt(banded, 300, bin) / powerAt(whole, 300, bin)), 0, 3);
    EXPECT_LT(powerAt(banded, 4000, bin), 1e-3 * powerAt(whole, 4000, bin));
}

// A plugin on both sides has no band of its own (only one side would come down): it says so and
// runs on the whole band.
TEST(VoiceEffectsWetTest, AStereoPluginRunsOnTheWholeBand) {
    log::Capture logs;
    const voice::Preset echo{
        "Wide echo",
        {voice::WetSpec{
            voice::PluginSpec{"tap_echo.so", "tap_stereo_echo", voice::Io::Stereo, {{"Dry Level [dB]", -70}}}, 0,
            1000}}};
    auto chain = voice::makeChain(echo);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(logs.count("runs on the whole band"), 1);
    const Sound in = lowAndHigh();
    const auto p = spectrum(run(*chain, in), kRate / 4), pin = spectrum(in, kRate / 4);
    EXPECT_GT(powerAt(p, 4000, binHz(in)), 0.25 * powerAt(pin, 4000, binHz(in)));
}

}  // namespace

// Energy in each octave from 100 Hz to `top` (where the buzz has its harmonics), from 2^15-frame windows, in dB.
std::vector<double> octavesDb(const Sound& s, double top) {
    std::vector<double> out;
    const double bin = binHz(s);
    for (double lo = 100; lo < top; lo *= 2) {
        double sum = 0;
        for (int from = 0; from + (1 << 15) <= s.frames(); from += 1 << 14) {
            const auto p = spectrum(s, from);
            for (size_t k = static_cast<size_t>(lo / bin); k < p.size() && static_cast<double>(k) * bin < lo * 2; ++k)
                sum += p[k];
        }
        out.push_back(10 * std::log10(sum + 1e-30));
    }
    return out;
}

// The ring stage sounds as swh's ring modulator (a sine carrier, full ring modulation) does at
// the mix rate, at every rate the voice's band allows: only the sidebands, none of the voice
// itself. (Not sample for sample: the carrier's phase at the start is the plugin's own.)
TEST(VoiceEffectsRingTest, TheRingStageIsTheRingModulatorAtAnyRate) {
    const voice::Preset plugin{"Plugin ring",
                               {voice::PluginSpec{"ringmod_1188.so",
                                                  "ringmod_1i1o1l",
                                                  voice::Io::Mono,
                                                  {{"Modulation depth (0=none, 1=AM, 2=RM)", 2},
                                                   {"Frequency (Hz)", 40},
                                                   {"Sine level", 1},
                                                   {"Triangle level", 0},
                                                   {"Sawtooth level", 0},
                                                   {"Square level", 0}}}}};
    const voice::Preset ours{"Ring", {voice::RingSpec{40}}};
    const Sound in = buzz(1.5, 0.5f);
    auto reference = voice::makeChain(plugin);
    const Sound want = run(*reference, in);
    const auto wantDb = octavesDb(want, 3200);
    for (int band : {0, 5000}) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        voice::ChainOptions options;
        options.bandHz = band;
        auto chain = voice::makeChain(ours, options);
        const Sound got = run(*chain, in);
        const auto gotDb = octavesDb(got, 3200);
        ASSERT_EQ(gotDb.size(), wantDb.size());
        for (size_t o = 0; o < gotDb.size(); ++o) EXPECT_NEAR(gotDb[o], wantDb[o], 0.5) << "octave " << o;
    }
    auto whole = voice::makeChain(ours);
    const Sound t = tone(1000, 0.4f, 1.5);
    const auto p = spectrum(run(*whole, t), kRate / 2);
    const double bin = binHz(t);
    EXPECT_GT(powerAt(p, 960, bin), 100 * powerAt(p, 1000, bin));
    EXPECT_NEAR(powerAt(p, 960, bin), powerAt(p, 1040, bin), 0.1 * powerAt(p, 960, bin));
}

namespace {

// At the mix rate the limiter's lookahead is 240 frames (5 ms); 3 dB of gain, limit at -1 dB.
constexpr int kLookahead = 240;
const voice::LimitSpec kLimit{3, -1, 0.1f, 0.005f};

// A 400 Hz tone at `quiet`, then at `loud` for 0.3 s, then at `quiet` again for 2.2 s.
Sound shout(float quiet, float loud) {
    Sound s = tone(400, quiet, 0.5);
    append(s, tone(400, loud, 0.3));
    append(s, tone(400, quiet, 2.2));
    return s;
}

// Below the limit the voice only comes out late and raised; above it nothing passes the limit,
// the gain moves in ramps no steeper than the lookahead's, and it comes all the way back.
TEST(VoiceEffectsLimitTest, OnlyDelaysAQuietVoiceAndHoldsALoudOneUnderTheLimit) {
    const float gain = std::pow(10.0f, 3 / 20.0f), limit = std::pow(10.0f, -1 / 20.0f);
    auto chain = voice::makeChain(voice::Preset{"Limit", {kLimit}});
    const Sound quiet = tone(400, 0.5f, 1.0);
    const Sound a = run(*chain, quiet);
    for (int f = 0; f < a.frames(); ++f) {
        const float want = f < kLookahead ? 0.0f : quiet.at(f - kLookahead) * gain;
        ASSERT_EQ(a.at(f, 0), want) << "frame " << f;
        ASSERT_EQ(a.at(f, 1), want) << "frame " << f;
    }

    chain->reset();
    const Sound in = shout(0.3f, 2.0f), out = run(*chain, in);
    float top = 0, steepest = 0, previous = 1;
    int previousAt = kLookahead;
    for (int f = kLookahead; f < out.frames(); ++f) {
        top = std::max(top, std::fabs(out.at(f)));
        const float x = in.at(f - kLookahead) * gain;
        if (std::fabs(x) < 0.2f) continue;  // near a crossing the ratio says nothing
        const float g = out.at(f) / x;
        steepest = std::max(steepest, std::fabs(g - previous) / static_cast<float>(f - previousAt));
        previous = g;
        previousAt = f;
    }
    EXPECT_LE(top, limit);
    EXPECT_GT(top, 0.95f * limit) << "the loud part reaches the limit";
    // The gain is a mean over the lookahead's window: it moves at most that window's share a sample.
    EXPECT_LT(steepest, 1.05f / (kLookahead + 1));
    const int back = static_cast<int>(2.5 * kRate);
    for (int f = back; f < out.frames(); ++f)
        ASSERT_EQ(out.at(f), in.at(f - kLookahead) * gain) << "the gain is back to 1 at frame " << f;
}

// The block-at-once path for a quiet voice and the sample-by-sample one give the same bits, so
// any block size gives the same voice, through a limit and back.
TEST(VoiceEffectsLimitTest, AnyBlockSizeGivesTheSameVoice) {
    const Sound in = shout(0.3f, 2.0f);
    auto reference = voice::makeChain(voice::Preset{"Limit", {kLimit}});
    const Sound want = run(*reference, in, 512);
    for (int block : {1, 77, 333, 4096}) {
        auto chain = voice::makeChain(voice::Preset{"Limit", {kLimit}});
        EXPECT_EQ(run(*chain, in, block).data, want.data) << "block " << block;
    }
}

}  // namespace

namespace {

// A room alone: its tail at `tailDb`, its early reflections at `earlyDb`, the voice beside it off.
voice::Preset room(float seconds, float highSeconds, float earlyDb, float tailDb, int bandHz = 0) {
    return {"Room",
            {voice::RoomSpec{.sizeMeters = 30,
                             .seconds = seconds,
                             .highSeconds = highSeconds,
                             .highHz = 2000,
                             .earlyDb = earlyDb,
                             .tailDb = tailDb,
                             .dryDb = -90,
                             .bandHz = bandHz}}};
}

// Steady noise on both channels (the same), from a fixed seed.
Sound noise(double seconds, float amplitude) {
    Sound s{{}, 2, kRate};
    uint32_t seed = 2024;
    for (int f = 0; f < static_cast<int>(seconds * kRate); ++f) {
        seed = seed * 1664525u + 1013904223u;
        s.data.push_back(amplitude * (static_cast<float>(seed >> 8) / (1 << 23) - 1.0f));
        s.data.push_back(s.data.back());
    }
    return s;
}

// Energy of both channels over [from, to) seconds.
double both(const Sound& s, double from, double to, int channel) {
    double sum = 0;
    for (int f = static_cast<int>(from * s.rate); f < static_cast<int>(to * s.rate) && f < s.frames(); ++f)
        sum += static_cast<double>(s.at(f, channel)) * s.at(f, channel);
    return sum;
}

// The time the tail takes to fall by 60 dB, from a straight line through its level in 50 ms
// windows between `from` and `to` seconds.
double fallSeconds(const Sound& s, double from, double to) {
    double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
    for (double t = from; t + 0.05 <= to; t += 0.05) {
        const double level = 10 * std::log10(both(s, t, t + 0.05, 0) + both(s, t, t + 0.05, 1) + 1e-30);
        n += 1, st += t, sl += level, stt += t * t, stl += t * level;
    }
    const double slope = (n * stl - st * sl) / (n * stt - st * st);  // dB a second
    return -60 / slope;
}

}  // namespace

// A sound's tail falls by 60 dB in the room's time at low frequencies and in its high time at its
// high corner, on the whole band and on a band of its own (at a sixth of the rate).
TEST(VoiceEffectsRoomTest, TheTailFallsInItsTimesLowAndHigh) {
    struct Case {
        float seconds, highSeconds;
        int bandHz;
    } cases[] = {{1.0f, 1.0f, 0}, {2.0f, 0.7f, 0}, {2.0f, 0.7f, 2500}, {0.6f, 0.4f, 2500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, " << c.highSeconds << " s high, band " << c.bandHz);
        for (float hz : {250.0f, 2000.0f}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz");
            auto chain = voice::makeChain(room(c.seconds, c.highSeconds, -90, 0, c.bandHz));
            // Nine tones 10 Hz apart around `hz`: a single one would beat between the few modes
            // beside it, where these ring out many.
            Sound in = tone(hz, 0.1f, 0.3);
            for (int k = -4; k <= 4; ++k) {
                const Sound near = tone(hz + 10.0f * static_cast<float>(k), 0.1f, 0.3);
                if (k != 0)
                    for (size_t i = 0; i < in.data.size(); ++i) in.data[i] += near.data[i];
            }
            // Faded in and out: a sharp edge would ring the low frequencies, which last longer.
            for (int f = 0; f < in.frames(); ++f)
                for (int ch = 0; ch < 2; ++ch)
                    in.data[static_cast<size_t>(2 * f + ch)] *=
                        static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * f / in.frames()));
            append(in, tone(0, 0, 2.5));
            const Sound out = run(*chain, in);
            // From 0.2 s after the tone to 50 dB down, where the tail is smooth.
            const double want = hz < 1000 ? c.seconds : c.highSeconds;
            EXPECT_NEAR(fallSeconds(out, 0.5, 0.5 + want * 5 / 6), want, 0.12 * want);
        }
    }
}

// A steady voice leaves a steady tail at the tail's level, early reflections at theirs, on both
// sides alike but not the same.
TEST(VoiceEffectsRoomTest, ASteadyVoiceHearsItsRoomAtItsLevels) {
    const Sound in = noise(3, 0.2f);
    const double voice = both(in, 2, 3, 0);
    struct Case {
        const char* what;
        float earlyDb, tailDb, wantDb;
    } cases[] = {{"tail", -90, -6, -6}, {"louder tail", -90, 3, 3}, {"early", -3, -90, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undamped: the tail's level is that of the frequencies that lose least.
        auto chain = voice::makeChain(room(1.5f, 1.5f, c.earlyDb, c.tailDb));
        const Sound out = run(*chain, in);
        const double left = both(out, 2, 3, 0), right = both(out, 2, 3, 1);
        EXPECT_NEAR(10 * std::log10(left / voice), c.wantDb, 1.5);
        EXPECT_NEAR(10 * std::log10(right / voice), c.wantDb, 1.5);
        double cross = 0;
        for (int f = 2 * kRate; f < 3 * kRate; ++f) cross += static_cast<double>(out.at(f, 0)) * out.at(f, 1);
        EXPECT_LT(std::fabs(cross) / std::sqrt(left * right), 0.3) << "the sides are one";
    }
}

namespace {

// A mono vibrato, a room with a swirl on its own band, and a chorus.
voice::Preset sweptRoom() {
    return {"Swept",
            {voice::SweepSpec{.hz = 5, .delayMs = 1.5f, .depthMs = 0.9f, .dryDb = -90},
             voice::RoomSpec{.sizeMeters = 40,
                             .seconds = 2,
                             .highSeconds = 1,
                             .highHz = 2000,
                             .earlyDb = -6,
                             .tailDb = 0,
                             .dryDb = -3,
                             .swirl = voice::SweepSpec{.hz = 0.5f, .delayMs = 12, .depthMs = 6, .phaseDeg = 90},
                             .bandHz = 2500},
             voice::SweepSpec{
                 .io = voice::Io::Stereo, .hz = 0.7f, .delayMs = 8, .depthMs = 3, .phaseDeg = 120, .wetDb = -6}}};
}

}  // namespace

// Rooms and sweeps work out every sample the same way whatever block it falls in, at the mix
// rate and on the microphone's band (until the chain lets its tail go, which it does at a block's end).
TEST(VoiceEffectsRoomTest, RoomsAndSweepsGiveTheSameBitsForAnyBlockSize) {
    Sound in = buzz(1, 0.4f);
    append(in, tone(0, 0, 1));
    for (int band : {0, 5000}) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        voice::ChainOptions options;
        options.bandHz = band;
        auto reference = voice::makeChain(sweptRoom(), options);
        const Sound want = run(*reference, in, 512);
        EXPECT_GT(both(want, 1.2, 2, 0), 1e-3 * both(want, 0, 1, 0)) << "a tail to compare";
        for (int block : {1, 37, 4096}) {
            SCOPED_TRACE(testing::Message() << "block " << block);
            auto chain = voice::makeChain(sweptRoom(), options);
            const Sound got = run(*chain, in, block);
            ASSERT_EQ(got.data.size(), want.data.size());
            EXPECT_TRUE(std::equal(want.data.begin(), want.data.end(), got.data.begin()));
        }
    }
}

// Without depth a sweep is a plain delay, to the bit; with depth each side's copy of a click
// comes out at the delay its sine gives at that moment, the right side behind the left.
TEST(VoiceEffectsSweepTest, EachSideReadsThePastAtItsSinesDelay) {
    const Sound in = buzz(0.5, 0.5f);
    auto still = voice::makeChain({"Still", {voice::SweepSpec{.hz = 3, .delayMs = 1, .depthMs = 0, .dryDb = -90}}});
    const Sound late = run(*still, in);
    for (int f = 0; f < in.frames(); ++f) ASSERT_EQ(late.at(f), f < 48 ? 0.0f : in.at(f - 48)) << "frame " << f;

    constexpr double kHz = 2, kDelayMs = 10, kDepthMs = 5, kPhaseDeg = 90;
    auto swept = voice::makeChain({"Swept",
                                   {voice::SweepSpec{.io = voice::Io::Stereo,
                                                     .hz = kHz,
                                                     .delayMs = kDelayMs,
                                                     .depthMs = kDepthMs,
                                                     .phaseDeg = kPhaseDeg,
                                                     .dryDb = -90}}});
    Sound clicks = tone(0, 0, 1.2);
    constexpr int kEvery = kRate / 25;
    // The first click wakes the chain, and the sweep starts with it.
    for (int f = 0; f < kRate; f += kEvery) clicks.data[static_cast<size_t>(2 * f)] = 0.5f;
    for (int f = 0; f < kRate; f += kEvery) clicks.data[static_cast<size_t>(2 * f + 1)] = 0.5f;
    const Sound out = run(*swept, clicks);
    for (int side = 0; side < 2; ++side) {
        double least = 1e9, most = 0;
        for (int f = 0; f < kRate; f += kEvery) {
            // The copy lands where t − delay(t) is the click: a fixed point, found in a few turns.
            auto delay = [&](double t) {
                return kRate / 1000.0 *
                       (kDelayMs +
                        kDepthMs * std::sin(2 * std::numbers::pi * (kHz * t / kRate - side * kPhaseDeg / 360)));
            };
            double at = f;
            for (int turn = 0; turn < 8; ++turn) at = f + delay(at);
            double sum = 0, weighted = 0;
            for (int g = f; g < f + kEvery; ++g) {
                sum += std::fabs(out.at(g, side));
                weighted += g * std::fabs(out.at(g, side));
            }
            ASSERT_GT(sum, 0.4) << "side " << side << ", click at " << f;
            EXPECT_NEAR(weighted / sum, at, 1.5) << "side " << side << ", click at " << f;
            least = std::min(least, weighted / sum - f);
            most = std::max(most, weighted / sum - f);
        }
        EXPECT_GT(most - least, 0.8 * 2 * kDepthMs * kRate / 1000) << "the sweep covers its depth";
    }
}

// Settings out of their range or not numbers at all still give a room and a sweep that run
// and stay finite.
TEST(VoiceEffectsRoomTest, SettingsOutOfRangeStillGiveAFiniteVoice) {
    const float nan = NAN, inf = INFINITY;
    const voice::Preset presets[] = {
        {"Odd room", {voice::RoomSpec{.sizeMeters = nan, .seconds = inf, .highSeconds = -1, .highHz = nan}}},
        {"Tiny room", {voice::RoomSpec{.sizeMeters = -5, .seconds = 0, .highSeconds = 0, .highHz = 1e9f, .bandHz = 1}}},
        {"Odd levels", {voice::RoomSpec{.earlyDb = nan, .tailDb = inf, .dryDb = -inf}}},
        {"Odd sweep", {voice::SweepSpec{.hz = nan, .delayMs = inf, .depthMs = nan, .phaseDeg = inf, .wetDb = nan}}},
        {"Wild sweep",
         {voice::SweepSpec{
             .io = voice::Io::Stereo, .hz = -1e9f, .delayMs = 1e6f, .depthMs = 1e6f, .phaseDeg = -1e30f}}},
    };
    for (const voice::Preset& p : presets) {
        SCOPED_TRACE(p.name);
        auto chain = voice::makeChain(p);
        ASSERT_NE(chain, nullptr);
        Sound in = buzz(0.5, 0.5f);
        append(in, tone(0, 0, 0.5));
        const Sound out = run(*chain, in);
        for (float v : out.data) ASSERT_TRUE(std::isfinite(v));
    }
}
