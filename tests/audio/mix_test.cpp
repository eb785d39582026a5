// The software mix: exact frame counts per frame delta, players (end, loop, pitch, volume,
// one-shots, clip changes, disable), group chains and the output spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

// A level that is not zero marks each frame the clip sounds in, which is what soundingFrames
// counts.
std::shared_ptr<AudioClip> constantClip(float value, int frames, int frequency, int channels = 1) {
    return AudioClip::fromSamples("const", std::vector<float>(static_cast<size_t>(frames * channels), value), channels,
                                  frequency);
}

// Starts at phase 0 with its frequency counted against the clip's own rate, so its pitch holds
// whatever rate the mix runs at.
std::shared_ptr<AudioClip> sineClip(float hz, float amplitude, int frames, int frequency) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / frequency));
    return AudioClip::fromSamples("sine", std::move(v), 1, frequency);
}

// Multiplies the sound by a fixed factor. It does not override idle(), and the group test below
// relies on that: a group holding this effect keeps running.
class Scale final : public AudioEffect {
public:
    explicit Scale(float k) : k_(k) {}
    // Works in place on interleaved floats, so the loop covers frames times channels and needs no
    // regard for which channel it is in.
    void process(float* d, int frames, int channels, int) override {
        for (int i = 0; i < frames * channels; ++i) d[i] *= k_;
        ++blocks;
    }
    // Counts calls, not frames, so tests can see how a mix was split and whether the chain ran at
    // all.
    int blocks = 0;

private:
    float k_;
};

// The audio service must outlive the world whose players it mixes.
class AudioMixTest : public ::testing::Test {
protected:
    // The recording output is handed over to the audio system; the raw pointer kept here is good
    // only while that output stays set.
    void SetUp() override {
        auto out = std::make_unique<VirtualOutput>();
        output = out.get();
        audio.setOutput(std::move(out));
        world.setService(&audio);
    }
    // Makes a new object on each call, so a test can have several players sounding at once.
    AudioSource& player(const std::string& name = "Pet") { return world.create(name).add<AudioSource>(); }
    // Left channel of the recorded mix.
    std::vector<float> left() const {
        // The default output is stereo and interleaved, hence the step of two.
        std::vector<float> l;
        for (size_t i = 0; i < output->samples().size(); i += 2) l.push_back(output->samples()[i]);
        return l;
    }
    // Covers everything recorded since the last clear. A sound that passes through zero would be
    // undercounted, so it is used with constant clips.
    size_t soundingFrames() const {
        auto l = left();
        return static_cast<size_t>(std::count_if(l.begin(), l.end(), [](float v) { return v != 0.0f; }));
    }

    // Comes before the world in the class so that it is destroyed after it.
    AudioSystem audio;
    World world;
    VirtualOutput* output = nullptr;
};

TEST_F(AudioMixTest, FrameDeltasBecomeExactFrameCounts) {
    // The part of a frame left over from one delta is carried to the next. 0.0071 s is 340.8
    // frames, so 1000 deltas make 340800; dropping the fraction each time would give 340000.
    struct Case {
        float dt;
        int frames;
        int64_t expected;
    } cases[] = {{1.0f / 30, 30, 48000}, {0.02f, 50, 48000}, {1.0f / 60, 600, 480000}, {0.0071f, 1000, 340800}};
    for (auto c : cases) {
        AudioSystem sys;
        for (int i = 0; i < c.frames; ++i) sys.mix(c.dt);
        EXPECT_EQ(sys.framesMixed(), c.expected) << c.dt;
    }
    AudioSystem sys;
    // Zero, negative and NaN deltas add no frames.
    sys.mix(0);
    sys.mix(-1);
    sys.mix(std::nanf(""));
    EXPECT_EQ(sys.framesMixed(), 0);
}

TEST_F(AudioMixTest, VirtualOutputRecordsTheExactMix) {
    // No two samples are alike, so a frame lost, repeated or shifted where the two mixes meet
    // would be caught.
    std::vector<float> ramp(4800);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    for (float& v : ramp) v /= 4800;
    auto& p = player();
    p.clip = AudioClip::fromSamples("ramp", ramp, 1, 48000);
    p.play();
    audio.mix(0.05f);  // 2400 frames
    audio.mix(0.05f);
    ASSERT_EQ(output->samples().size(), 2u * 4800);
    for (size_t i = 0; i < ramp.size(); ++i) {
        // Exact equality holds because the clip runs at the output's rate with volume and pitch
        // untouched. A mono clip goes to both channels at full level.
        ASSERT_EQ(output->samples()[2 * i], ramp[i]) << i;
        ASSERT_EQ(output->samples()[2 * i + 1], ramp[i]) << i;
    }
}

