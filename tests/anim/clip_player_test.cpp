// Named clips on an object: what the road-crossing character and its lanes rely on — a clip at
// a speed, backwards from where it is, on a second layer blended by its weight, the wrap
// modes, the rest pose coming back when a clip ends, and malformed clips refused by name.
#include "platform/anim/clip_player.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/resources.h"

using namespace pf;

namespace {

// Parses a clip that is expected to be good. A refusal fails the test with the parser's message
// but does not stop it. The default name "Probe" is also the name the tests play it by.
std::shared_ptr<const AnimationClip> clip(const std::string& json, const std::string& name = "Probe") {
    std::string error;
    auto c = AnimationClip::parse(json, name, &error);
    EXPECT_TRUE(c) << name << ": " << error;
    return c;
}

// One second; "Model" rises 1 m and doubles its scale along straight lines.
const char* kRise = R"({"length": 1, "tracks": {"Model": {"curve": "linear",
    "pos": [[0, 0, 0, 0], [1, 0, 1, 0]], "scale": [[0, 1, 1, 1], [1, 2, 2, 2]]}}})";

class ClipTest : public ::testing::Test {
protected:
    // The system has to be in place before hopper() adds an Animation, which joins it on waking.
    void SetUp() override { world.setService(&system); }

    Animation& hopper() {
        GameObject& go = world.create("Hopper");
        model = &world.create("Model", &go);
        // A rest height other than zero lets the tests tell a return to rest from a reset to zero,
        // and shows that a clip's positions are added to the rest position.
        model->transform().setLocalPosition({0, 0.3f, 0});
        return go.add<Animation>();
    }
    // Runs whole frames in order: clock, starts, updates, the animation pass, then the removal of
    // destroyed objects. Starts come before the pass so that an automatic clip advances in its
    // first frame.
    void step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.clock().beginFrame(dt, dt);
            world.runStarts();
            world.update();
            system.update(world.clock().deltaTime());
            world.flushDestroyed();
        }
    }
    float height() const { return model->transform().localPosition().y; }

    World world;
    // Declared after the world it refers to, so it is destroyed first.
    AnimatorSystem system{world};
    GameObject* model = nullptr;
};

}  // namespace

TEST(ClipLoadTest, MalformedClipsAreRefusedNamingTheFault) {
    struct Case {
        const char* json;
        const char* named;
    };
    // Each entry has one fault and a piece of text the error must contain. For example, a key at 2
    // s in a clip of 1 s is refused for lying outside it, and a key at 0.2 s after one at 0.5 s
    // for its order.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"length": 0, "tracks": {}})", "\"length\""},
        {R"({"wrap": "bounce", "tracks": {}})", "\"bounce\""},
        {R"({"length": 1})", "\"tracks\""},
        {R"({"length": 1, "tracks": {"A": {"pos": [[2, 0, 0, 0]]}}})", "outside the clip's 0…1 s"},
        {R"({"length": 1, "tracks": {"A": {"rot": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}}})", "out of time order"},
        {R"({"length": 1, "tracks": {"A": {"scale": [[0, 1, 1]]}}})", "[time, x, y, z]"},
        {R"({"length": 1, "tracks": {"A": {"pos": [[0, 0, 1e9, 0]]}}})", "within ±100000"},
        {R"({"length": 1, "tracks": {"A": {"curve": "bezier", "pos": [[0, 0, 0, 0]]}}})", "\"curve\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimationClip::parse(c.json, "Bad", &error), nullptr) << c.json;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.json << " gave: " << error;
    }
    {
        // loadResource() takes no error string, so its refusals are looked for in the log. The
        // second name is refused for its form, as it holds a path.
        log::Capture cap;
        EXPECT_EQ(AnimationClip::loadResource("NoSuchClip"), nullptr);
        EXPECT_TRUE(cap.contains("clips/NoSuchClip.json: the file is missing"));
        EXPECT_EQ(AnimationClip::loadResource("../anim/PanelAnim"), nullptr);
        EXPECT_TRUE(cap.contains("not a plain clip name"));
    }
    log::Capture cap;
    // An unknown key is only reported: the clip still loads, and the wrap mode and length it
    // leaves out become Once and 1 s.
    auto c = AnimationClip::parse(R"({"tracks": {}, "speed": 2})", "Typo", nullptr);
    ASSERT_TRUE(c);
    EXPECT_TRUE(cap.contains("clip Typo: unknown key \"speed\""));
    EXPECT_EQ(c->wrapMode, WrapMode::Once);
    EXPECT_FLOAT_EQ(c->length, 1);
}

