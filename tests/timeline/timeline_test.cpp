/*
 * Drives a PlayableDirector frame by frame in a headless engine and checks what its timeline does
 * to a prop, an animator and a speaker. stage() creates these objects and has to run first, since
 * the tests read them through the fixture's pointers; show() builds the timeline that several
 * tests share. Time moves only when a test steps frames, so the checks in between see the timeline
 * at known moments. The last test needs no engine and gives JSON text straight to the parser.
 */
#include "platform/timeline/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;

class TimelineTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so engine, world and log start afresh every time.
    Headless h;
    pf::World& world() { return h.world(); }
    // Rounded, so that a product just under a whole number does not lose a frame; 0.4 s gives 12
    // frames at 30 a second.
    void seconds(double s) { h.frames(static_cast<int>(std::lround(s * 30))); }

    // A director on its own object, with a shown prop, a bubble with an animator and a speaker.
    pf::PlayableDirector& stage() {
        prop_ = &world().create("Prop");
        // Hidden from the start, so that a visible prop means an active clip and reverting it
        // means hiding it.
        prop_->setActive(false);
        bubble_ = &world().create("Bubble");
        anim_ = &bubble_->add<pf::Animator>();
        anim_->setController(pf::AnimatorController::loadResource("ThinkBubble"));
        speaker_ = &world().create("Speaker").add<pf::AudioSource>();
        return world().create("Director").add<pf::PlayableDirector>();
    }
    std::shared_ptr<pf::Timeline> show() {
        auto tl = std::make_shared<pf::Timeline>();
        tl->name = "show";
        // The second name is that of the scene object. The tests that play show() set no binding
        // by hand, so the director has to find its objects through this name.
        tl->addActivationTrack("Prop", "Prop").activations = {{0.5, 1.5}, {2.0, 2.5}};
        auto& anim = tl->addAnimationTrack("Bubble", "Bubble");
        // The values are start, state, trigger and layer: this cue sets the trigger Open, and the
        // next one plays the state Closed directly.
        anim.animations.push_back({1.0, "", "Open", 0});
        anim.animations.push_back({2.0, "Closed", "", 0});
        auto& audio = tl->addAudioTrack("Speaker", "Speaker");
        pf::Timeline::AudioCue cue;
        cue.start = 1.2;
        // 44100 mono samples at 44100 Hz last 1 s, so the beep sounds from 1.2 to 2.2.
        cue.clip = pf::AudioClip::fromSamples("beep", std::vector<float>(44100, 0.25f), 1, 44100);
        audio.sounds.push_back(cue);
        tl->length = 3;
        return tl;
    }
    // These stay null until stage() runs and then point at objects created in the world.
    pf::GameObject* prop_ = nullptr;
    pf::GameObject* bubble_ = nullptr;
    pf::Animator* anim_ = nullptr;
    pf::AudioSource* speaker_ = nullptr;
};

// The checks before the end sit about 0.1 s, or three frames, away from the nearest cue, so the
// exact frame on which a cue fires does not matter.
TEST_F(TimelineTest, TracksFireAtTheirTimesAndTheEndIsReported) {
    auto& director = stage();
    director.playableAsset = show();
    int stops = 0;
    director.stopped.add([&](pf::PlayableDirector&) { ++stops; });
    EXPECT_DOUBLE_EQ(director.duration(), 3);
    director.play();
    EXPECT_EQ(director.state(), pf::PlayableDirector::State::Playing);
    seconds(0.4);
    EXPECT_FALSE(prop_->activeSelf());
    seconds(0.2);  // 0.6
    EXPECT_TRUE(prop_->activeSelf());
    EXPECT_EQ(anim_->getCurrentStateInfo().name, "Closed");
    seconds(0.5);  // 1.1: the trigger was set at 1.0
    EXPECT_TRUE(anim_->getCurrentStateInfo().name == "Opening" || anim_->isInTransition());
    EXPECT_FALSE(speaker_->isPlaying());
    seconds(0.2);  // 1.3
    EXPECT_TRUE(speaker_->isPlaying());
    seconds(0.3);  // 1.6
    EXPECT_FALSE(prop_->activeSelf());
    seconds(0.5);  // 2.1: the second clip, and the state played
    EXPECT_TRUE(prop_->activeSelf());
    EXPECT_EQ(anim_->getCurrentStateInfo().name, "Closed");
    EXPECT_EQ(stops, 0);
    // This goes from 2.1 to 3.1, past the length of 3, so the director stops by itself and must
    // report it exactly once.
    seconds(1);  // past 3: the end
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(director.state(), pf::PlayableDirector::State::Stopped);
    EXPECT_FALSE(prop_->activeSelf());  // reverted to how it was
    EXPECT_DOUBLE_EQ(director.time(), 0);
}

