// Engine semantics the game's components rely on: wake/start order, disable on unload,
// handles after destroy, delayed calls by name, routines across time scale 0, events.
#include <gtest/gtest.h>

#include "platform/core/event.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

using namespace pf;

namespace {

// Where the probes write. It is null outside a test, so hooks that run while the fixture's world
// is torn down are dropped.
std::vector<std::string>* gCalls = nullptr;
void note(const std::string& s) {
    if (gCalls) gCalls->push_back(s);
}

// Records each hook as its id, a dot and the hook's name, so a test can compare the whole order as
// one list. The id is read when the hook runs, not when the component is added.
class Probe : public Component {
public:
    std::string id;
    int ticks = 0;
    // Starts at a value no test passes in, so a call that never arrived shows.
    int argValue = -1;
    std::string textValue;
    void awake() override { note(id + ".awake"); }
    void onEnable() override { note(id + ".enable"); }
    void start() override { note(id + ".start"); }
    // Logs the first update alone, which keeps the lists short however many frames a test runs;
    // ticks goes on counting.
    void update() override {
        if (ticks++ == 0) note(id + ".update");
    }
    void onDisable() override { note(id + ".disable"); }
    void onDestroy() override { note(id + ".destroy"); }
    void onApplicationPause(bool p) override { note(id + (p ? ".pause" : ".resume")); }

    void Ping() { note(id + ".Ping"); }
    void TakeInt(int v) { argValue = v; }
    void TakeText(std::string s) { textValue = s; }
};

// Ties the strings to the members. Invoke, sendMessage and callMethod find their target by these
// names.
const Methods<Probe> kProbeMethods{
    "Probe", {{"Ping", &Probe::Ping}, {"TakeInt", &Probe::TakeInt}, {"TakeText", &Probe::TakeText}}};
const auto kPing = MethodName::of<Probe>("Ping");
const auto kTakeInt = MethodName::of<Probe>("TakeInt");

struct Frames {
    World world;
    // One frame. Starts come before updates so that a component has started before its first
    // update, and the flush comes last so that an object destroyed during the frame stays alive
    // until its end. With the default step, 15 calls make half a second.
    void step(float dt = 1.0f / 30) {
        world.clock().beginFrame(dt, dt);
        world.runStarts();
        world.update();
        world.runRoutinesAndDelayedCalls();
        world.lateUpdate();
        world.flushDestroyed();
    }
};

class CoreTest : public ::testing::Test {
protected:
    // Recording begins here, and TearDown ends it before the members are destroyed.
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    std::vector<std::string> calls;
    Frames f;
    // Outside a build the component wakes inside add(), before the id is set, and logs ".awake"
    // with no name. Tests that compare names at wake time therefore use a build or clear calls
    // first.
    Probe& probe(GameObject& go, const std::string& id) {
        auto& p = go.add<Probe>();
        p.id = id;
        return p;
    }
};

}  // namespace

TEST_F(CoreTest, SceneWakesEveryActiveObjectBeforeAnyStart) {
    f.world.beginBuild();
    GameObject& a = f.world.create("A");
    // The id is set after add(), as a scene sets fields; inside a build nothing has woken yet.
    probe(a, "a");
    GameObject& b = f.world.create("B");
    probe(b, "b");
    GameObject& hidden = f.world.create("Hidden");
    probe(hidden, "h");
    // Switched off before the build ends, so endBuild passes it over and its awake waits for the
    // first activation.
    hidden.setActive(false);
    f.world.endBuild();
    // Each object is woken and enabled before the next one, and nothing starts until a frame runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable"}));
    f.step();
    // All the starts come before the first update, so an update can rely on the others having
    // started.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable", "a.start", "b.start",
                                               "a.update", "b.update"}));
    calls.clear();
    hidden.setActive(true);  // an object activated later wakes then
    EXPECT_EQ(calls, (std::vector<std::string>{"h.awake", "h.enable"}));
}

