/*
 * Runs tweens inside a headless world and compares the tweened values with positions worked out by
 * hand at chosen moments. A test makes its objects and tweens, lets whole frames pass through
 * seconds(), then reads the objects, the tween handles or counters raised by callbacks. Unless a
 * test sets an ease, the expected values are those of a linear tween. The tweens live in one
 * shared list, reached through tweens(), which several tests expect to be empty once everything
 * has ended or been killed. The easing curves are checked first, on their own and without a world.
 */
#include "platform/kits/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/kits/path.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

using namespace pf::kits;
using testing_support::Headless;

// Allowed error on each axis, in world units, degrees aside: rotations that turn far or follow a
// path have their own wider limits.
constexpr float kTol = 2e-3f;

void expectNear(pf::Vec3 got, pf::Vec3 want, float tol = kTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(EaseCurves, KnownFractions) {
    struct Case {
        Ease ease;
        double t, want;
    };
    // Values of the standard curves worked out by hand from their definitions.
    const Case cases[] = {
        {Ease::Linear, 0.3, 0.3},
        {Ease::InQuad, 0.5, 0.25},
        {Ease::OutQuad, 0.5, 0.75},
        {Ease::InOutQuad, 0.25, 0.125},
        {Ease::InOutQuad, 0.75, 0.875},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::OutCubic, 0.5, 0.875},
        {Ease::InOutCubic, 0.25, 0.0625},
        {Ease::InSine, 0.5, 1 - std::sqrt(0.5)},
        {Ease::OutSine, 0.5, std::sqrt(0.5)},
        {Ease::InOutSine, 0.25, (1 - std::sqrt(0.5)) / 2},
        {Ease::InBack, 0.5, -0.0876975},
        {Ease::OutBack, 0.5, 1.0876975},
        {Ease::InOutBack, 0.5, 0.5},
        {Ease::InElastic, 0.5, -0.015625},
        {Ease::OutElastic, 0.5, 1.015625},
        {Ease::InOutElastic, 0.5, 0.5},
        {Ease::OutBounce, 0.5, 0.765625},
        {Ease::InBounce, 0.5, 0.234375},
        {Ease::InOutBounce, 0.25, 0.1171875},
    };
    for (const Case& c : cases) EXPECT_NEAR(ease(c.ease, c.t), c.want, 1e-6) << easeName(c.ease) << " at " << c.t;
}

TEST(EaseCurves, EveryCurveStartsAtZeroEndsAtOneAndHasAName) {
    // Walks the enum by number up to InOutBounce, so a curve declared after that one would not be
    // visited.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto e = static_cast<Ease>(i);
        // The comparison is exact, with no tolerance: a curve whose formula only comes close to 0
        // or 1 at its ends would fail. Times outside 0 to 1 are clamped and NaN counts as the
        // start.
        EXPECT_EQ(ease(e, 0), 0) << easeName(e);
        EXPECT_EQ(ease(e, 1), 1) << easeName(e);
        EXPECT_EQ(ease(e, -3), 0) << easeName(e);
        EXPECT_EQ(ease(e, 7), 1) << easeName(e);
        EXPECT_EQ(ease(e, std::nan("")), 0) << easeName(e);
        EXPECT_EQ(easeFromName(easeName(e)), e);
    }
    // Names are matched with their case, so the lower-case spelling finds nothing.
    EXPECT_FALSE(easeFromName("outquad").has_value());
}

// GoogleTest builds a new fixture for each test, so each one begins with its own world and its own
// game clock.
class TweenTest : public ::testing::Test {
public:
    Headless h;
    // Keeps the material of the colour case alive after its reading function is gone, until the
    // fixture ends or another material replaces it.
    std::shared_ptr<pf::Material> keep_;
    pf::World& world() { return h.world(); }
    pf::GameObject& object(const std::string& name, pf::Vec3 at = {0, 0, 0}) {
        pf::GameObject& go = world().create(name);
        go.transform().setPosition(at);
        return go;
    }
    // Frames are 1/30 s headless: n frames are n/30 s of game time.
    void seconds(double s) { h.frames(static_cast<int>(std::lround(s * 30))); }
};