TEST_F(TimelineTest, PauseHoldsTheClockAndStopRevertsTheProp) {
    auto& director = stage();
    director.playableAsset = show();
    int stops = 0;
    director.stopped.add([&](pf::PlayableDirector&) { ++stops; });
    director.play();
    seconds(0.6);
    director.pause();
    // 60 frames pass in the world while the director's own time stays put.
    seconds(2);
    EXPECT_NEAR(director.time(), 0.6, 1e-6);
    EXPECT_TRUE(prop_->activeSelf());
    EXPECT_EQ(anim_->getCurrentStateInfo().name, "Closed");  // the cue at 1.0 has not fired
    director.resume();
    director.play();  // playing already: nothing changes
    seconds(0.6);
    // Had play() started over, the time would be 0.6 here.
    EXPECT_NEAR(director.time(), 1.2, 1e-6);
    // At 1.2 the first clip is still active, as it ends at 1.5, so it is the revert that hides the
    // prop and not the end of the clip.
    director.stop();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(prop_->activeSelf());
}

TEST_F(TimelineTest, LoopingFiresTheCuesAgainAndHoldStaysOnTheLastFrame) {
    auto& director = stage();
    auto tl = std::make_shared<pf::Timeline>();
    auto& t = tl->addAnimationTrack("Bubble");
    t.animations.push_back({0.5, "", "Open", 0});
    tl->addActivationTrack("Prop").activations = {{0, 1}};
    tl->length = 1;
    // The tracks of this timeline name no scene object, so the objects are bound by track name.
    // The bindings are made before play(tl) and must still hold once the timeline is there.
    director.setGenericBinding("Bubble", *bubble_);
    director.setGenericBinding("Prop", *prop_);
    EXPECT_EQ(director.binding("Bubble"), nullptr);  // no timeline yet
    director.extrapolationMode = pf::PlayableDirector::WrapMode::Loop;
    director.play(tl);
    EXPECT_EQ(director.binding("Bubble"), bubble_);
    int opens = 0;
    for (int i = 0; i < 75; ++i) {  // 2.5 s
        // The opening may show as a transition or as the state Opening. Both are taken together
        // and compared across one frame, so that only the frame on which it begins is counted.
        bool before = anim_->isInTransition() || anim_->getCurrentStateInfo().name == "Opening";
        h.frames(1);
        bool after = anim_->isInTransition() || anim_->getCurrentStateInfo().name == "Opening";
        if (after && !before) ++opens;
        // Put back to Closed by hand, so that the trigger of the next pass opens the bubble again
        // and can be counted.
        if (anim_->getCurrentStateInfo().name == "Open") anim_->play("Closed");
    }
    EXPECT_EQ(opens, 3);  // at 0.5, 1.5 and 2.5
    EXPECT_EQ(director.state(), pf::PlayableDirector::State::Playing);
    director.extrapolationMode = pf::PlayableDirector::WrapMode::Hold;
    // After 2.5 s the third pass stands at 0.5, so one more second would carry it to 1.5. Hold
    // keeps the time at the length of 1 and the state at Playing instead of stopping.
    seconds(1);
    EXPECT_EQ(director.state(), pf::PlayableDirector::State::Playing);
    EXPECT_DOUBLE_EQ(director.time(), 1);
    EXPECT_TRUE(prop_->activeSelf());  // the clip that reaches the end stays shown
}

TEST_F(TimelineTest, AnEmptyOrMissingTimelineStopsAtOnceWithAWarning) {
    auto& director = stage();
    int stops = 0;
    director.stopped.add([&](pf::PlayableDirector&) { ++stops; });
    // No timeline has been assigned. The stopped event is expected all the same, so a listener
    // that waits for the end is not left waiting.
    director.play();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(h.log().contains("nothing to play"));
    // The missing file is named in the log, and play() then stops at once, as it does without a
    // timeline.
    director.play(pf::Timeline::load("NoSuchTimeline"));
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(h.log().contains("timelines/NoSuchTimeline.json could not be read"));
    EXPECT_EQ(director.state(), pf::PlayableDirector::State::Stopped);
    EXPECT_DOUBLE_EQ(director.duration(), 0);
}

