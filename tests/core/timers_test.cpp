// The world's own timers keep their due times at full resolution: a delayed call, a timed
// destroy, a routine's wait and a tween fire in the same frame whatever the game time they
// start at (a float holds 1,000,000 s only to 0.0625 s, two frames, and 10,000,000 s to 1 s).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/kits/tween.h"

using namespace pf;

namespace {

constexpr double kFrame = 1.0 / 30;  // the headless loop's frame, as the engine runs it

class Timed : public Component {
public:
    int pings = 0;
    void Ping() { ++pings; }
};

const Methods<Timed> kTimedMethods{"Timed", {{"Ping", &Timed::Ping}}};
const auto kPing = MethodName::of<Timed>("Ping");

// A world whose clock has reached `start` (one long frame), stepped as the engine does.
struct Clocked {
    World world;
    explicit Clocked(double start) { world.clock().beginFrame(start, start); }
    void step() {
        world.clock().beginFrame(kFrame, kFrame);
        world.runStarts();
        world.update();
        world.runRoutinesAndDelayedCalls();
        world.lateUpdate();
        world.flushDestroyed();
    }
};

Routine waitScaled(float seconds, bool* done) {
    co_await waitSeconds(seconds);
    *done = true;
}
Routine waitReal(float seconds, bool* done) {
    co_await waitSecondsRealtime(seconds);
    *done = true;
}

struct Fired {
    int invoke = -1, destroy = -1, scaled = -1, real = -1, tween = -1;
    std::vector<int> repeats;
};

// The frame (counted from the one the timers start in) in which each kind first fires.
Fired framesUntilFired(double start, float delay, int frames) {
    Clocked c(start);
    GameObject& go = c.world.create("Timer");
    Timed& t = go.add<Timed>();
    GameObject& doomedObject = c.world.create("Doomed");
    Ref<GameObject> doomed(doomedObject);
    c.world.destroy(doomedObject, delay);
    t.invoke(kPing, delay);
    bool scaledDone = false, realDone = false, tweenDone = false;
    t.startRoutine(waitScaled(delay, &scaledDone));
    t.startRoutine(waitReal(delay, &realDone));
    std::function<void(float)> apply = [&tweenDone](float v) { tweenDone = v >= 1; };
    t.startRoutine(kits::tween(delay, apply));
    GameObject& other = c.world.create("Repeater");
    Timed& r = other.add<Timed>();
    r.invokeRepeating(kPing, delay, delay);
    Fired f;
    for (int n = 1; n <= frames; ++n) {
        const int before = r.pings;
        c.step();
        if (f.invoke < 0 && t.pings > 0) f.invoke = n;
        if (f.destroy < 0 && !doomed) f.destroy = n;
        if (f.scaled < 0 && scaledDone) f.scaled = n;
        if (f.real < 0 && realDone) f.real = n;
        if (f.tween < 0 && tweenDone) f.tween = n;
        if (r.pings > before) f.repeats.push_back(n);
    }
    return f;
}

}  // namespace

TEST(TimerResolutionTest, TimersFireInTheSameFrameAtAnyGameTime) {
    // At 30 frames a second a due time t is reached in frame ceil(30 t): whole milliseconds
    // keep that exact here.
    auto frameOf = [](int ms) { return (ms * 30 + 999) / 1000; };
    const int delaysMs[] = {50, 100, 250, 1000, 2500};
    const double starts[] = {0, 86'400, 1e6, 1e7};
    for (int ms : delaysMs) {
        const int frame = frameOf(ms);
        const std::vector<int> repeats{frameOf(ms), frameOf(2 * ms), frameOf(3 * ms), frameOf(4 * ms)};
        for (double start : starts) {
            SCOPED_TRACE("delay " + std::to_string(ms) + " ms after " + std::to_string(start) + " s");
            Fired f = framesUntilFired(start, static_cast<float>(ms) / 1000, repeats.back() + 1);
            EXPECT_EQ(f.invoke, frame);
            EXPECT_EQ(f.destroy, frame);
            EXPECT_EQ(f.scaled, frame);
            EXPECT_EQ(f.real, frame);
            EXPECT_EQ(f.tween, frame);
            // A repeating call keeps to its period, not drifting from it.
            EXPECT_EQ(f.repeats, repeats);
        }
    }
}

TEST(TimerResolutionTest, RepeatsAndLongTweensDoNotDrift) {
    // 0.1 s repeats for an hour of frames, after a day: the 36,000th call lands on its frame.
    Clocked c(86'400);
    Timed& r = c.world.create("Repeater").add<Timed>();
    r.invokeRepeating(kPing, 0.1f, 0.1f);
    bool ended = false;
    int endedAt = -1;
    std::function<void(float)> apply = [&ended](float v) { ended = v >= 1; };
    r.startRoutine(kits::tween(1000, apply));
    for (int n = 1; n <= 108'000; ++n) {
        c.step();
        if (n % 3 == 0) {
            ASSERT_EQ(r.pings, n / 3) << "frame " << n;
        }
        if (ended && endedAt < 0) endedAt = n;
    }
    EXPECT_EQ(endedAt, 30'000) << "a 1,000 s tween ends after 30,000 frames of 1/30 s";
}