TEST_F(AudioMixTest, NonLoopingPlayerStopsAtTheClipEnd) {
    // The play and stop lines are trace output. The switch outlives this test, so it is turned off
    // again at the end.
    log::setTracing(true);
    log::Capture logs;
    auto& p = player("Dog");
    p.clip = constantClip(0.5f, 4800, 48000);
    p.clip->name = "Bark";
    p.play();
    EXPECT_TRUE(logs.contains("audio Dog play Bark"));
    // 4320 of the clip's 4800 frames; the next mix goes to 5280 and crosses the end inside it.
    audio.mix(0.09f);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_NEAR(p.time(), 0.09f, 1e-6);
    audio.mix(0.02f);
    EXPECT_FALSE(p.isPlaying());
    // Reaching the end puts the place back to the start, as stop would.
    EXPECT_EQ(p.time(), 0.0f);
    EXPECT_EQ(logs.count("audio Dog stop"), 1);
    EXPECT_EQ(soundingFrames(), 4800u);
    p.stop();  // already silent: nothing more to report
    EXPECT_EQ(logs.count("audio Dog stop"), 1);
    log::setTracing(false);
}

TEST_F(AudioMixTest, LoopingPlayerWrapsAndKeepsPlaying) {
    auto& p = player();
    p.clip = constantClip(0.5f, 4800, 48000);
    p.loop = true;
    p.play();
    audio.mix(0.25f);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_NEAR(p.time(), 0.05f, 1e-5);  // 0.25 s into a 0.1 s loop
    // The clip wraps twice in these 12000 frames, and none is lost to silence at the seams.
    EXPECT_EQ(soundingFrames(), 12000u);
}

TEST_F(AudioMixTest, FrequencyAndPitchSetThePlayingLength) {
    // Pitch multiplies the clip's rate: 4800 frames at 48000 Hz and pitch 2 last 4800 × 48000 /
    // 96000 = 2400 output frames, and at pitch 0.5 they last 9600.
    struct Case {
        int frequency;
        float pitch;
        int frames;
        size_t outputFrames;  // ceil(frames × 48000 / (frequency × pitch))
    } cases[] = {
        {48000, 1, 4800, 4800}, {24000, 1, 2400, 4800},    {10000, 1, 1000, 4800},
        {48000, 2, 4800, 2400}, {48000, 0.5f, 4800, 9600}, {22050, 1, 2205, 4800},
    };
    for (auto c : cases) {
        output->clear();
        auto& p = player();
        p.clip = constantClip(0.5f, c.frames, c.frequency);
        p.pitch = c.pitch;
        p.play();
        // Half a second is 24000 frames, well over the longest row, so each player has ended by
        // itself.
        audio.mix(0.5f);
        EXPECT_FALSE(p.isPlaying()) << c.frequency << " × " << c.pitch;
        EXPECT_EQ(soundingFrames(), c.outputFrames) << c.frequency << " × " << c.pitch;
        // Removed at once, so the next row hears its own player alone.
        world.destroyImmediate(p.gameObject());
    }
}

TEST_F(AudioMixTest, ResamplingInterpolatesBetweenSamples) {
    auto& p = player();
    p.clip = AudioClip::fromSamples("two", {0.0f, 1.0f, 1.0f}, 1, 24000);
    p.play();
    // Each output frame moves half a source sample, to 0, 0.5, 1 and 1.5, and the values in
    // between are blended from their neighbours: 0.5 lies midway between 0 and 1.
    audio.mix(4.0f / 48000);
    EXPECT_EQ(left(), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}));
}

