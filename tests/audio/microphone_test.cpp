// The microphone as the voice machine drives it: write position in step with the mix clock,
// ring wrap, looping versus one-shot capture, what the virtual device hears, and no device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

// Drives microphone capture with a scripted virtual device and a mix clock stepped by hand, so
// each recorded sample can be worked out in advance. The fixture gives the device to the audio
// system and registers that system with the world, which is how the static Microphone calls find
// it. A test then queues sounds, starts a recording and calls run, and every mix step moves both
// the queue and the write position. The audio system owns the device, so the mic pointer is valid
// only while that device stays installed. Two tests go without the fixture: one reads the device
// directly, the other has no audio system.
class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto cap = std::make_unique<VirtualCapture>();
        // Taken before the move, after which cap is empty.
        mic = cap.get();
        audio.setCapture(std::move(cap));
        world.setService(&audio);
    }
    void run(float seconds, float dt = 0.05f) {
        // The step count is rounded, not cut, because a quotient such as 0.5 / 0.05f may fall just
        // short of 10 and lose a step.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) audio.mix(dt);
    }
    // Reads through getData, so a range past the clip's end wraps to its start. The vector holds
    // count floats, which equals count frames only for mono clips like those recorded here.
    std::vector<float> samples(const AudioClip& clip, int from, int count) {
        std::vector<float> v(static_cast<size_t>(count));
        clip.getData(v.data(), count, from);
        return v;
    }

    // Declared before the world, so it is destroyed after it, and the world never holds a pointer
    // to a dead service.
    AudioSystem audio;
    World world;
    VirtualCapture* mic = nullptr;
};

TEST_F(MicrophoneTest, DefaultDeviceIsListedAndRecords) {
    EXPECT_EQ(Microphone::devices(), std::vector<std::string>{"Virtual Microphone"});
    auto clip = Microphone::start("", true, 15, 10000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 150000);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 10000);
    // The empty name stands for the default device, so both names must report the same recording.
    EXPECT_TRUE(Microphone::isRecording(""));
    EXPECT_TRUE(Microphone::isRecording("Virtual Microphone"));
    EXPECT_EQ(Microphone::getPosition(""), 0);
}

TEST_F(MicrophoneTest, PositionAdvancesWithTheMixClock) {
    // The position is time × rate with the fraction dropped: 7 steps of 1/30 s at 16000 Hz give
    // 3733.33, read as 3733, and 0.75 s at 44100 Hz gives 33075. The float steps must not add up
    // to one sample less.
    struct Case {
        float dt;
        int frames;
        int frequency;
        int position;
    } cases[] = {{0.02f, 50, 10000, 10000},
                 {1.0f / 30, 45, 10000, 15000},
                 {1.0f / 30, 7, 16000, 3733},
                 {0.25f, 3, 44100, 33075}};
    for (auto c : cases) {
        Microphone::start("", true, 15, c.frequency);
        for (int i = 0; i < c.frames; ++i) audio.mix(c.dt);
        EXPECT_EQ(Microphone::getPosition(""), c.position) << c.dt << " × " << c.frames << " at " << c.frequency;
        Microphone::end("");
    }
}

TEST_F(MicrophoneTest, LoopingCaptureWrapsToTheStart) {
    auto clip = Microphone::start("", true, 1, 1000);
    // 1250 samples go into a ring of 1000, so the write position ends at 250.
    run(1.25f);
    EXPECT_TRUE(Microphone::isRecording(""));
    EXPECT_EQ(Microphone::getPosition(""), 250);
}

TEST_F(MicrophoneTest, NonLoopingCaptureStopsAtTheEndAndKeepsItsSamples) {
    // The tone outlasts the one-second clip, so its last sample must still be tone.
    mic->queueTone(100, 0.5f, 5);
    auto clip = Microphone::start("", false, 1, 1000);
    run(0.5f);
    EXPECT_EQ(Microphone::getPosition(""), 500);
    // This brings the total to 1.25 s. The capture ends by itself at 1 s, and the position then
    // reads 0, not 1000.
    run(0.75f);
    EXPECT_FALSE(Microphone::isRecording(""));
    EXPECT_EQ(Microphone::getPosition(""), 0);
    // Sample 999 (the last) heard the tone at 0.999 s.
    EXPECT_NEAR(clip->data()[999], 0.5f * std::sin(2 * std::numbers::pi * 100 * 0.999), 1e-5);
}