TEST(ClipLoadTest, KeysAreSampledThroughTheirPointsAndHeldPastTheEnds) {
    // Up to 1 at half a second and back to 0, so the held ends, the peak and both slopes can be
    // told apart.
    const std::vector<ClipKey> arc{{0, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 0, 0}}};
    struct Case {
        float t;
        bool linear;
        float y;
    };
    const Case cases[] = {{-1, false, 0}, {0, false, 0},       {0.5f, false, 1},
                          {2, false, 0},  {0.25f, true, 0.5f}, {0.75f, true, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(sampleClipKeys(arc, c.t, c.linear, Vec3{9}).y, c.y, 1e-5f) << c.t << " " << c.linear;
    // The smooth curve rises above the straight line on the way up and stays below the top.
    const float quarter = sampleClipKeys(arc, 0.25f, false, Vec3{0}).y;
    EXPECT_GT(quarter, 0.5f);
    EXPECT_LT(quarter, 1);
    // The last argument is the value for a channel without keys; where there are keys, as above,
    // the 9 does not show.
    EXPECT_EQ(sampleClipKeys({}, 0.3f, false, Vec3{9}), Vec3{9});
}

TEST_F(ClipTest, AClipPlaysAtItsSpeedAndItsPartGoesBackToRestAtTheEnd) {
    Animation& a = hopper();
    // At speed 2 a step of 0.25 s moves the clip by 0.5 s, so the model is 0.5 m up and its scale
    // is 1.5. The second step reaches the end at 1 s, where a clip that plays once stops.
    a.addClip(clip(kRise))->speed = 2;
    ASSERT_TRUE(a.play("Probe"));
    step(0.25f);
    EXPECT_NEAR(height(), 0.3f + 0.5f, 1e-4f);
    EXPECT_NEAR(model->transform().localScale().x, 1.5f, 1e-4f);
    EXPECT_TRUE(a.isPlaying("Probe"));
    step(0.25f);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(height(), 0.3f, 1e-6f) << "back to the rest pose";
    EXPECT_NEAR(model->transform().localScale().x, 1, 1e-6f);
    // Time stopped: nothing moves.
    a.play("Probe");
    // Frames of zero length: the clip is started but stays at its first key, which equals the rest
    // pose, and does not count as finished.
    step(0, 5);
    EXPECT_NEAR(height(), 0.3f, 1e-6f);
    EXPECT_TRUE(a.isPlaying("Probe"));
}

TEST_F(ClipTest, BackwardsStartsAtTheEndOrTurnsRoundWhereItIs) {
    Animation& a = hopper();
    AnimationState* s = a.addClip(clip(kRise));
    // Started from time 0 with a negative speed, the clip begins at its end: after 0.25 s it is at
    // 1 - 0.25 = 0.75, and after 0.75 s more it reaches 0 and stops.
    s->speed = -1;
    a.play("Probe");
    step(0.25f);
    EXPECT_NEAR(height(), 0.3f + 0.75f, 1e-4f) << "from the end";
    step(0.75f);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(height(), 0.3f, 1e-6f);

    s->speed = 1;
    // Puts the clip back at its start for the forward run.
    a.rewind("Probe");
    a.play("Probe");
    step(0.4f);
    // Turned round at 0.4 s, it falls by 2 × 0.1 = 0.2 s a step, so it is at 0.2 s and then at 0,
    // where it ends.
    s->speed = -2;
    a.play("Probe");  // already playing: goes on from 0.4 s, downwards
    step(0.1f);
    EXPECT_NEAR(height(), 0.3f + 0.2f, 1e-4f);
    step(0.1f);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(height(), 0.3f, 1e-6f);
}

TEST_F(ClipTest, ASecondLayerBlendsOverTheFirstByItsWeight) {
    Animation& a = hopper();
    // A single key holds its value for the whole clip, and clampforever keeps it playing, so only
    // layer and weight decide the result.
    a.addClip(clip(R"({"length": 1, "wrap": "clampforever", "tracks": {"Model": {"scale": [[0, 2, 2, 2]]}}})", "Base"));
    AnimationState* top =
        a.addClip(clip(R"({"length": 1, "wrap": "clampforever", "tracks": {"Model": {"scale": [[0, 4, 4, 4]],
             "pos": [[0, 0, 1, 0]]}}})",
                       "Coin"));
    // Layer and weight are set before play(), because a clip started on Base's layer would stop
    // Base.
    top->layer = 1;
    top->weight = 0.5f;
    a.play("Base");
    a.play("Coin");
    EXPECT_TRUE(a.isPlaying("Base")) << "another layer's clip leaves it playing";
    step(0.1f);
    // Half way from the base's 2 to the top's 4 is 2 + (4 - 2) × 0.5 = 3.
    EXPECT_NEAR(model->transform().localScale().y, 3, 1e-4f);
    EXPECT_NEAR(height(), 0.3f + 0.5f, 1e-4f) << "a channel only the top drives blends from rest";
    // The pose is put right by stop() itself, as no frame is stepped before the checks: scale
    // falls to the base's 2 and height, which nothing drives now, to rest.
    a.stop("Coin");
    EXPECT_NEAR(model->transform().localScale().y, 2, 1e-4f);
    EXPECT_NEAR(height(), 0.3f, 1e-6f);
    // A clip on the same layer takes over from the one playing there.
    a.addClip(clip(kRise), "Rise");
    // Played by the name given to addClip(), not by the clip's own name "Probe".
    a.play("Rise");
    EXPECT_FALSE(a.isPlaying("Base"));
}