TEST_F(CoreTest, DisabledComponentStartsOnlyWhenEnabled) {
    GameObject& a = f.world.create("A");
    // The build delays the wake until after setEnabled(false); otherwise the probe would be
    // enabled while being added.
    f.world.beginBuild();
    Probe& p = probe(a, "p");
    p.setEnabled(false);
    f.world.endBuild();
    f.step();
    // Awake depends on the object being active, not on the component being enabled. Enable, start
    // and update wait for the component.
    EXPECT_EQ(calls, (std::vector<std::string>{"p.awake"}));
    p.setEnabled(true);
    f.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"p.awake", "p.enable", "p.start", "p.update"}));
}

TEST_F(CoreTest, DeactivateDestroyAndUnloadDisable) {
    SceneRegistry reg;
    // The scene's content is made when the scene loads, not when it is registered.
    reg.add("One", [&](Scene& s) { probe(s.create("X"), "x"); });
    reg.add("Two", [&](Scene& s) { probe(s.create("Y"), "y"); });
    SceneManager sm(f.world, reg);
    ASSERT_TRUE(sm.loadNow("One"));
    // Uses up the start and the one logged update of x, so the later step adds nothing to the
    // list.
    f.step();
    GameObject* x = f.world.find("X");
    ASSERT_TRUE(x);
    // After going off and on again, x must still be disabled exactly once by the unload.
    x->setActive(false);
    x->setActive(true);
    calls.clear();
    // This only asks for the change. The old scene stays through the next step, and endOfFrame
    // does the swap.
    sm.loadScene("Two");
    f.step();
    sm.endOfFrame();
    // The old scene is fully disabled and destroyed before the new one wakes, so the two never
    // overlap.
    EXPECT_EQ(calls, (std::vector<std::string>{"x.disable", "x.destroy", "y.awake", "y.enable"}));
    EXPECT_EQ(sm.activeSceneName(), "Two");
    EXPECT_EQ(f.world.find("X"), nullptr);
}

TEST_F(CoreTest, HandlesReadEmptyAfterDeferredDestroy) {
    GameObject& go = f.world.create("Doomed");
    Probe& p = probe(go, "d");
    Ref<Probe> ref(p);
    Ref<GameObject> objRef(go);
    f.world.destroy(go);
    EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
    // The flush at the end of the step is what empties both handles.
    f.step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(CoreTest, ChildrenDieWithParentAndLookupsSkipInactive) {
    GameObject& parent = f.world.create("Parent");
    GameObject& child = f.world.create("Child", &parent);
    child.tag = "Player";
    Ref<GameObject> childRef(child);
    // A slash walks from parent to child; a plain name, as used further down, finds a child
    // without its path.
    EXPECT_EQ(f.world.find("Parent/Child"), &child);
    EXPECT_EQ(f.world.findWithTag("Player"), &child);
    // The child's own active flag is untouched; being under an inactive parent is enough to hide
    // it from world lookups.
    parent.setActive(false);
    EXPECT_EQ(f.world.find("Child"), nullptr);
    EXPECT_EQ(f.world.findWithTag("Player"), nullptr);
    EXPECT_EQ(parent.transform().find("Child"), &child.transform()) << "children are found even when inactive";
    // Destroying the parent alone must empty the child's handle too.
    f.world.destroy(parent);
    f.step();
    EXPECT_FALSE(childRef);
}

TEST_F(CoreTest, TagLookupKeepsCreationOrder) {
    for (int i = 0; i < 5; ++i) f.world.create("Card" + std::to_string(i)).tag = "Card";
    auto all = f.world.findAllWithTag("Card");
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(all[static_cast<size_t>(i)]->name, "Card" + std::to_string(i));
}

TEST_F(CoreTest, DelayedCallsCancelByNameAndStopAtTimeScaleZero) {
    GameObject& go = f.world.create("Timer");
    Probe& p = probe(go, "t");
    p.invoke(kPing, 0.1f);
    p.invoke(kPing, 0.1f);
    // One cancel removes both pending calls of that name.
    p.cancelInvoke(kPing);
    EXPECT_FALSE(p.isInvoking(kPing));
    p.invoke(kPing, 0.1f);
    f.world.clock().setTimeScale(0);
    // Scaled time stands still, so these ten frames bring the 0.1 s call no nearer.
    for (int i = 0; i < 10; ++i) f.step();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "t.Ping"), 0);
    f.world.clock().setTimeScale(1);
    // Four frames make about 0.133 s, just past the delay. A count of three would mean that the
    // cancelled calls had survived.
    for (int i = 0; i < 4; ++i) f.step();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "t.Ping"), 1);
}