// Each kind of tween, halfway with OutQuad (0.75 of the way) and at its end.
TEST_F(TweenTest, EachKindIsEasedHalfwayAndEndsOnItsTarget) {
    // One row of the table. make() runs inside the test, so the objects are created only when
    // their case comes up, and the function it returns is called again after each wait.
    struct Case {
        std::string name;
        // Makes the tween (1 s, OutQuad) and returns a reading of the value as three numbers.
        std::function<std::function<pf::Vec3()>(TweenTest&)> make;
        pf::Vec3 start, target;
    };
    // Packs red, green and alpha into x, y and z, so opaque black reads as (0, 0, 1).
    auto colorVec = [](pf::Color c) { return pf::Vec3{c.r, c.g, c.a}; };
    std::vector<Case> cases = {
        {"world move",
         [](TweenTest& t) {
             auto& go = t.object("Mover", {1, 0, 0});
             moveTo(go.transform(), {5, 2, -4}, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&go] { return go.transform().position(); });
         },
         {1, 0, 0},
         {5, 2, -4}},
        {"local move under a turned parent",
         [](TweenTest& t) {
             auto& parent = t.object("Parent", {10, 0, 0});
             // The parent is moved and turned so that local and world positions differ. Only the
             // local one is read, and it must go straight from 0 to 4 on z, through 3 at the
             // halfway time.
             parent.transform().setRotation(pf::math::euler(0, 90, 0));
             auto& go = t.world().create("Child", &parent);
             localMoveTo(go.transform(), {0, 0, 4}, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&go] { return go.transform().localPosition(); });
         },
         {0, 0, 0},
         {0, 0, 4}},
        {"scale",
         [](TweenTest& t) {
             auto& go = t.object("Grower");
             // One number stands for all three axes: halfway in time each is 1 + 2 * 0.75 = 2.5.
             scaleTo(go.transform(), 3.0f, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&go] { return go.transform().localScale(); });
         },
         {1, 1, 1},
         {3, 3, 3}},
        {"local rotation about y, the short way",
         [](TweenTest& t) {
             auto& go = t.object("Turner");
             localRotateTo(go.transform(), {0, 80, 0}, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&go] { return pf::Vec3{0, go.transform().localEulerAngles().y, 0}; });
         },
         {0, 0, 0},
         {0, 80, 0}},
        {"image colour",
         [colorVec](TweenTest& t) {
             auto& img = t.object("Picture").add<pf::ui::Image>();
             img.color = {0, 0, 0, 1};
             colorTo(img, {1, 0.5f, 0, 0}, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&img, colorVec] { return colorVec(img.color); });
         },
         {0, 0, 1},
         {1, 0.5f, 0}},
        {"image alpha",
         [colorVec](TweenTest& t) {
             auto& img = t.object("Fader").add<pf::ui::Image>();
             img.color = {0.2f, 0.4f, 0.6f, 0};
             // Only alpha may change here; the start and target rows repeat the same red and green
             // to prove it.
             fadeTo(img, 1, 1).setEase(Ease::OutQuad);
             return std::function<pf::Vec3()>([&img, colorVec] { return colorVec(img.color); });
         },
         {0.2f, 0.4f, 0},
         {0.2f, 0.4f, 1}},
        {"material colour",
         [colorVec](TweenTest& t) {
             auto mat = std::make_shared<pf::Material>();
             mat->setColor("_TintColor", {1, 1, 1, 1});
             auto& holder = t.object("Ring");
             // A material is not part of a game object, so the holder is named as the target
             // explicitly.
             colorTo(mat, "_TintColor", {0, 0, 1, 0.5f}, 1).setEase(Ease::OutQuad).setTarget(holder);
             t.keep_ = mat;
             return std::function<pf::Vec3()>([mat, colorVec] { return colorVec(mat->getColor("_TintColor")); });
         },
         {1, 1, 1},
         {0, 0, 0.5f}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = c.make(*this);
        // Read before any frame has run: making a tween must not move the value yet.
        expectNear(read(), c.start);
        seconds(0.5);
        // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75. The world move is then at x = 1 + 4 * 0.75
        // = 4.
        expectNear(read(), c.start + (c.target - c.start) * 0.75f);
        seconds(0.5);
        expectNear(read(), c.target);
        // Half a second past the end, the value must rest on the target and not overshoot or start
        // again.
        seconds(0.5);
        expectNear(read(), c.target);
    }
    EXPECT_EQ(tweens().count(), 0);
}