TEST_F(AudioMixTest, VolumeMuteAndGlobalVolumeScaleTheMix) {
    // The result is 0.5 times the player's volume times the global one. A volume of 2 counts as 1
    // and -1 as 0, so a player can neither amplify its clip nor turn its sign.
    struct Case {
        float volume;
        bool mute;
        float global;
        float expected;
    } cases[] = {{1, false, 1, 0.5f}, {0.5f, false, 1, 0.25f}, {1, true, 1, 0},  {1, false, 0, 0},
                 {2, false, 1, 0.5f}, {1, false, 0.5f, 0.25f}, {-1, false, 1, 0}};
    for (auto c : cases) {
        output->clear();
        auto& p = player();
        p.clip = constantClip(0.5f, 48000, 48000);
        p.volume = c.volume;
        p.mute = c.mute;
        // The global volume stays set on the shared audio system, so each row sets its own.
        audio.setVolume(c.global);
        p.play();
        audio.mix(0.01f);
        EXPECT_FLOAT_EQ(output->samples().front(), c.expected) << c.volume << " " << c.mute << " " << c.global;
        EXPECT_NEAR(p.time(), 0.01f, 1e-6) << "muted players keep their place";
        world.destroyImmediate(p.gameObject());
    }
}

TEST_F(AudioMixTest, StereoClipKeepsItsChannels) {
    auto& p = player();
    p.clip = AudioClip::fromSamples("lr", {0.25f, -0.75f, 0.25f, -0.75f}, 2, 48000);
    p.play();
    // Two frames, so each side is seen twice and a swap or a blend of the channels would show.
    audio.mix(2.0f / 48000);
    EXPECT_EQ(output->samples(), (std::vector<float>{0.25f, -0.75f, 0.25f, -0.75f}));
}

TEST_F(AudioMixTest, OneShotsSumOverTheClipAndCountAsPlaying) {
    auto& p = player();
    p.clip = constantClip(0.25f, 48000, 48000);
    p.play();
    // The volume given here applies to this one-shot: 0.5 × 0.5 is added to the clip's 0.25, which
    // makes 0.5.
    p.playOneShot(constantClip(0.5f, 480, 48000), 0.5f);
    audio.mix(0.005f);  // 240 frames: both
    EXPECT_FLOAT_EQ(output->samples().front(), 0.5f);
    p.stop();
    p.playOneShot(constantClip(0.5f, 480, 48000), 1);
    // The clip is stopped, so the one-shot alone makes the player count as playing, until its 480
    // frames run out in the next mix.
    EXPECT_TRUE(p.isPlaying());
    audio.mix(0.02f);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(AudioMixTest, PauseHoldsThePlaceAndPlayStartsOver) {
    auto& p = player();
    p.clip = constantClip(0.5f, 48000, 48000);
    p.play();
    audio.mix(0.25f);
    p.pause();
    EXPECT_FALSE(p.isPlaying());
    audio.mix(0.25f);
    // The quarter second mixed while paused does not move the place.
    EXPECT_NEAR(p.time(), 0.25f, 1e-6);
    p.unPause();
    audio.mix(0.25f);
    EXPECT_NEAR(p.time(), 0.5f, 1e-6);
    // Unlike unPause, play on a running player goes back to the start.
    p.play();
    EXPECT_EQ(p.time(), 0.0f);
    p.stop();
    p.setTime(0.75f);
    p.play();  // a time set while stopped is where it begins
    EXPECT_NEAR(p.time(), 0.75f, 1e-6);
}

TEST_F(AudioMixTest, ChangingTheClipStopsTheOldOne) {
    auto& p = player();
    auto first = constantClip(0.5f, 48000, 48000);
    p.clip = first;
    p.play();
    // Assigning the clip is itself what stops the sound; no call to stop is needed. Putting the
    // first clip back later does not resume it.
    p.clip = constantClip(0.25f, 48000, 48000);
    EXPECT_FALSE(p.isPlaying());
    audio.mix(0.01f);
    EXPECT_EQ(soundingFrames(), 0u);
    p.clip = first;
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(AudioMixTest, DisabledPlayerFallsSilentAndCannotPlay) {
    auto& p = player();
    p.clip = constantClip(0.5f, 48000, 48000);
    p.play();
    p.setEnabled(false);
    EXPECT_FALSE(p.isPlaying());
    log::Capture logs;
    // Refused with a message, and the player stays silent until it is enabled and played again.
    p.play();
    EXPECT_TRUE(logs.contains("cannot play while disabled"));
    audio.mix(0.01f);
    EXPECT_EQ(soundingFrames(), 0u);
    p.setEnabled(true);
    p.play();
    audio.mix(0.01f);
    // Exactly one mix of 480 frames has sound, so the mix made while disabled added nothing.
    EXPECT_EQ(soundingFrames(), 480u);
}

TEST_F(AudioMixTest, DestroyedPlayerLeavesTheMix) {
    auto& p = player();
    p.clip = constantClip(0.5f, 48000, 48000);
    p.play();
    world.runStarts();
    // The object goes by way of destroy and flushDestroyed here, where other tests use
    // destroyImmediate. Mixing afterwards must no longer reach the player.
    world.destroy(p.gameObject());
    world.flushDestroyed();
    audio.mix(0.01f);
    EXPECT_EQ(soundingFrames(), 0u);
}

TEST_F(AudioMixTest, ACopiedPlayerKeepsSettingsButStartsSilent) {
    auto& p = player("Car");
    p.clip = constantClip(0.5f, 48000, 48000);
    p.loop = true;
    p.volume = 0.5f;
    p.outputGroup = 0;
    p.play();
    audio.mix(0.25f);
    // Settings are copied and the clip itself is shared, as the equal pointers show. The playing
    // state and place stay with the original, which plays on undisturbed.
    auto* copy = world.instantiate(p.gameObject()).get<AudioSource>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->clip, p.clip);
    EXPECT_TRUE(copy->loop);
    EXPECT_EQ(copy->volume, 0.5f);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->time(), 0.0f);
    EXPECT_TRUE(p.isPlaying());
}