TEST_F(CoreTest, RepeatingCallAndUnknownNameIsLogged) {
    GameObject& go = f.world.create("Timer");
    Probe& p = probe(go, "r");
    p.invokeRepeating(kPing, 0.1f, 0.1f);
    for (int i = 0; i < 15; ++i) f.step();  // 0.5 s
    // Half a second has room for calls at 0.1, 0.2, 0.3, 0.4 and 0.5 s. The last falls right on
    // the edge, where float rounding may push it into the next frame, so four are enough.
    EXPECT_GE(std::count(calls.begin(), calls.end(), "r.Ping"), 4);
    log::Capture cap;
    // An unknown name is reported in the log instead of stopping the game.
    p.invoke(MethodName::fromData("NoSuchThing"), 0.1f);
    EXPECT_TRUE(cap.contains("NoSuchThing"));
}

TEST_F(CoreTest, NamedCallsConvertArguments) {
    GameObject& go = f.world.create("Target");
    Probe& p = probe(go, "n");
    struct Case {
        Arg arg;
        int expected;
    };
    // Floats are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and a string is parsed as a
    // number.
    for (const Case& c : {Case{int32_t{7}, 7}, Case{2.9f, 2}, Case{-2.9f, -2}, Case{std::string("13"), 13}}) {
        ASSERT_TRUE(callMethod(p, "TakeInt", c.arg));
        EXPECT_EQ(p.argValue, c.expected);
    }
    callMethod(p, "TakeText", std::string("Robot"));
    EXPECT_EQ(p.textValue, "Robot");
    // The result is the number of components that took the message: one here, and zero for a name
    // nobody has, which is not an error.
    EXPECT_EQ(go.sendMessage(kTakeInt, 100.0f), 1);
    EXPECT_EQ(p.argValue, 100);
    EXPECT_EQ(go.sendMessage(MethodName::fromData("Nobody")), 0);
    log::Capture cap;
    EXPECT_FALSE(callMethod(p, "Missing"));
    EXPECT_TRUE(cap.contains("Missing"));
}

namespace {
// The counter reads 1 at once, 2 after the wait and 3 one frame later, so its value tells where
// the routine stands. It is held by pointer and must outlive the routine.
Routine countSteps(int* counter, float wait) {
    ++*counter;
    co_await waitSeconds(wait);
    ++*counter;
    co_await nextFrame();
    ++*counter;
}
// The 2 is added only once the inner routine has run to its end.
Routine outer(int* counter, std::vector<int>* order) {
    order->push_back(1);
    co_await countSteps(counter, 0.05f);
    order->push_back(2);
}
}  // namespace

TEST_F(CoreTest, RoutinesWaitScaledTimeAndFreezeAtTimeScaleZero) {
    GameObject& go = f.world.create("R");
    Probe& p = probe(go, "r");
    int n = 0;
    p.startRoutine(countSteps(&n, 0.2f));
    EXPECT_EQ(n, 1) << "a routine runs at once up to its first wait";
    f.world.clock().setTimeScale(0);
    // Thirty frames would be a full second at normal speed, far beyond the 0.2 s wait.
    for (int i = 0; i < 30; ++i) f.step();
    EXPECT_EQ(n, 1);
    f.world.clock().setTimeScale(1);
    // Six frames of 1/30 s make up the 0.2 s wait. The step after them covers nextFrame.
    for (int i = 0; i < 6; ++i) f.step();
    EXPECT_EQ(n, 2);
    f.step();
    EXPECT_EQ(n, 3);
}