TEST_F(TweenTest, DelayHoldsTheStartAndTakesTheStartValueWhenItBegins) {
    auto& go = object("Ball", {0, 0, 0});
    bool done = false;
    // Covers 1.5 s in all: 0.5 s of waiting, then 1 s of movement.
    auto tw = moveTo(go.transform(), {0, 0, 10}, 1).setDelay(0.5).onComplete([&] { done = true; });
    seconds(0.3);
    go.transform().setPosition({2, 0, 0});  // moved during the delay: the tween starts from here
    seconds(0.2);
    expectNear(go.transform().position(), {2, 0, 0});
    seconds(0.5);
    // Halfway from (2, 0, 0) to (0, 0, 10). Had the start been taken when the tween was made, x
    // would be 0 here.
    expectNear(go.transform().position(), {1, 0, 5});
    EXPECT_TRUE(tw.isPlaying());
    seconds(0.5);
    expectNear(go.transform().position(), {0, 0, 10});
    EXPECT_TRUE(done);
    // The handle still reports completion after the tween has ended and is no longer active.
    EXPECT_TRUE(tw.isComplete());
    EXPECT_FALSE(tw.active());
}

TEST_F(TweenTest, LoopsRestartYoyoAndRunEndlessly) {
    struct Case {
        LoopType type;
        int loops;
        // x after 0.5, 1.2, 1.8 and 2.5 seconds of a 1 s tween from 0 to 4 (linear).
        float at[4];
        int steps;  // loops finished after 2.5 s
        bool completes;
    };
    // At 1.2 s the second loop is 0.2 done: Restart gives 4 * 0.2 = 0.8, Yoyo runs backwards and
    // gives 4 * 0.8 = 3.2. Two yoyo loops end at the start, 0, while a third would be on its way
    // out again, at 2.
    const Case cases[] = {
        {LoopType::Restart, 2, {2, 0.8f, 3.2f, 4}, 2, true},
        {LoopType::Yoyo, 2, {2, 3.2f, 0.8f, 0}, 2, true},
        {LoopType::Yoyo, 3, {2, 3.2f, 0.8f, 2}, 2, false},
        {LoopType::Restart, -1, {2, 0.8f, 3.2f, 2}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type == LoopType::Yoyo ? "yoyo " : "restart ") + std::to_string(c.loops));
        auto& go = object("Looper");
        int steps = 0, completes = 0;
        auto tw = moveTo(go.transform(), {4, 0, 0}, 1)
                      .setLoops(c.loops, c.type)
                      .onStepComplete([&] { ++steps; })
                      .onComplete([&] { ++completes; });
        const double marks[] = {0.5, 1.2, 1.8, 2.5};
        double now = 0;
        for (int i = 0; i < 4; ++i) {
            // The marks count from the start of the tween, so only the time since the last mark is
            // run.
            seconds(marks[i] - now);
            now = marks[i];
            EXPECT_NEAR(go.transform().position().x, c.at[i], kTol) << "at " << marks[i];
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(completes, c.completes ? 1 : 0);
        // A negative loop count means endless, and the full duration is then infinite.
        EXPECT_EQ(tw.duration(true), c.loops < 0 ? INFINITY : c.loops * 1.0);
        // The callbacks hold references to this round's steps and completes, so a tween that still
        // runs must be ended before they go out of scope.
        tw.kill();
        world().destroyImmediate(go);
    }
}