TEST_F(MicrophoneTest, EndKeepsTheSamplesAndStopsWriting) {
    mic->queueNoise(0.5f, 10);
    auto clip = Microphone::start("", true, 2, 1000);
    run(0.5f);
    Microphone::end("");
    // A copy, so later writes into the clip would show as a difference.
    auto kept = clip->data();
    EXPECT_NE(kept[100], 0.0f);
    // Only samples 0 to 499 were recorded; the rest of the clip is still zero while the noise goes
    // on in the queue.
    EXPECT_EQ(kept[600], 0.0f);
    run(0.5f);
    EXPECT_EQ(clip->data(), kept);
    EXPECT_FALSE(Microphone::isRecording(""));
}

TEST_F(MicrophoneTest, HearsTheQueueInOrder) {
    // A tone line gives frequency, amplitude and seconds; a noise line gives amplitude and
    // seconds. Each item here lasts 0.5 s, 1.5 s in all.
    ASSERT_TRUE(mic->queue("silence 0.5"));
    ASSERT_TRUE(mic->queue("tone 250 0.5 0.5"));
    ASSERT_TRUE(mic->queue("noise 0.25 0.5"));
    EXPECT_NEAR(mic->queuedSeconds(), 1.5, 1e-9);
    auto clip = Microphone::start("", true, 3, 1000);
    // At 1000 Hz the silence fills samples 0 to 499, the tone 500 to 999 and the noise 1000 to
    // 1499. The queue is then empty and the rest is silence.
    run(2.0f);
    auto quiet = samples(*clip, 0, 500);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float v) { return v == 0.0f; }));
    for (int i : {501, 613, 999}) {
        // A tone's phase counts from its own start, not from the clip's. Sample 501 is 1 ms in, a
        // quarter of a 250 Hz cycle, and so reads 0.5.
        double t = (i - 500) / 1000.0;
        EXPECT_NEAR(clip->data()[static_cast<size_t>(i)], 0.5 * std::sin(2 * std::numbers::pi * 250 * t), 1e-5) << i;
    }
    auto noise = samples(*clip, 1000, 500);
    float peak = 0;
    for (float v : noise) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 0.25f);
    // The lower bound shows that the noise makes use of its range and is not merely quiet.
    EXPECT_GT(peak, 0.2f);
    auto after = samples(*clip, 1500, 500);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(MicrophoneTest, ScriptLinesOutOfRangeAreRefusedAndTheQueueStaysAsItWas) {
    pf::log::setEcho(false);
    struct Case {
        const char* line;
        bool accepted;
    };
    // Refused are times that are negative, not a number or too long, amplitudes above 1 and
    // frequencies out of range. A length of zero and a negative amplitude are accepted.
    const Case cases[] = {
        {"silence 9e9", false},  // twice would pass the clock's range
        {"silence 1e30", false},  {"silence -1", false},    {"silence nan", false},       {"silence 1e50", false},
        {"tone 440 2 1", false},  {"tone -5 0.5 1", false}, {"tone 1e9 0.5 1", false},    {"noise 1.5 1", false},
        {"noise 0.5 1e8", false}, {"silence 0", true},      {"tone 440 -0.5 0.25", true}, {"noise 0.25 0.25", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Read again for each row, because accepted rows lengthen the queue.
        const double before = mic->queuedSeconds();
        pf::log::Capture cap;
        EXPECT_EQ(mic->queue(c.line), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(mic->queuedSeconds(), before);
            EXPECT_EQ(cap.lines().size(), 1u);
        }
    }
    // The accepted rows add 0, 0.25 and 0.25 s.
    EXPECT_NEAR(mic->queuedSeconds(), 0.5, 1e-9);
    // The whole queue is bounded too, however it is reached.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(mic->queueSilence(1e7f)) << i;
    // Nine stretches of 1e7 s fit on top of the 0.5 s already queued; the tenth would pass the
    // bound.
    EXPECT_FALSE(mic->queueSilence(1e7f));
    EXPECT_LE(mic->queuedSeconds(), VirtualCapture::kMaxQueuedSeconds);
}

TEST_F(MicrophoneTest, TheQueueRunsWhetherOrNotAnythingRecords) {
    mic->queueTone(100, 0.5f, 1);
    // Plays 0.6 s of the one-second tone while nothing records, so 0.4 s is left for the clip:
    // samples 0 to 399.
    run(0.6f);
    EXPECT_NEAR(mic->queuedSeconds(), 0.4, 1e-6);
    auto clip = Microphone::start("", true, 1, 1000);
    // Exactly one turn of the ring, so the silence at the end does not overwrite the tone at the
    // start.
    run(1.0f);
    auto tail = samples(*clip, 400, 600);
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](float v) { return v == 0.0f; }));
    EXPECT_NE(clip->data()[100], 0.0f);
}

