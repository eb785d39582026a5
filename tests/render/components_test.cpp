// Data components the renderer draws: blend-shape weights by index and name, and particle
// effects that start, stop and end by themselves on game time and emit particles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"

using namespace pf;

// Checks blend-shape weights and particle playback as plain data, without a renderer. The particle
// tests share a fixture whose world owns the effects. Most of them advance an effect by calling
// tick directly, and one goes through the world's clock so that the time scale takes part. Live
// particles are read out as a list and compared with what rate, lifetime and elapsed time predict,
// so a test sets fields, ticks and then reads.
TEST(BlendShapesTest, WeightsByIndexAndName) {
    World world;
    auto& face = world.create("Face").add<SkinnedMeshRenderer>();
    face.blendShapeNames = {"Blink_L", "Blink_R", "Smile", "Jaw", "EyeClose"};
    ASSERT_EQ(face.blendShapeCount(), 5);
    EXPECT_EQ(face.getBlendShapeIndex("EyeClose"), 4);
    EXPECT_EQ(face.getBlendShapeIndex("Frown"), -1);
    EXPECT_EQ(face.getBlendShapeWeight(4), 0.0f);

    face.setBlendShapeWeight(4, 100);
    face.setBlendShapeWeight(2, 30);
    EXPECT_EQ(face.getBlendShapeWeight(4), 100.0f);
    EXPECT_EQ(face.getBlendShapeWeight(2), 30.0f);
    EXPECT_EQ(face.getBlendShapeWeight(3), 0.0f);
    // Weights of zero are left out and the rest come in index order, not in the order they were
    // set: index 4 was set first, yet Smile at index 2 leads.
    EXPECT_EQ(face.dumpState(), "Smile=30 EyeClose=100");

    log::Capture cap;
    face.setBlendShapeWeight(5, 50);
    face.setBlendShapeWeight(-1, 50);
    EXPECT_EQ(face.getBlendShapeWeight(5), 0.0f);
    // Five names make 0 to 4 the valid range. The two writes and the read at index 5 log once
    // each, which gives three.
    EXPECT_EQ(cap.count("out of range"), 3);
    EXPECT_TRUE(cap.contains("Face"));
}

