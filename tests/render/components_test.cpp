// Data components the renderer draws: blend-shape weights by index and name, and particle
// effects that start, stop and end by themselves on game time.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"

using namespace pf;

// The count comes from the name list alone, as no mesh is set here. With five names the valid
// indices are 0 to 4, and a weight that was never set reads as zero.
TEST(BlendShapesTest, WeightsByIndexAndName) {
    World world;
    auto& face = world.create("Face").add<SkinnedMeshRenderer>();
    face.blendShapeNames = {"Blink_L", "Blink_R", "Smile", "Jaw", "EyeClose"};
    ASSERT_EQ(face.blendShapeCount(), 5);
    EXPECT_EQ(face.getBlendShapeIndex("EyeClose"), 4);
    EXPECT_EQ(face.getBlendShapeIndex("Frown"), -1);
    EXPECT_EQ(face.getBlendShapeWeight(4), 0.0f);

    // Index 4 is set before index 2, so the dump below proves that it lists weights by index, not
    // by call order, and leaves out those at zero.
    face.setBlendShapeWeight(4, 100);
    face.setBlendShapeWeight(2, 30);
    EXPECT_EQ(face.getBlendShapeWeight(4), 100.0f);
    EXPECT_EQ(face.getBlendShapeWeight(2), 30.0f);
    EXPECT_EQ(face.getBlendShapeWeight(3), 0.0f);
    EXPECT_EQ(face.dumpState(), "Smile=30 EyeClose=100");

    log::Capture cap;
    face.setBlendShapeWeight(5, 50);
    face.setBlendShapeWeight(-1, 50);
    EXPECT_EQ(face.getBlendShapeWeight(5), 0.0f);
    // Both writes and the read at index 5 each log once, hence three. The read still returns 0
    // instead of failing.
    EXPECT_EQ(cap.count("out of range"), 3);
    EXPECT_TRUE(cap.contains("Face"));
}

namespace {

class ParticleTest : public ::testing::Test {
protected:
    // The clock moves first because update works from its delta; starts come before updates, and
    // destroyed objects are flushed last.
    void frame(float dt) {
        world.clock().beginFrame(dt, dt);
        world.runStarts();
        world.update();
        world.flushDestroyed();
    }
    // The object stays inactive until the three settings are in place, since activation is the
    // moment when playOnAwake takes effect.
    ParticleSystem& effect(float duration, bool loop, bool playOnAwake) {
        GameObject& go = world.create("ClickCircle");
        go.setActive(false);
        auto& ps = go.add<ParticleSystem>();
        ps.duration = duration;
        ps.loop = loop;
        ps.playOnAwake = playOnAwake;
        go.setActive(true);
        return ps;
    }
    World world;
};

}  // namespace

TEST_F(ParticleTest, OneShotStopsAfterItsDuration) {
    ParticleSystem& ps = effect(1.0f, false, false);
    EXPECT_FALSE(ps.isPlaying());
    ps.play();
    EXPECT_TRUE(ps.isPlaying());
    ps.tick(0.6f);
    ps.play();  // already playing: keeps its time
    EXPECT_FLOAT_EQ(ps.time(), 0.6f);
    EXPECT_EQ(ps.playCount(), 1);
    // 0.6 + 0.3 = 0.9 is still under the 1.0 duration; the next 0.2 brings it to 1.1 and ends the
    // effect.
    ps.tick(0.3f);
    EXPECT_TRUE(ps.isPlaying());
    ps.tick(0.2f);
    EXPECT_FALSE(ps.isPlaying());

    // Played again it starts over.
    ps.play();
    EXPECT_EQ(ps.time(), 0.0f);
    EXPECT_EQ(ps.playCount(), 2);
    ps.stop();
    EXPECT_TRUE(ps.isStopped());
}

TEST_F(ParticleTest, LoopingKeepsPlayingUntilStopped) {
    ParticleSystem& ps = effect(0.5f, true, false);
    ps.play();
    // Ten ticks make 2.0 seconds, four times the duration, so the time must have wrapped to stay
    // below 0.5.
    for (int i = 0; i < 10; ++i) ps.tick(0.2f);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_LT(ps.time(), 0.5f);
    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, PlaysOnActivationAndRunsOnScaledGameTime) {
    ParticleSystem& ps = effect(1.0f, false, true);
    EXPECT_TRUE(ps.isPlaying());
    frame(0.25f);  // start frame
    frame(0.25f);
    float t = ps.time();
    EXPECT_GT(t, 0.0f);

    world.clock().setTimeScale(0);
    // 2.5 unscaled seconds would end this one-second effect, but at scale 0 its time must not move
    // at all.
    for (int i = 0; i < 10; ++i) frame(0.25f);
    EXPECT_EQ(ps.time(), t);
    EXPECT_TRUE(ps.isPlaying());

    world.clock().setTimeScale(1);
    // Four quarter seconds add 1.0 to a time already above zero, which passes the duration
    // wherever it had stopped.
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_FALSE(ps.isPlaying());
}
