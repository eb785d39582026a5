// The voice repeat machine in the home scene: the adaptive threshold, the cut of the
// utterance out of the capture ring buffer, yielding to touches and to other audio, pause
// handling, missing permission or device, and how a state change runs its handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/pethome/home_fixture.h"

using namespace pethome_test;

namespace {

constexpr int kRing = 15 * 10000;  // capture ring buffer in samples (defaults)

// Largest absolute sample in the half-open range from..to. The range is clipped to the vector, and
// an empty one gives 0.
float peakOf(const std::vector<float>& v, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to && i < v.size(); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

// A 0.03 hum with two samples at 0.05 every 200: each meter window holds single loud samples.
std::shared_ptr<pf::AudioClip> spikes() {
    // The loud pairs hardly move the average, which stays near 0.0302 and below the 0.04
    // threshold. Just a meter that looks at peaks can hear this clip.
    std::vector<float> s(5000, 0.03f);
    // The bound on i + 1 keeps the second sample of a pair inside the clip.
    for (size_t i = 100; i + 1 < s.size(); i += 200) s[i] = s[i + 1] = 0.05f;
    return micClip(std::move(s));
}

// Adds a test failure with the text of the first error it finds, so the caller's failed
// expectation comes with its cause.
bool noErrors(const pf::log::Capture& log) {
    for (const auto& l : log.lines())
        if (l.level == pf::log::Level::Error) {
            ADD_FAILURE() << "error logged: " << l.text;
            return false;
        }
    return true;
}

}  // namespace

TEST(RepeatStateMachineTest, QuietThresholdIsTheFloorAndMustBeExceeded) {
    struct Case {
        const char* what;
        std::shared_ptr<pf::AudioClip> signal;
        bool listens;
    };
    // The limit is approached from both sides: a level of 0.04 equals the threshold and is
    // ignored, while 0.045 exceeds it.
    const Case cases[] = {
        {"pairs of samples at 0.05 in a 0.03 hum", spikes(), true},
        {"a steady hum at 0.03", square(0.03f, 1.5f), false},
        {"a steady hum at exactly the threshold", square(0.04f, 1.5f), false},
        {"a steady hum at 0.045", square(0.045f, 1.5f), true},
    };
    for (const Case& c : cases) {
        Home home;
        home.settle();
        ASSERT_TRUE(home.recording());
        // Silence does not pull the threshold down to zero; it rests on this floor, which the
        // cases below are measured against.
        EXPECT_NEAR(home.voice._RecCurrent, 0.04f, 1e-6f) << "five quiet windows";
        home.h.mic().queueClip(c.signal);
        home.h.mic().queueSilence(1);
        // The steady hums last longer than this wait, so a missing reaction is not due to the
        // sound running out.
        EXPECT_EQ(home.runUntilState(Voice::Listen, 1.2f), c.listens) << c.what;
        if (c.listens) {
            EXPECT_EQ(home.listens, std::vector<int>{0}) << "listen pose on";
        }
    }
}

TEST(RepeatStateMachineTest, SteadyNoiseRaisesTheThresholdSoSpeechMustBeLouder) {
    Home home;
    home.settle();
    auto& v = home.voice;
    home.h.mic().queueNoise(0.2f, 3.0f);
    // One second closes about two of the five windows, too few to bring the threshold up to the
    // noise.
    home.h.seconds(1.0f);
    EXPECT_LT(v._RecCurrent, 0.15f) << "the threshold moves only as half-second windows close";
    home.h.seconds(2.0f);
    EXPECT_GT(v._RecCurrent, 0.18f) << "after five windows the threshold sits at the noise peak";
    EXPECT_LE(v._RecCurrent, 0.2f);

    // Something makes the pet busy; the history freezes until it is idle again.
    v.currentState(Voice::PlayAction);
    ASSERT_TRUE(home.runUntilState(Voice::Idle, 0.2f));
    // Kept to show that the passage through PlayAction did not reset the history to the quiet
    // floor.
    const float adapted = v._RecCurrent;
    EXPECT_GT(adapted, 0.18f);

    // A hum that starts listening in a quiet room is now below the threshold...
    home.h.mic().queueClip(square(0.1f, 0.6f));
    // The wait is about one window long, too short for the quieter hum to bring the threshold back
    // down.
    EXPECT_FALSE(home.runUntilState(Voice::Listen, 0.6f)) << "threshold " << v._RecCurrent;
    // ...while a louder voice still does.
    home.h.mic().queueClip(square(0.3f, 0.5f));
    EXPECT_TRUE(home.runUntilState(Voice::Listen, 0.3f));
}

TEST(RepeatStateMachineTest, LeadInThatWrapsJoinsTheTailAndTheHeadOfTheRing) {
    Home home;
    home.settle();
    auto& v = home.voice;
    auto& mic = home.h.mic();
    // Quiet until just before the ring wraps, a soft hum over the wrap (below the
    // threshold), then a loud sound 0.2 s after the wrap.
    const float toWrap = static_cast<float>(kRing - home.micPosition()) / 10000.0f;
    // Leaves room for the silence queued next, which has to end one second before the wrap.
    ASSERT_GT(toWrap, 2.0f);
    mic.queueSilence(toWrap - 1.0f);
    // Runs from 1.0 s before the wrap to 0.2 s after it, so the lead-in holds a sound that can be
    // told from both silence and the loud part.
    mic.queueClip(square(0.03f, 1.2f, 7));
    mic.queueClip(square(0.5f, 1.0f));
    // The silence lets the machine decide that the utterance is over.
    mic.queueSilence(3);

    std::vector<float> ring;  // the buffer as it was when Speak was entered
    int enterPos = -1;
    bool spoke = false;
    // A limit of about 22 s at 30 frames per second, more than a full turn of the ring, keeps a
    // machine that does not speak from hanging the test.
    for (int frame = 0; frame < 30 * 22 && !spoke; ++frame) {
        const auto before = home.state();
        const int pos = home.micPosition();
        // Copied before every frame spent in Listen, because entering Speak replaces the player's
        // clip with the utterance and the ring is then out of reach.
        if (before == Voice::Listen) ring = home.voicePlayer().clip->data();
        home.h.frames(1);
        // The position was read before the frame, and it is the one the lead-in is counted back
        // from.
        if (before == Voice::Idle && home.state() == Voice::Listen) enterPos = pos;
        spoke = home.state() == Voice::Speak;
    }
    ASSERT_TRUE(spoke);
    ASSERT_GE(enterPos, 0);
    // The lead-in is 5000 samples. From position 5000 onwards it would fit before the current
    // position and nothing would wrap.
    ASSERT_LT(enterPos, 5000) << "the sound must start within the first half second of the ring";

    const int start = v.m_rec_start_pos;
    const int end = v.m_rec_end_pos;
    // With a position of 2100 the start would be 2100 - 5000 = -2900, which becomes 147100 in a
    // ring of 150000.
    EXPECT_EQ(start, kRing + (enterPos - 5000)) << "buffer length plus the negative offset";
    // An end below the start means the stretch crossed the wrap. Start 147100 and end 14000 give
    // -133100 + 150000 = 16900 samples.
    const int length = end - start + (end < start ? kRing : 0);
    // Samples between the start and the end of the ring, 2900 in the same example; the rest comes
    // from the head.
    const int first = kRing - start;
    ASSERT_GT(length, first) << "the stretch must wrap";

    // Builds the utterance independently, tail first and then head, to compare it with the clip
    // sample by sample.
    std::vector<float> expected(ring.begin() + start, ring.end());
    expected.insert(expected.end(), ring.begin(), ring.begin() + (length - first));
    const std::vector<float>& clip = home.voicePlayer().clip->data();
    // The clip may be longer than the utterance, so just its first part is compared.
    ASSERT_GE(clip.size(), static_cast<size_t>(length));
    // Stops at the first difference; a join shifted by one sample would otherwise report
    // thousands.
    for (int i = 0; i < length; ++i)
        if (clip[static_cast<size_t>(i)] != expected[static_cast<size_t>(i)]) {
            ADD_FAILURE() << "sample " << i << " of the utterance: " << clip[static_cast<size_t>(i)]
                          << " != " << expected[static_cast<size_t>(i)] << " (tail has " << first << " samples)";
            break;
        }
    // The tail is the soft hum of the lead-in, the loud sound follows from the head.
    EXPECT_NEAR(peakOf(clip, 0, static_cast<size_t>(first)), 0.03f, 1e-4f);
    EXPECT_NEAR(peakOf(clip, static_cast<size_t>(first), static_cast<size_t>(length)), 0.5f, 1e-4f);
    EXPECT_TRUE(home.voicePlayer().isPlaying());
    // Capture is off during playback, so the pet does not record its own voice.
    EXPECT_FALSE(home.recording());
}

TEST(RepeatStateMachineTest, ContinuousSoundIsCutOffAt14_4SecondsAndPlayedBack) {
    Home home;
    home.settle();
    auto& v = home.voice;
    // Longer than the ring itself, so the end of the utterance can only come from the time limit
    // and not from silence.
    home.h.mic().queueClip(square(0.5f, 20.0f));
    ASSERT_TRUE(home.runUntilState(Voice::Listen, 0.2f));
    const float listenAt = pf::Time::time();
    ASSERT_TRUE(home.runUntilState(Voice::Speak, 15.0f));
    const float speakAt = pf::Time::time();
    const float dt = 1.0f / 30;

    EXPECT_GT(home.h.mic().queuedSeconds(), 4.0) << "the sound was still going";
    // The recorded time has come within 0.6 s of the 15 s ring, which puts the cut at 14.4 s; the
    // next check allows one frame beyond it.
    EXPECT_GE(v._Had_Rec_Secs + 0.6f, 15.0f - 1e-4f);
    EXPECT_LT(v._Had_Rec_Secs, 14.4f + dt + 1e-3f);
    EXPECT_NEAR(speakAt - listenAt, 13.9f, dt + 1e-3f) << "0.5 s lead-in plus 13.9 s of listening";
    // Adding the ring length before the modulo keeps the difference positive when the stretch
    // wraps. The result is 14.4 s at 10000 samples a second, and 400 samples are slightly more
    // than one frame.
    const int length = (v.m_rec_end_pos - v.m_rec_start_pos + kRing) % kRing;
    EXPECT_NEAR(length, 144000, 400);

    // Played back up to the end point, then stopped, well before the 15 s clip runs out.
    EXPECT_TRUE(home.voicePlayer().isPlaying());
    // Playback ends before the recorded time is over, by a third of _AvgVol_DurationStart.
    const float endPoint = v._Had_Rec_Secs - v._AvgVol_DurationStart / 3;
    ASSERT_TRUE(home.h.runUntil([&] { return !home.voicePlayer().isPlaying(); }, 15));
    EXPECT_NEAR(pf::Time::time() - speakAt, endPoint, 0.1f);
}

TEST(RepeatStateMachineTest, TouchAbandonsTheUtteranceUntilReactionAndSoundEnd) {
    struct Case {
        const char* what;
        float soundSeconds;  // 0: the scene's own belly sound
        float busyAtLeast;   // the touchBelly reaction lasts 1.6 s
    };
    const Case cases[] = {{"scene sound", 0, 1.6f}, {"a sound longer than the reaction", 3.0f, 3.0f}};
    for (const Case& c : cases) {
        Home home;
        // Replaces the belly sound with one that outlasts the reaction, so the sound decides when
        // the pet is free again.
        if (c.soundSeconds > 0) home.pet.TouchActions[1] = sine(300, 0.3f, c.soundSeconds);
        home.settle();
        home.h.mic().queueClip(square(0.5f, 1.0f));
        ASSERT_TRUE(home.runUntilState(Voice::Listen, 0.3f)) << c.what;
        const float touchedAt = pf::Time::time();
        home.h.tapObject("Belly");
        EXPECT_EQ(home.state(), Voice::PlayAction) << c.what;
        EXPECT_EQ(home.touches, std::vector<int>{2}) << c.what;

        // Looked at on every poll, so even a short stay in Speak on the way back to Idle would be
        // caught.
        bool spoke = false;
        bool back = home.h.runUntil(
            [&] {
                spoke = spoke || home.state() == Voice::Speak;
                return home.state() == Voice::Idle;
            },
            6);
        ASSERT_TRUE(back) << c.what;
        EXPECT_FALSE(spoke) << c.what << ": the utterance is dropped, not played";
        // The wait ends with the later of the two: 1.6 s for the reaction with the scene's sound,
        // 3 s with the long one.
        EXPECT_GE(pf::Time::time() - touchedAt, c.busyAtLeast) << c.what;
        EXPECT_LE(pf::Time::time() - touchedAt, c.busyAtLeast + 0.6f) << c.what;
        EXPECT_TRUE(home.tagged("Idle") || home.tagged("Talk")) << c.what;
        EXPECT_FALSE(home.petSounds().isPlaying()) << c.what;
        EXPECT_FALSE(home.voicePlayer().isPlaying()) << c.what;
        EXPECT_TRUE(home.recording()) << c.what;

        // Listening again from here on.
        home.h.mic().queueClip(square(0.5f, 0.5f));
        // The dropped utterance must not leave anything behind that keeps the next sound from
        // being heard.
        EXPECT_TRUE(home.runUntilState(Voice::Listen, 0.3f)) << c.what;
    }
}

TEST(RepeatStateMachineTest, OtherAudioKeepsThePetFromListeningAgain) {
    Home home;
    home.settle();
    auto& v = home.voice;
    home.h.mic().queueClip(square(0.5f, 1.0f));
    ASSERT_TRUE(home.runUntilState(Voice::Speak, 3.0f));

    pf::GameObject& radioObject = home.h.world().create("Radio");
    auto& radio = radioObject.add<pf::AudioSource>();
    radio.clip = sine(750, 0.4f, 1.0f);  // bin 2 of the output spectrum
    // Looping keeps the one-second tone going through the whole wait below.
    radio.loop = true;
    radio.play();

    // Long enough to play the utterance to its end point and a further second, after which the
    // output is tested for other sound.
    home.h.seconds(8);
    const float endPoint = v._Had_Rec_Secs - v._AvgVol_DurationStart / 3;
    EXPECT_GE(v._Had_Ply_Secs - 1, endPoint) << "the spectrum test has been reached";
    // The pet's own playback is over, so what keeps it in Speak is the radio.
    EXPECT_FALSE(home.voicePlayer().isPlaying());
    EXPECT_EQ(home.state(), Voice::Speak) << "music is audible, so the pet does not listen";

    radio.stop();
    // Nothing else is changed, so the return to Idle shows that the radio alone was holding the
    // machine.
    EXPECT_TRUE(home.runUntilState(Voice::Idle, 0.3f));
    EXPECT_TRUE(home.recording());
}

TEST(RepeatStateMachineTest, PauseStopsTheMicrophoneAndResumeListensAgain) {
    Home home;
    home.settle();
    auto& v = home.voice;
    home.h.mic().queueClip(square(0.5f, 3.0f));
    ASSERT_TRUE(home.runUntilState(Voice::Listen, 0.3f));
    // Leaves just the events of the pause itself to be compared.
    home.clearEvents();

    // The checks follow without a frame between them, so the pause has to take effect inside this
    // call.
    home.h.world().applicationPause(true);
    EXPECT_EQ(home.state(), Voice::Pause);
    EXPECT_TRUE(v.IsPaused);
    EXPECT_FALSE(home.recording());
    EXPECT_FALSE(home.voicePlayer().isPlaying());
    EXPECT_EQ(home.voicePlayer().clip, nullptr);
    EXPECT_EQ(home.listens, std::vector<int>{1}) << "the listen pose ends with the utterance";

    home.h.world().applicationPause(false);
    EXPECT_EQ(home.state(), Voice::Idle);
    EXPECT_FALSE(v.IsPaused);
    EXPECT_TRUE(home.recording());
    ASSERT_NE(home.voicePlayer().clip, nullptr);
    // The clip was dropped by the pause, so resuming has to create a capture buffer of full length
    // again.
    EXPECT_EQ(home.voicePlayer().clip->samples(), kRing);

    // The engine's own pause and resume, with time passing in the background.
    home.h.engine().pauseApplication(600);
    EXPECT_EQ(home.state(), Voice::Idle);
    EXPECT_TRUE(home.recording());
    // No new sound is queued; what is heard is the rest of the three-second clip from before the
    // pause.
    EXPECT_TRUE(home.runUntilState(Voice::Listen, 0.3f)) << "the looping capture hears again";
    EXPECT_TRUE(noErrors(home.h.log()));
}

TEST(RepeatStateMachineTest, PauseWhileDisabledChangesNothing) {
    Home home;
    home.settle();
    auto& v = home.voice;
    // Disabling also leads to Pause, but clears IsActive and leaves IsPaused alone. That
    // difference decides what a later resume may do.
    v.setEnabled(false);
    EXPECT_EQ(home.state(), Voice::Pause);
    EXPECT_FALSE(v.IsActive);
    EXPECT_FALSE(home.recording());

    home.h.world().applicationPause(true);
    // An inactive machine does not note the pause, so the resume further down finds nothing to
    // undo.
    EXPECT_FALSE(v.IsPaused);
    v.setEnabled(true);
    // Enabling makes the machine active again but does not start it; it stays in Pause until
    // something changes its state.
    EXPECT_TRUE(v.IsActive);
    home.h.world().applicationPause(false);
    EXPECT_EQ(home.state(), Voice::Pause) << "the resume belongs to no pause of an active machine";
    home.h.frames(10);
    EXPECT_EQ(home.state(), Voice::Pause);
    EXPECT_FALSE(home.recording());
}

TEST(RepeatStateMachineTest, MissingPermissionPausesWithoutTouchingTheMicrophone) {
    auto o = homeOptions();
    o.microphone = pf::PermissionMode::Denied;
    Home home(o);
    ASSERT_TRUE(home.runUntilState(Voice::Pause, 5));
    // The entry into Idle asks for the permission and changes the state again from inside the
    // handler, so Idle is the state that was left.
    EXPECT_EQ(home.voice.lastState, Voice::Idle) << "Idle turns into Pause on entry";
    EXPECT_FALSE(home.recording());
    // The nested change has to have the last word: an outer change that wrote its label afterwards
    // would show Idle.
    EXPECT_EQ(home.h.world().find("StateLabel")->get<pf::ui::Text>()->text, "Pause");
    home.h.seconds(1);
    EXPECT_EQ(home.state(), Voice::Pause);

    // A touch brings it through PlayAction to Idle, where the permission is asked again.
    home.h.tapObject("Head");
    EXPECT_EQ(home.state(), Voice::PlayAction);
    // Idle gives way to Pause within its own entry, so the wait is for the end of the reaction and
    // the second refusal.
    EXPECT_TRUE(home.runUntilState(Voice::Pause, 4));
    EXPECT_FALSE(home.recording());
    EXPECT_TRUE(noErrors(home.h.log()));
}

TEST(RepeatStateMachineTest, NoCaptureDeviceStaysSilentWithoutErrors) {
    auto o = homeOptions();
    // With the permission granted but no device listed, the machine stays in Idle instead of going
    // to Pause.
    o.microphones = {};
    Home home(o);
    home.settle();
    home.h.mic().queueClip(square(0.5f, 2.0f));
    home.h.seconds(2);
    EXPECT_EQ(home.state(), Voice::Idle);
    EXPECT_FALSE(home.recording());
    EXPECT_EQ(home.voicePlayer().clip, nullptr);

    // Stop starts a capture on entry just as Idle does, so both paths are run without a device.
    home.voice.currentState(Voice::Stop);
    home.h.frames(5);
    home.voice.currentState(Voice::Idle);
    home.h.frames(5);
    EXPECT_EQ(home.state(), Voice::Idle);
    EXPECT_FALSE(home.recording());
    EXPECT_TRUE(noErrors(home.h.log()));
}

TEST(RepeatStateMachineTest, WritingTheCurrentStateAgainRunsNoHandler) {
    Home home;
    home.settle();
    auto& v = home.voice;
    home.h.frames(10);
    const int pos = home.micPosition();
    // No frame runs between the two position reads, so just a restarted capture could change the
    // position.
    v.currentState(Voice::Idle);
    EXPECT_EQ(home.micPosition(), pos) << "Idle's entry would restart the capture";
    EXPECT_TRUE(home.listens.empty());
    home.h.frames(1);
    // The capture was left running and not merely left at the same position.
    EXPECT_GT(home.micPosition(), pos);

    home.h.mic().queueClip(square(0.5f, 2.0f));
    ASSERT_TRUE(home.runUntilState(Voice::Listen, 0.3f));
    home.h.frames(5);
    // Listen's entry would set all three anew, so equal values afterwards prove that it did not
    // run; the floats are compared exactly for that reason.
    const int start = v.m_rec_start_pos;
    const float had = v._Had_Rec_Secs;
    const float entered = v.timeEnteredState;
    home.clearEvents();
    v.currentState(Voice::Listen);
    EXPECT_EQ(v.m_rec_start_pos, start);
    EXPECT_EQ(v._Had_Rec_Secs, had);
    EXPECT_EQ(v.timeEnteredState, entered);
    EXPECT_TRUE(home.listens.empty()) << "no exit (listen off) and no enter (listen on)";
}

TEST(RepeatStateMachineTest, AStateChangeExitsTheOldStateBeforeEnteringTheNew) {
    Home home;
    home.settle();
    auto& v = home.voice;
    auto* label = home.h.world().find("StateLabel")->get<pf::ui::Text>();
    EXPECT_EQ(label->text, "Idle");

    home.h.mic().queueClip(square(0.5f, 1.0f));
    ASSERT_TRUE(home.runUntilState(Voice::Listen, 0.3f));
    EXPECT_EQ(label->text, "Listen");
    EXPECT_EQ(v.lastState, Voice::Idle);
    // The time is stamped in the frame of the change itself, which is still the current one here.
    EXPECT_EQ(v.timeEnteredState, pf::Time::time());

    ASSERT_TRUE(home.runUntilState(Voice::Speak, 3));
    EXPECT_EQ(label->text, "Speak");
    EXPECT_EQ(v.lastState, Voice::Listen);
    ASSERT_TRUE(home.runUntilState(Voice::Idle, 4));
    EXPECT_EQ(v.lastState, Voice::Speak);
    // Listen on; Listen's exit (off) before Speak's entry (on); Speak's exit (off) before
    // Idle's entry (listen off, speak off).
    EXPECT_EQ(home.listens, (std::vector<int>{0, 1, 2, 3, 1, 3}));
}

TEST(RepeatStateMachineTest, StopKeepsCaptureRunningButHearsNothing) {
    Home home;
    home.settle();
    // Moves the capture position well away from zero, so the restart below is visible as a smaller
    // number.
    home.h.frames(10);
    const int before = home.micPosition();
    home.voice.currentState(Voice::Stop);
    EXPECT_TRUE(home.recording());
    EXPECT_LT(home.micPosition(), before) << "a fresh looping capture";
    ASSERT_NE(home.voicePlayer().clip, nullptr);
    home.h.mic().queueClip(square(0.5f, 1.0f));
    // The sound is played out completely in this second, so it cannot be what the pet hears once
    // it is idle again.
    home.h.seconds(1);
    EXPECT_EQ(home.state(), Voice::Stop);
    EXPECT_TRUE(home.recording());
    // The toy game ends.
    home.voice.currentState(Voice::Idle);
    home.h.mic().queueClip(square(0.5f, 0.5f));
    EXPECT_TRUE(home.runUntilState(Voice::Listen, 0.3f));
}