TEST_F(TimelineTest, TheShippedTimelineLoadsWithItsSounds) {
    auto tl = pf::Timeline::load("PetShow");
    ASSERT_FALSE(tl->empty());
    EXPECT_EQ(tl->name, "PetShow");
    EXPECT_DOUBLE_EQ(tl->duration(), 4);
    // Fatal on a mismatch, because tracks[1] below needs the second track to exist.
    ASSERT_EQ(tl->tracks.size(), 2u);
    for (const auto& cue : tl->tracks[1].sounds) EXPECT_TRUE(cue.clip) << cue.clipPath;
    EXPECT_FALSE(h.log().contains("error"));
}

TEST(TimelineAsset, EveryMalformedFileGivesAnEmptyTimelineAndSaysWhere) {
    // There is no fixture here, so the test captures the log itself.
    pf::log::Capture log;
    // Each pair holds a broken text and a fragment of the message it must cause. The fragment
    // names the key or the place: an end of 1 before a start of 2 has to be reported for "end" in
    // track 0, clip 0.
    const std::pair<const char*, const char*> bad[] = {
        {"not json", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"name": 3, "tracks": []})", "\"name\""},
        {R"({"duration": -2, "tracks": []})", "\"duration\""},
        {R"({})", "no \"tracks\""},
        {R"({"tracks": [3]})", "track 0 is not an object"},
        {R"({"tracks": [{"kind": "video", "clips": []}]})", "track 0: \"kind\""},
        {R"({"tracks": [{"kind": "activation"}]})", "track 0 has no \"clips\""},
        {R"({"tracks": [{"kind": "activation", "postPlayback": "Keep", "clips": []}]})", "\"postPlayback\""},
        {R"({"tracks": [{"kind": "activation", "clips": [{"start": 2, "end": 1}]}]})", "track 0, clip 0: \"end\""},
        {R"({"tracks": [{"kind": "activation", "clips": [{"end": 1}]}]})", "track 0, clip 0: \"start\""},
        {R"({"tracks": [{"kind": "animation", "clips": [{"start": 1}]}]})", "either a \"state\" or a \"trigger\""},
        {R"({"tracks": [{"kind": "animation", "clips": [{"start": 1, "state": "A", "trigger": "B"}]}]})", "either"},
        {R"({"tracks": [{"kind": "animation", "clips": [{"start": 1, "state": "A", "layer": -1}]}]})", "\"layer\""},
        {R"({"tracks": [{"kind": "audio", "clips": [{"start": 1, "clip": "../../etc/passwd"}]}]})", "asset path"},
        {R"({"tracks": [{"kind": "audio", "clips": [{"start": 1, "clip": "audio/x.wav", "volume": 2}]}]})",
         "\"volume\""},
        {R"({"tracks": [{"kind": "audio", "clips": [{"start": 1e9, "clip": "a.wav"}]}]})", "\"start\""},
    };
    for (const auto& [text, why] : bad) {
        // Cleared for each text, so that a message left by an earlier one cannot satisfy the
        // checks.
        log.clear();
        auto tl = pf::Timeline::fromJson(text, "broken.json");
        EXPECT_TRUE(tl->empty()) << text;
        EXPECT_TRUE(log.contains("Timeline 'broken.json'")) << text;
        EXPECT_TRUE(log.contains(why)) << text << " should say " << why;
    }
    log.clear();
    // Unknown keys are reported but not refused: "clip" beside the real "clips", and "fade" inside
    // a clip, are named in the log while the rest of the timeline loads.
    auto ok = pf::Timeline::fromJson(
        R"({"tracks": [{"kind": "activation", "clip": [], "clips": [{"start": 0, "end": 1, "fade": 1}]}]})",
        "typos.json");
    EXPECT_FALSE(ok->empty());
    EXPECT_TRUE(log.contains("unknown key \"clip\""));
    EXPECT_TRUE(log.contains("unknown key \"fade\""));
}

}  // namespace