TEST_F(ClipTest, WrapModesAfterOneAndAQuarterLengths) {
    struct Case {
        const char* wrap;
        float height;  // above rest after 1.25 s of a 1 m rise over 1 s
        bool playing;
    };
    // At 1.25 s the one that plays once is back at rest, the loop is 0.25 s into its second round,
    // pingpong has come down from 1 to 0.75, and clampforever holds the top and still counts as
    // playing.
    const Case cases[] = {
        {"once", 0, false}, {"loop", 0.25f, true}, {"pingpong", 0.75f, true}, {"clampforever", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrap);
        Animation& a = hopper();
        a.addClip(clip(std::string(R"({"length": 1, "wrap": ")") + c.wrap +
                       R"(", "tracks": {"Model": {"curve": "linear", "pos": [[0, 0, 0, 0], [1, 0, 1, 0]]}}})"));
        a.play("Probe");
        step(0.25f, 5);
        EXPECT_NEAR(height(), 0.3f + c.height, 1e-4f);
        EXPECT_EQ(a.isPlaying(), c.playing);
        // Each round builds its own hopper, so the old one goes at once; the reference to it must
        // not be used after this.
        world.destroyImmediate(a.gameObject());
    }
}

TEST_F(ClipTest, ACopyStartsStoppedAndMovesItsOwnParts) {
    Animation& a = hopper();
    a.clip = clip(R"({"length": 1, "wrap": "loop", "tracks": {"Model": {"curve": "linear",
        "pos": [[0, 0, 0, 0], [1, 0, 1, 0]]}}})");
    a.playAutomatically = true;
    // Starts run within the step, so the automatic clip begins and advances 0.5 s in the same
    // frame.
    step(0.5f);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_NEAR(height(), 0.3f + 0.5f, 1e-4f);
    GameObject& copy = world.instantiate(a.gameObject());
    // Looked up under the copy, since the fixture's model still points at the original's part.
    GameObject* copyModel = &copy.transform().find("Model")->gameObject();
    auto* b = copy.get<Animation>();
    ASSERT_NE(b, nullptr);
    step(0.25f);
    EXPECT_NEAR(height(), 0.3f + 0.75f, 1e-4f);
    // Its rest is where the original stood when copied; it plays its default clip on its own.
    EXPECT_TRUE(b->isPlaying());
    // The original stood at 0.3 + 0.5 = 0.8 when copied. The copy's clip starts from its beginning
    // and adds 0.25 to that, while the original's goes on to 0.75.
    EXPECT_NEAR(copyModel->transform().localPosition().y, 0.8f + 0.25f, 1e-4f);
    log::Capture cap;
    EXPECT_FALSE(b->play("Nothing"));
    EXPECT_FALSE(b->play("Nothing"));
    // Both calls fail, but the missing name is logged only once.
    EXPECT_EQ(cap.count("no clip \"Nothing\""), 1);
}