TEST_F(AudioMixTest, PlayersBuiltBeforeTheServiceStillPlay) {
    // The player is built while no audio system is registered, so it must be able to find one
    // later and not only at its creation.
    world.setService<AudioSystem>(nullptr);
    auto& p = player();
    world.setService(&audio);
    p.clip = constantClip(0.5f, 48000, 48000);
    p.play();
    audio.mix(0.01f);
    EXPECT_EQ(soundingFrames(), 480u);
}

TEST_F(AudioMixTest, EachGroupRunsItsOwnChain) {
    // Groups are known by index, with "Master" at 0 from the start. An unknown name gives -1 and
    // an index past the last group gives null.
    int robot = audio.mixer().addGroup("Robot");
    EXPECT_EQ(audio.mixer().findGroup("Robot"), robot);
    EXPECT_EQ(audio.mixer().findGroup("Nope"), -1);
    EXPECT_EQ(audio.mixer().group(0)->name, "Master");
    EXPECT_EQ(audio.mixer().group(robot + 1), nullptr);
    // The mixer takes ownership and hands back a pointer to the effect. The cast is right because
    // the object passed in is a Scale.
    auto* scale = static_cast<Scale*>(audio.mixer().addEffect(robot, std::make_unique<Scale>(0.5f)));
    auto& plain = player("Plain");
    auto& voiced = player("Voiced");
    plain.clip = constantClip(0.25f, 48000, 48000);
    voiced.clip = constantClip(0.25f, 48000, 48000);
    voiced.outputGroup = robot;
    plain.play();
    voiced.play();
    // Blocks hold 512 frames here, so 960 are processed as 512 and 448, and the effect is called
    // twice.
    audio.mix(0.02f);  // 960 frames in two blocks
    EXPECT_FLOAT_EQ(output->samples().front(), 0.25f + 0.125f);
    EXPECT_EQ(scale->blocks, 2);
    // The player's own output is taken before its group's chain.
    EXPECT_EQ(voiced.outputData().size(), 2u * 960);
    EXPECT_FLOAT_EQ(voiced.outputData().front(), 0.25f);

    log::Capture logs;
    EXPECT_EQ(audio.mixer().addEffect(7, std::make_unique<Scale>(0)), nullptr);
    // A player sent to a missing group is still heard, through group 0: both players now add 0.25
    // each. The warning comes once although two mixes meet the problem.
    voiced.outputGroup = 9;
    audio.mix(0.01f);
    audio.mix(0.01f);
    EXPECT_FLOAT_EQ(output->samples().back(), 0.5f);
    EXPECT_EQ(logs.count("does not exist; using group 0"), 1);
    EXPECT_EQ(logs.count("no mixer group 7 to add"), 1);
}