TEST_F(TweenTest, KillWithOrWithoutCompleting) {
    auto& a = object("A");
    auto& b = object("B");
    int aDone = 0, bDone = 0;
    auto ta = moveTo(a.transform(), {0, 0, 6}, 2).onComplete([&] { ++aDone; });
    // Three yoyo loops go there, back and there again, so completing early must land on z = 6;
    // with two it would land on 0.
    auto tb = moveTo(b.transform(), {0, 0, 6}, 2).setLoops(3, LoopType::Yoyo).onComplete([&] { ++bDone; });
    seconds(0.5);
    // A plain kill leaves the object at 6 * 0.5 / 2 = 1.5 and does not call onComplete.
    ta.kill();
    tb.kill(true);
    expectNear(a.transform().position(), {0, 0, 1.5f});  // stays where it was
    expectNear(b.transform().position(), {0, 0, 6});     // three yoyo loops end at the target
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);
    EXPECT_FALSE(ta.active());
    EXPECT_FALSE(ta.isComplete());
    EXPECT_TRUE(tb.isComplete());
    tb.kill(true);  // a second kill does nothing
    EXPECT_EQ(bDone, 1);
    // Runs beyond the 2 s the killed tween would have taken, to show that nothing moves the object
    // any more.
    seconds(2);
    expectNear(a.transform().position(), {0, 0, 1.5f});
}

TEST_F(TweenTest, AnObjectDestroyedMidTweenEndsItQuietly) {
    auto& go = object("Doomed");
    auto& img = object("Panel").add<pf::ui::Image>();
    int completions = 0;
    auto move = moveTo(go.transform(), {3, 0, 0}, 1).onComplete([&] { ++completions; });
    auto fade = fadeTo(img, 0, 1).onComplete([&] { ++completions; });
    seconds(0.4);
    // From here on go and img must not be touched; the rest of the test uses only the handles and
    // the counter.
    world().destroy(go);
    world().destroy(img.gameObject());
    seconds(1);
    // Ending because the object is gone is not completing, so neither callback may run.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(move.active());
    EXPECT_FALSE(fade.active());
    EXPECT_EQ(tweens().count(), 0);
    move.kill(true);  // a stale handle ignores what it is told
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, PausingTheTweensOfATransformLeavesOthersRunning) {
    auto& pet = object("Pet");
    auto& toy = object("Toy");
    moveTo(pet.transform(), {4, 0, 0}, 1);
    localRotateTo(pet.transform(), {0, 360, 0}, 4, RotateMode::LocalAxisAdd);
    moveTo(toy.transform(), {4, 0, 0}, 1);
    seconds(0.2);
    // The call returns how many tweens it paused: the move and the turn. Paused tweens still
    // belong to the transform, so the count on the next line stays 2.
    EXPECT_EQ(pauseTweensOf(pet.transform()), 2);
    EXPECT_EQ(tweenCountOf(pet.transform()), 2);
    seconds(0.5);
    expectNear(pet.transform().position(), {0.8f, 0, 0});
    // The toy has run 0.7 s of its 1 s, 4 * 0.7 = 2.8, while the pet stayed at its 0.2 s mark,
    // 0.8.
    expectNear(toy.transform().position(), {2.8f, 0, 0});
    EXPECT_EQ(playTweensOf(pet.transform()), 2);
    seconds(0.3);
    // The paused half second is not caught up: 0.2 + 0.3 s of play gives 4 * 0.5 = 2.
    expectNear(pet.transform().position(), {2, 0, 0});
    EXPECT_EQ(killTweensOf(pet.transform()), 2);
    EXPECT_EQ(tweenCountOf(pet.transform()), 0);
}