TEST_F(CoreTest, RoutineWaitsForChildAndDiesWithDeactivation) {
    GameObject& go = f.world.create("R");
    Probe& p = probe(go, "r");
    int n = 0;
    std::vector<int> order;
    RoutineHandle h = p.startRoutine(outer(&n, &order));
    // More than enough: the child needs two frames for its 0.05 s and one more for nextFrame.
    for (int i = 0; i < 10; ++i) f.step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(h.done());

    int m = 0;
    p.startRoutine(countSteps(&m, 1.0f));
    // Activating the object again does not bring back a routine that deactivation stopped. The 60
    // frames last 2 s, twice its wait, so a surviving routine would have moved on.
    go.setActive(false);
    go.setActive(true);
    for (int i = 0; i < 60; ++i) f.step();
    EXPECT_EQ(m, 1) << "deactivation stops routines";

    bool flag = false;
    int k = 0;
    // The pointers are passed as parameters because a coroutine copies those into its own frame.
    // Captures would live in the temporary lambda, which is gone by the time the routine resumes.
    p.startRoutine([](bool* ready, int* count) -> Routine {
        co_await waitUntil([ready] { return *ready; });
        ++*count;
    }(&flag, &k));
    f.step();
    EXPECT_EQ(k, 0);
    flag = true;
    f.step();
    EXPECT_EQ(k, 1);
}

TEST_F(CoreTest, EventsSnapshotAndRemoveByIdentity) {
    GameObject& go = f.world.create("E");
    Probe& a = probe(go, "a");
    Event<int> ev;
    std::vector<int> seen;
    // Captured by reference: the first handler needs the id of the second, which does not exist
    // until that one is added below.
    uint64_t second = 0;
    ev.add([&](int v) {
        seen.push_back(v);
        ev.remove(second);  // removing another handler during dispatch
    });
    second = ev.add([&](int v) { seen.push_back(v * 10); });
    ev(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 10})) << "the dispatch calls the list as it was";
    // The removal takes effect from this dispatch on, so 20 is missing from the list.
    ev(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));

    Event<int> memberEv;
    memberEv.add(&a, &Probe::TakeInt);
    memberEv.add(&a, &Probe::TakeInt);
    // The same member was added twice, and one remove takes away one entry, not both.
    memberEv.remove(&a, &Probe::TakeInt);
    EXPECT_EQ(memberEv.size(), 1u);
    memberEv(5);
    EXPECT_EQ(a.argValue, 5);
    // Destroyed without unsubscribing, so the event itself must notice that its target is gone.
    f.world.destroy(go);
    f.step();
    memberEv(6);  // must not touch the destroyed subscriber
    SUCCEED();
}

TEST_F(CoreTest, CopiesAreNamedCloneAndWakeAtOnce) {
    GameObject& tmpl = f.world.create("Wolf_1");
    probe(tmpl, "w");
    f.world.create("Eye", &tmpl);
    calls.clear();
    GameObject& copy = f.world.instantiate(tmpl, {1, 2, 3}, math::identity());
    EXPECT_EQ(copy.name, "Wolf_1(Clone)");
    EXPECT_NE(copy.transform().find("Eye"), nullptr);
    // The copy logs its name at wake, so the fields were copied before awake ran. Start is missing
    // because it waits for a frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"w.awake", "w.enable"}));
    EXPECT_TRUE(math::sameVector(copy.transform().position(), {1, 2, 3}));
}

TEST_F(CoreTest, ApplicationPauseReachesAwakeComponents) {
    GameObject& go = f.world.create("P");
    Probe& p = probe(go, "p");
    // Pause is delivered to components that are awake, so being disabled does not stop it.
    p.setEnabled(false);
    f.world.applicationPause(true);
    f.world.applicationPause(false);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.pause"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.resume"), 1);
}