// A one-block echo: what it was fed comes out again a block later, then it is idle.
class BlockEcho final : public AudioEffect {
public:
    void process(float* d, int frames, int channels, int) override {
        ++blocks;
        const size_t n = static_cast<size_t>(frames * channels);
        // The input is saved before the echo is added. Holding the summed output instead would
        // feed the echo back into itself, and it would never become idle.
        std::vector<float> in(d, d + n);
        // The first call has nothing held, so the buffer is filled with zeros and adds no sound. A
        // block of another length is cut or padded the same way.
        held_.resize(n, 0.0f);
        for (size_t i = 0; i < n; ++i) d[i] += held_[i];
        held_ = in;
    }
    // Idle once the held block is all zeros. That is also true of the empty buffer before the
    // first call.
    bool idle() const override {
        return std::all_of(held_.begin(), held_.end(), [](float v) { return v == 0.0f; });
    }
    int blocks = 0;

private:
    std::vector<float> held_;
};

// A group nobody feeds runs its chain only while a tail rings; once every effect is idle it is
// skipped until a player feeds it again or an effect joins it.
TEST_F(AudioMixTest, AnIdleGroupSleepsUntilItIsFedOrItsChainChanges) {
    const int room = audio.mixer().addGroup("Room");
    auto* echo = static_cast<BlockEcho*>(audio.mixer().addEffect(room, std::make_unique<BlockEcho>()));
    auto& voice = player();
    voice.outputGroup = room;
    voice.clip = constantClip(0.25f, 512, 48000);  // exactly one block
    voice.play();
    // Each mix of this length is one block, and the clip is just as long, so the count of blocks
    // follows the mixes one by one.
    const float block = 512.0f / 48000;
    audio.mix(block);
    EXPECT_EQ(echo->blocks, 1);
    audio.mix(block);  // unfed, but the echo rings: it runs and is heard
    EXPECT_EQ(echo->blocks, 2);
    EXPECT_FLOAT_EQ(output->samples().back(), 0.25f);
    // The last run took in silence, so the echo now holds zeros. Five more mixes leave its count
    // at 2, which shows the chain was skipped and not just quiet.
    for (int i = 0; i < 5; ++i) audio.mix(block);  // empty now: it sleeps
    EXPECT_EQ(echo->blocks, 2);
    EXPECT_EQ(output->samples().back(), 0.0f);

    // The clip ended with its first block, so play starts it over and feeds the group again.
    voice.play();
    audio.mix(block);
    EXPECT_EQ(echo->blocks, 3) << "fed again, it runs";
    for (int i = 0; i < 5; ++i) audio.mix(block);
    EXPECT_EQ(echo->blocks, 4) << "and rings out once";
    auto* scale = static_cast<Scale*>(audio.mixer().addEffect(room, std::make_unique<Scale>(2)));
    audio.mix(block);
    EXPECT_EQ(scale->blocks, 1) << "a new effect that never says it is idle rings for ever";
    audio.mix(block);
    EXPECT_EQ(scale->blocks, 2);
}

// ---- spectrum

TEST_F(AudioMixTest, SilenceHasAnExactlyZeroSpectrum) {
    float s[64];
    // Filled with a value no spectrum here has, so a bin left unwritten would fail.
    std::fill_n(s, 64, -1.0f);
    audio.getOutputSpectrum(s, 0);
    for (float v : s) EXPECT_EQ(v, 0.0f);

    auto& p = player();
    p.clip = constantClip(0.5f, 4800, 48000);
    p.play();
    audio.mix(0.05f);
    audio.getOutputSpectrum(s, 0);
    EXPECT_FLOAT_EQ(s[0], 0.5f);  // a constant level reads as itself in bin 0
    audio.mix(0.1f);              // the clip ends and more than a window of silence follows
    audio.getOutputSpectrum(s, 0);
    for (float v : s) EXPECT_EQ(v, 0.0f);
}

TEST_F(AudioMixTest, ToneShowsInItsBin) {
    // A sine centred on a bin reads as half its amplitude, so 0.8 gives 0.4. 1000 Hz is 2.67 bins
    // and 440 Hz is 1.17, so they show in bins 3 and 1, but spill into their neighbours and need a
    // lower bound.
    struct Case {
        float hz;
        int bin;         // 48000 / 128 = 375 Hz a bin
        float peakFrom;  // lower bound of that bin's value for amplitude 0.8
    } cases[] = {{375, 1, 0.3999f}, {3000, 8, 0.3999f}, {7500, 20, 0.3999f}, {1000, 3, 0.2f}, {440, 1, 0.2f}};
    for (auto c : cases) {
        output->clear();
        auto& p = player();
        p.clip = sineClip(c.hz, 0.8f, 48000, 48000);
        p.play();
        // 4800 frames fill the 128-frame window many times over, so nothing from the previous row
        // is left in it.
        audio.mix(0.1f);
        float s[64];
        audio.getOutputSpectrum(s, 0);
        int peak = static_cast<int>(std::max_element(s, s + 64) - s);
        EXPECT_EQ(peak, c.bin) << c.hz;
        EXPECT_GE(s[c.bin], c.peakFrom) << c.hz;
        EXPECT_LE(s[c.bin], 0.4001f) << c.hz;
        world.destroyImmediate(p.gameObject());
    }
}