TEST_F(MicrophoneTest, NoiseDependsOnlyOnTheSeed) {
    // Each call builds its own system and device, so nothing but the seed can differ between two
    // results. It needs no world because it calls the system directly.
    auto hear = [](uint64_t seed) {
        AudioSystem sys;
        auto cap = std::make_unique<VirtualCapture>(std::vector<std::string>{"Mic"}, seed);
        cap->queueNoise(1, 1);
        sys.setCapture(std::move(cap));
        auto clip = sys.startMicrophone("", false, 1, 8000);
        // 40 steps are 1.33 s, enough to fill the one-second clip to its end.
        for (int i = 0; i < 40; ++i) sys.mix(1.0f / 30);
        return clip->data();
    };
    EXPECT_EQ(hear(7), hear(7));
    EXPECT_NE(hear(7), hear(8));
}

// Sample k of a device at f Hz is what was queued at floor(k × 1e9 / f) ns after it opened,
// however the reads are cut: in long reads across items and seconds, or one sample at a time.
TEST(VirtualCaptureTest, SamplesAreHeardAtTheirInstantsHoweverTheReadsAreCut) {
    // At 10000 Hz a sample lasts a whole number of nanoseconds; at 44100 and 7919 Hz it does not,
    // so a rounded step added up over the reads would drift.
    for (int f : {10000, 44100, 7919}) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        // Reads 5 s in blocks whose sizes repeat the list in cuts, which must hold a positive size
        // or the loop would not end. The queue lasts 1.3 + 0.7 + 1.25 + 1.5 = 4.75 s, so the end
        // of the queue is crossed too.
        auto hear = [&](const std::vector<int>& cuts) {
            VirtualCapture cap({"Mic"}, 5);
            cap.queueTone(440, 0.5f, 1.3f);
            cap.queueNoise(0.25f, 0.7f);
            cap.queueClip(AudioClip::fromSamples("ramp", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1, 4));
            cap.queueTone(1000, 0.25f, 1.5f);
            EXPECT_TRUE(cap.open("Mic", f));
            std::vector<float> heard;
            for (size_t i = 0; heard.size() < static_cast<size_t>(5 * f); ++i) {
                std::vector<float> part(static_cast<size_t>(cuts[i % cuts.size()]));
                cap.read("Mic", part.data(), static_cast<int>(part.size()));
                heard.insert(heard.end(), part.begin(), part.end());
            }
            // The last block may run past 5 s; trimming makes results from different cuts
            // comparable.
            heard.resize(static_cast<size_t>(5 * f));
            return heard;
        };
        // Three long reads, the first ending 17 samples past a full second, so the joins fall off
        // the second marks.
        const std::vector<float> long_ = hear({f + 17, 3 * f});
        EXPECT_EQ(long_, hear({1}));
        EXPECT_EQ(long_, hear({1, 333, 4096, 7}));
        // The first tone, sample by sample, at the instants the floor gives.
        for (int64_t k = 0; k * 1'000'000'000 / f < 1'300'000'000; k += 97) {
            const int64_t ns = static_cast<int64_t>(static_cast<__int128>(k) * 1'000'000'000 / f);
            // The comparison below is exact, so the order of the arithmetic matters. Whole seconds
            // are reduced to a fraction of a cycle apart from the rest, which keeps the phase
            // small and precise.
            const double cycles = std::fmod(440.0 * static_cast<double>(ns / 1'000'000'000), 1.0) +
                                  440.0 * static_cast<double>(ns % 1'000'000'000) / 1e9;
            ASSERT_EQ(long_[static_cast<size_t>(k)], 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * cycles)))
                << "sample " << k;
        }
    }
}

TEST_F(MicrophoneTest, WavIsResampledToTheCaptureRate) {
    auto path = (std::filesystem::temp_directory_path() / "pet_mic_test.wav").string();
    std::vector<float> ramp(2000);  // 0.1 s at 20 kHz, rising 0 → 1
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 2000;
    ASSERT_TRUE(saveWav(*AudioClip::fromSamples("ramp", ramp, 1, 20000), path));
    ASSERT_TRUE(mic->queue("wav " + path));
    // The file is deleted before anything records, so queue must already have read all of it.
    std::filesystem::remove(path);
    auto clip = Microphone::start("", true, 1, 10000);
    run(0.2f);
    // The capture takes every second sample of the 20 kHz ramp: index 250 reads source sample 500,
    // which is 0.25. The tolerance covers the 16-bit rounding of the saved file.
    for (int i : {0, 250, 999}) EXPECT_NEAR(clip->data()[static_cast<size_t>(i)], 2.0f * i / 2000, 1e-4) << i;
    // 0.1 s at 10000 Hz fills samples 0 to 999, so this is the first one after the file.
    EXPECT_EQ(clip->data()[1000], 0.0f);
}

TEST_F(MicrophoneTest, BadScriptLinesAreRefusedWithAReason) {
    for (const char* line :
         {"", "hum 3", "tone 440 0.5", "tone x 0.5 1", "silence -1", "noise 0.2", "wav /no/such.wav"}) {
        log::Capture logs;
        EXPECT_FALSE(mic->queue(line)) << line;
        ASSERT_EQ(logs.lines().size(), 1u) << line;
        EXPECT_EQ(logs.lines()[0].level, log::Level::Error) << line;
    }
    // Not even the lines that began with a valid word left anything behind.
    EXPECT_EQ(mic->queuedSeconds(), 0);
}

TEST_F(MicrophoneTest, RestartingGivesAFreshClip) {
    auto first = Microphone::start("", true, 1, 1000);
    run(0.5f);
    // Started without an end call, so the new request itself must replace the running one. The old
    // clip is still held, so the two pointers cannot match by a reused address.
    auto second = Microphone::start("", false, 2, 1000);
    EXPECT_NE(first, second);
    EXPECT_EQ(Microphone::getPosition(""), 0);
    EXPECT_EQ(second->samples(), 2000);
}

TEST_F(MicrophoneTest, BadRequestsGiveNoClip) {
    struct Case {
        const char* device;
        int length, frequency;
        // Each row has one fault: an unknown device, a length of zero, a negative rate.
        const char* message;
    } cases[] = {
        {"Other Mic", 1, 1000, "unknown microphone"}, {"", 0, 1000, "cannot record"}, {"", 1, -5, "cannot record"}};
    for (auto c : cases) {
        log::Capture logs;
        EXPECT_EQ(Microphone::start(c.device, true, c.length, c.frequency), nullptr) << c.message;
        EXPECT_TRUE(logs.contains(c.message));
        EXPECT_FALSE(Microphone::isRecording(c.device));
    }
}

TEST_F(MicrophoneTest, NoDeviceStaysSilentWithoutFailing) {
    // The audio system already owns this device, so the list empties under it, as if the
    // microphone had been unplugged.
    mic->setDevices({});
    EXPECT_TRUE(Microphone::devices().empty());
    log::Capture logs;
    EXPECT_EQ(Microphone::start("", true, 15, 10000), nullptr);
    EXPECT_FALSE(Microphone::isRecording(""));
    EXPECT_EQ(Microphone::getPosition(""), 0);
    // Ending a recording that never began, and mixing on without a device, must both pass quietly.
    Microphone::end("");
    run(0.1f);
    EXPECT_TRUE(logs.contains("no microphone"));
}

TEST(MicrophoneWithoutServiceTest, NothingRecords) {
    World world;
    log::Capture logs;
    EXPECT_TRUE(Microphone::devices().empty());
    EXPECT_EQ(Microphone::start("", true, 15, 10000), nullptr);
    EXPECT_FALSE(Microphone::isRecording(""));
    EXPECT_EQ(Microphone::getPosition(""), 0);
    // Several calls above miss the audio system, but the message appears once.
    EXPECT_EQ(logs.count("no audio system is registered"), 1);
    EXPECT_TRUE(logs.contains("no microphone"));
}

// The recorded stretch played back through a player, as the voice machine does after
// cutting it to the clip's start.
TEST_F(MicrophoneTest, CaptureClipPlaysBackThroughThePlayer) {
    auto out = std::make_unique<VirtualOutput>();
    auto* speaker = out.get();
    audio.setOutput(std::move(out));
    mic->queueTone(100, 0.5f, 0.5f);
    auto clip = Microphone::start("", false, 1, 10000);
    run(0.5f);
    // Stops halfway through the one-second clip; the second half stays zero.
    Microphone::end("");
    auto& p = world.create("Pet").add<AudioSource>();
    p.clip = clip;
    p.play();
    // Drops the output mixed while recording, so the peak below comes from the playback alone.
    speaker->clear();
    run(0.5f);
    // Half of the clip has been played, and its silent second half still counts as playing.
    EXPECT_TRUE(p.isPlaying());
    EXPECT_NEAR(p.time(), 0.5f, 1e-6);
    float peak = 0;
    for (float v : speaker->samples()) peak = std::max(peak, std::abs(v));
    // A 100 Hz tone at 10000 Hz has 100 samples a cycle, so one lies right on the crest and the
    // full 0.5 must come through.
    EXPECT_NEAR(peak, 0.5f, 1e-3);
}

}  // namespace