namespace {

class ParticleTest : public ::testing::Test {
protected:
    // Runs one step of game time without an engine. The clock goes first so that starts and
    // updates see this frame's delta, and destroyed objects are flushed last, after the updates.
    void frame(float dt) {
        world.clock().beginFrame(dt, dt);
        world.runStarts();
        world.update();
        world.flushDestroyed();
    }
    ParticleSystem& effect(float duration, bool loop, bool playOnAwake) {
        GameObject& go = world.create("ClickCircle");
        // The object is inactive while the fields are set, so the activation at the end sees the
        // final playOnAwake and not its default.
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
    // 0.6 + 0.3 = 0.9 is still under the duration of 1; the next 0.2 makes 1.1 and ends the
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
    // Ten ticks make 2 s, four times the duration, so the time has to wrap to stay below 0.5.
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
    // At scale 0 these frames add no game time at all, so the time can be compared exactly.
    for (int i = 0; i < 10; ++i) frame(0.25f);
    EXPECT_EQ(ps.time(), t);
    EXPECT_TRUE(ps.isPlaying());

    world.clock().setTimeScale(1);
    // Four frames add 1 s to a time already above zero, which passes the duration whatever t was.
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, EmittingShapesKeepRateTimesLifetimeAlive) {
    ParticleSystem& ps = effect(5, true, false);
    ps.shape = ParticleSystem::Shape::Box;
    ps.boxSize = {4, 1, 2};
    ps.rateOverTime = 100;
    ps.startLifetime = 0.5f;
    ps.startVelocity = {0, -10, 0};
    ps.transform().setPosition({1, 5, 0});
    EXPECT_TRUE(ps.particles().empty());  // not playing
    ps.play();
    // Two seconds are longer than the lifetime, so births and deaths balance: 100 a second times
    // 0.5 s gives 50 alive, give or take one at the boundary.
    for (int i = 0; i < 20; ++i) ps.tick(0.1);
    const auto live = ps.particles();
    EXPECT_NEAR(static_cast<double>(live.size()), 50, 1);
    for (const auto& p : live) {
        EXPECT_LT(p.age, 0.5f);
        // Born in the box, moved by its velocity since.
        const Vec3 born = p.position - Vec3{0, -10, 0} * p.age;
        // The limits are half of boxSize on each side of the object's position (1, 5, 0), plus a
        // little for rounding.
        EXPECT_LE(std::abs(born.x - 1), 2.0001f);
        EXPECT_LE(std::abs(born.y - 5), 0.5001f);
        EXPECT_LE(std::abs(born.z), 1.0001f);
        EXPECT_FLOAT_EQ(p.velocity.y, -10);
    }

    // The newest maxParticles live, and never more than the limit.
    ps.maxParticles = 10;
    const auto capped = ps.particles();
    ASSERT_EQ(capped.size(), 10u);
    // The newest particle is at the back, so equal ages show that the cap dropped older ones. No
    // tick lies between the two reads: the new cap counts at once.
    EXPECT_FLOAT_EQ(capped.back().age, live.back().age);
    ps.maxParticles = std::numeric_limits<int>::max();
    // Over 2 s this rate asks for about 2e30 births, far beyond an int, and rate times lifetime
    // overflows a float. The list must still end at kParticleLimit.
    ps.rateOverTime = 1e30f;
    ps.startLifetime = 1e30f;
    EXPECT_EQ(ps.particles().size(), static_cast<size_t>(ParticleSystem::kParticleLimit));
    ps.rateOverTime = 100;
    ps.startLifetime = 0.5f;
    ps.maxParticles = 1000;

    ps.stop();
    EXPECT_TRUE(ps.particles().empty());
    ps.play();
    ps.shape = ParticleSystem::Shape::Glow;  // the small effect keeps no particles
    ps.tick(1);
    EXPECT_TRUE(ps.particles().empty());
}

TEST_F(ParticleTest, ParticlesDependOnTimeNotOnFrames) {
    auto make = [&](uint32_t seed) -> ParticleSystem& {
        ParticleSystem& ps = effect(5, true, false);
        ps.shape = ParticleSystem::Shape::Cone;
        ps.coneAngle = 20;
        ps.rateOverTime = 40;
        ps.startLifetime = 2;
        ps.startVelocity = {0, 5, 0};
        ps.gravityModifier = 1;
        ps.randomSeed = seed;
        ps.play();
        return ps;
    };
    // The first two share a seed and differ only in tick size: 10 x 0.1 and 40 x 0.025 both make 1
    // s. That is under the lifetime of 2, so no particle has died and index i means the same birth
    // in each list.
    ParticleSystem &coarse = make(3), &fine = make(3), &other = make(4);
    for (int i = 0; i < 10; ++i) coarse.tick(0.1);
    for (int i = 0; i < 40; ++i) fine.tick(0.025);
    for (int i = 0; i < 10; ++i) other.tick(0.1);
    const auto a = coarse.particles(), b = fine.particles(), c = other.particles();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(glm::distance(a[i].position, b[i].position), 0, 1e-3);
        differs |= glm::distance(a[i].position, c[i].position) > 1e-3;
        // Thrown within the cone at the start speed, then pulled down.
        const Vec3 v0 = a[i].velocity - Vec3{0, -9.81f, 0} * a[i].age;
        EXPECT_NEAR(glm::length(v0), 5, 1e-3);
        // v0.y / 5 is the cosine of the angle from straight up. Rounding can push it just past 1,
        // where acos would give NaN, hence the clamp.
        EXPECT_LE(std::acos(std::clamp(v0.y / 5, -1.0f, 1.0f)) * math::kRad2Deg, 20.01f);
    }
    EXPECT_TRUE(differs);  // another seed, other directions
}

TEST_F(ParticleTest, AOneShotEmitsForItsDurationOnly) {
    ParticleSystem& ps = effect(1, false, false);
    ps.shape = ParticleSystem::Shape::Box;
    ps.rateOverTime = 10;
    ps.startLifetime = 5;
    ps.play();
    for (int i = 0; i < 9; ++i) ps.tick(0.1);
    EXPECT_EQ(ps.particles().size(), 10u);  // born at 0, 0.1, …, 0.9
    // 0.95 s is still short of the next birth, due at 1.0.
    ps.tick(0.05);
    EXPECT_EQ(ps.particles().size(), 10u);
    // The time is now 1.05, past the duration. A lifetime of 5 would keep the particles alive, but
    // the end of the effect drops them at once.
    ps.tick(0.1);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.particles().empty());
}