TEST_F(AudioMixTest, SpectrumFollowsTheFinalMixAndChannel) {
    auto& p = player();
    p.clip = AudioClip::fromSamples("right only", std::vector<float>(9600, 0.0f), 2, 48000);
    // Writes one stereo frame at a time: two floats at frame offset i, silent on the left and 0.5
    // on the right.
    for (int i = 0; i < 4800; ++i) p.clip->setData(std::vector<float>{0.0f, 0.5f}.data(), 2, i);
    p.play();
    audio.mix(0.01f);
    float s[64];
    audio.getOutputSpectrum(s, 0);
    EXPECT_EQ(s[0], 0.0f);
    audio.getOutputSpectrum(s, 1);
    EXPECT_FLOAT_EQ(s[0], 0.5f);
    // The spectrum is taken after the global volume, so silence at the output reads as zero
    // although the player runs on. The 480 frames mixed next push the old sound out of the window.
    audio.setVolume(0);
    audio.mix(0.01f);
    audio.getOutputSpectrum(s, 1);
    EXPECT_EQ(s[0], 0.0f);

    log::Capture logs;
    // Channels count from 0, so a stereo output has no channel 2.
    audio.getOutputSpectrum(s, 2);
    EXPECT_TRUE(logs.contains("no output channel 2"));
}

TEST(AudioSettingsTest, RateAndChannelsAreConfigurable) {
    // Rate, channels and block length, in that order. A second of 22050 frames does not divide by
    // 256, so the last block is a short one of 34 frames.
    AudioSystem sys({22050, 1, 256});
    auto out = std::make_unique<VirtualOutput>();
    auto* rec = out.get();
    sys.setOutput(std::move(out));
    sys.mix(1.0f);
    EXPECT_EQ(rec->frames(), 22050);
    EXPECT_EQ(rec->channels(), 1);
    EXPECT_EQ(rec->samples().size(), 22050u);

    log::Capture logs;
    // A rate of 0 is not used: the system falls back to 48000 Hz and logs it.
    AudioSystem bad({0, 2, 512});
    EXPECT_EQ(bad.sampleRate(), 48000);
    EXPECT_TRUE(logs.contains("bad settings"));
}

// The level of one channel of interleaved sound, or of all of it, at any length (also the ones
// that leave a remainder after the sums run eight at a time).
TEST(RmsLevelTest, OneChannelOrAllOfItAtAnyLength) {
    // A stride of 2 reads the left channel, and the 9s on the right would raise the level if they
    // were touched. Empty data and a stride of 0 give 0. The 3s and 4s average (9 + 16) / 2 = 12.5
    // when squared; there are 18 of them, two more than two groups of eight.
    struct Case {
        const char* what;
        std::vector<float> data;
        size_t stride;
        float want;
    } cases[] = {
        {"nothing", {}, 1, 0},
        {"no stride", {1, 1}, 0, 0},
        {"one value", {-0.5f}, 1, 0.5f},
        {"left of stereo", {0.5f, 9, -0.5f, 9, 0.5f, 9}, 2, 0.5f},
        {"odd tail of stereo", {0.3f, 1, 0.3f, 1, 0.3f}, 2, 0.3f},
        {"all of it", {3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4}, 1, std::sqrt(12.5f)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(rmsLevel(c.data, c.stride), c.want) << c.what;

    // 1001 values are 125 groups of eight and one left over. That last one is the largest, so
    // losing it would lower the result.
    std::vector<float> ramp(1001);
    // Summed in double, so the expected value does not carry the rounding errors of a long float
    // sum.
    double sum = 0;
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i) / 1000;
        sum += static_cast<double>(ramp[i]) * ramp[i];
    }
    EXPECT_FLOAT_EQ(rmsLevel(ramp), static_cast<float>(std::sqrt(sum / 1001)));
}

}  // namespace