TEST_F(TweenTest, AdditiveSpinTurnsAFullCircleAndBeyond360CountsTurns) {
    auto& spin = object("Spinner");
    spin.transform().setLocalEulerAngles({0, 30, 0});
    // Adds -90 degrees a second to the starting 30: -60 after 1 s, read as 300, then -195 after
    // 2.5 s, read as 165, and back to 30 after the full circle. A shortest-way turn of -360 would
    // not move at all.
    localRotateTo(spin.transform(), {0, -360, 0}, 4, RotateMode::LocalAxisAdd);
    auto& wind = object("Winder");
    // Two whole turns at 180 degrees a second: after 2.5 s it has gone 450 degrees, which reads as
    // 90.
    localRotateTo(wind.transform(), {0, 720, 0}, 4, RotateMode::Beyond360);
    seconds(1);
    EXPECT_NEAR(spin.transform().localEulerAngles().y, 300, 0.05f);
    EXPECT_NEAR(wind.transform().localEulerAngles().y, 180, 0.05f);
    seconds(1.5);
    EXPECT_NEAR(spin.transform().localEulerAngles().y, 165, 0.05f);
    EXPECT_NEAR(wind.transform().localEulerAngles().y, 90, 0.05f);
    seconds(1.5);
    EXPECT_NEAR(spin.transform().localEulerAngles().y, 30, 0.05f);
    // A finished double turn may read as 0 or as 360; the remainder makes both 0.
    EXPECT_NEAR(std::fmod(wind.transform().localEulerAngles().y, 360.0f), 0, 0.05f);
}

TEST_F(TweenTest, ScaledTweensHoldAtTimeScaleZeroAndUnscaledOnesGoOn) {
    auto& a = object("Scaled");
    auto& b = object("Unscaled");
    moveTo(a.transform(), {2, 0, 0}, 1);
    moveTo(b.transform(), {2, 0, 0}, 1).setUnscaled();
    // With the game clock stopped, the scaled tween gets no time at all, while the unscaled one
    // covers half of its 2 units in the 0.5 s.
    pf::Time::setTimeScale(0);
    seconds(0.5);
    expectNear(a.transform().position(), {0, 0, 0});
    expectNear(b.transform().position(), {1, 0, 0});
    // The scale is set through a static call and not through the fixture, so it is put back before
    // the test ends.
    pf::Time::setTimeScale(1);
}

TEST_F(TweenTest, ACallbackMayStartTheNextTween) {
    auto& cam = object("Camera");
    bool back = false;
    moveTo(cam.transform(), {0, 0, 4}, 0.5).onComplete([&] {
        // Made while the update that finished the first tween is still running, so the tween list
        // must bear growing in the middle of a pass.
        moveTo(cam.transform(), {0, 0, 0}, 0.5).onComplete([&] { back = true; });
    });
    seconds(0.5);
    expectNear(cam.transform().position(), {0, 0, 4});
    seconds(0.3);  // the second one, made in the last frame, has moved in each of these
    // Nine frames are 0.3 of 0.5 s: 4 - 4 * 0.6 = 1.6. Being a frame late would give about 1.87
    // and fail.
    EXPECT_NEAR(cam.transform().position().z, 1.6f, kTol);
    seconds(0.5);
    EXPECT_TRUE(back);
    expectNear(cam.transform().position(), {0, 0, 0});
}