TEST(MathTest, EulerConventions) {
    struct Case {
        Vec3 euler;
        Vec3 in;
        Vec3 out;
    };
    // Positive yaw turns +Z toward +X; positive pitch turns +Z down.
    for (const Case& c : {Case{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}}, Case{{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
                          Case{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}}, Case{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}}) {
        Vec3 r = math::euler(c.euler) * c.in;
        // The second test allows for the small error that sine and cosine leave where an exact
        // zero is expected.
        EXPECT_TRUE(math::sameVector(r, c.out) || math::distance(r, c.out) < 1e-5f) << math::toString(r);
    }
    // Angles come back in the range from 0 to 360, so the yaw of -45 returns as 315.
    Vec3 back = math::eulerAngles(math::euler({30, -45, 10}));
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 315, 1e-3);
    EXPECT_NEAR(back.z, 10, 1e-3);
}

TEST(MathTest, RoundingAndRandomRanges) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(math::roundToInt(2.5f), 2);
    EXPECT_EQ(math::roundToInt(3.5f), 4);
    // Cuts toward zero; rounding down would give -3.
    EXPECT_EQ(math::truncToInt(-2.7f), -2);
    // The same seed must give the same sequence, so the two are compared draw by draw.
    Random a(42), b(42);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int v = a.range(-15, 15);
        EXPECT_EQ(v, b.range(-15, 15));
        // The lower bound can be drawn and the upper one cannot, which leaves 30 values. In 2000
        // draws the lowest is practically certain to appear.
        EXPECT_GE(v, -15);
        EXPECT_LT(v, 15);
        sawLow |= v == -15;
    }
    EXPECT_TRUE(sawLow);
}

TEST(TimeTest, TicksAndDates) {
    DateTime d{2024, 2, 29, 13, 5, 9, 0};
    EXPECT_EQ(DateTime::fromTicks(d.ticks()).iso(), "2024-02-29T13:05:09");
    // Ticks count from the first day of year 1, in steps of 100 nanoseconds.
    EXPECT_EQ((DateTime{1, 1, 1}.ticks()), 0);
    // 738885 days lie between year 1 and this date, at 864000000000 ticks a day.
    EXPECT_EQ((DateTime{2024, 1, 1}.ticks()), 638396640000000000LL);
    // Seven decimals are exactly one tick, so this form loses nothing when parsed again.
    EXPECT_EQ((DateTime{2001, 3, 4}.roundTrip()), "2001-03-04T00:00:00.0000000");
    DateTime parsed;
    ASSERT_TRUE(DateTime::parse("2001-03-04T00:00:00.0000000", parsed));
    EXPECT_EQ(parsed.ticks(), (DateTime{2001, 3, 4}.ticks()));
    // The day is checked against its month rather than rolled over into March.
    EXPECT_FALSE(DateTime::parse("2001-02-30T00:00:00", parsed));
    EXPECT_EQ(DateTime::daysInMonth(2023, 2), 28);
    EXPECT_EQ((DateTime{2024, 12, 31}.dayOfYear()), 366);
}

TEST(LogTest, ControlCharactersAreEscapedInEveryLine) {
    struct Case {
        std::string text, shown;
    };
    // Control characters and DEL are shown as escapes, while tabs and UTF-8 text pass unchanged.
    // The string with a zero byte needs an explicit length of 5, or it would end at that byte.
    const Case cases[] = {{"a\nb", "a\\nb"},
                          {"end\r\n", "end\\r\\n"},
                          {"\x1b[2Jclear", "\\x1b[2Jclear"},
                          {std::string("nul\0x", 5), "nul\\x00x"},
                          {"del\x7f", "del\\x7f"},
                          {"tab\tstays", "tab\tstays"},
                          {"Grüße 你好", "Grüße 你好"}};
    for (const Case& c : cases) {
        log::Capture cap;
        log::warning("key \"{}\"", c.text);
        // One message must stay one line, even when its text contains line breaks.
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].text, "key \"" + c.shown + "\"");
    }
}