TEST_F(TweenTest, KillingEveryTweenFromACallbackIsSafe) {
    std::vector<pf::GameObject*> objs;
    for (int i = 0; i < 5; ++i) objs.push_back(&object("O" + std::to_string(i)));
    int completions = 0;
    moveTo(objs[0]->transform(), {1, 0, 0}, 0.1).onComplete([&] {
        ++completions;
        // The tween whose callback this is must not be completed a second time, so the total is
        // five: itself once and each of the others once.
        tweens().killAll(true);  // completes the other four from inside the update
    });
    for (int i = 1; i < 5; ++i) moveTo(objs[i]->transform(), {2, 0, 0}, 5).onComplete([&] { ++completions; });
    seconds(0.5);
    EXPECT_EQ(completions, 5);
    EXPECT_EQ(tweens().count(), 0);
    for (int i = 1; i < 5; ++i) expectNear(objs[i]->transform().position(), {2, 0, 0});
}

TEST_F(TweenTest, RelativeAndZeroDurationAndValueTweens) {
    auto& go = object("Box", {1, 1, 1});
    // The target is an offset from the start, so (1, 1, 1) ends at (1, 3, 1).
    moveTo(go.transform(), {0, 2, 0}, 1).setRelative();
    // Lies outside 10 to 20, so a setter that is never called cannot pass for a value of the
    // tween.
    double v = -1;
    int done = 0;
    // A duration of 0 must give the end value, 20, and complete once, with no division by the
    // duration spoiling the result.
    tweenValue(10, 20, 0, [&](double x) { v = x; }).onComplete([&] { ++done; });
    seconds(1);
    expectNear(go.transform().position(), {1, 3, 1});
    EXPECT_EQ(v, 20);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, MovesAlongAPathAtEvenSpeedFacingAhead) {
    // The path is 8 long and takes 2 s, so the walker covers 4 units a second: 2 after half a
    // second, and 6 after 1.5 s, which is 2 into the second leg.
    auto path = std::make_shared<Path>(std::vector<pf::Vec3>{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}}, Path::Kind::Linear);
    auto& pet = object("Walker");
    PathOptions opts;
    opts.orientToPath = true;
    auto tw = moveAlongPath(pet.transform(), path, 2, opts);
    seconds(0.5);  // a quarter: halfway up the first leg, facing +z
    expectNear(pet.transform().position(), {0, 0, 2});
    EXPECT_NEAR(pet.transform().eulerAngles().y, 0, 1);
    seconds(1);  // three quarters: halfway along the second leg, facing +x
    expectNear(pet.transform().position(), {2, 0, 4});
    EXPECT_NEAR(pet.transform().eulerAngles().y, 90, 1);
    seconds(0.5);
    expectNear(pet.transform().position(), {4, 0, 4});
    EXPECT_TRUE(tw.isComplete());
    h.log().clear();
    // A path with no points yields a handle that was never active, and the reason goes to the log.
    EXPECT_FALSE(moveAlongPath(pet.transform(), std::make_shared<Path>(), 1).active());
    EXPECT_TRUE(h.log().contains("empty path"));
}

TEST_F(TweenTest, PathMotionRestartsFromTheBeginningAndPauses) {
    auto& pet = object("Pet");
    auto& motion = pet.add<PathMotion>();
    // Six units in 3 s is 2 a second, so the pause one second in holds the pet at x = 2.
    motion.path = std::make_shared<Path>(std::vector<pf::Vec3>{{0, 0, 0}, {6, 0, 0}}, Path::Kind::Linear);
    motion.duration = 3;
    EXPECT_EQ(motion.pathDuration(), 3);
    motion.restart();
    seconds(1);
    expectNear(pet.transform().position(), {2, 0, 0});
    motion.togglePause();
    EXPECT_FALSE(motion.isPlaying());
    seconds(1);
    expectNear(pet.transform().position(), {2, 0, 0});
    motion.restart();
    // No frame runs between the restart and this check: restart() itself must place the object. It
    // also lifts the pause, as the next check shows.
    expectNear(pet.transform().position(), {0, 0, 0});  // back at the start at once
    EXPECT_TRUE(motion.isPlaying());
    seconds(3);
    expectNear(pet.transform().position(), {6, 0, 0});
    EXPECT_FALSE(motion.isPlaying());
}

}  // namespace
