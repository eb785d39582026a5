// Animator controllers: what the pet, its companions and the panels rely on — names checked at
// load, triggers latched until a transition takes them, tags of the current and next state,
// exit times independent of the frame rate, events calling named operations, behaviours.
#include "platform/anim/anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

// Points at the running fixture's notes between SetUp and TearDown and is null otherwise. note()
// then does nothing, so a callback that runs while the fixture is torn down cannot write into a
// vector that is going away.
std::vector<std::string>* gNotes = nullptr;
void note(const std::string& s) {
    if (gNotes) gNotes->push_back(s);
}

// Receives animation events the way the pet controller does.
class Receiver : public Component {
public:
    // The argument comes from the event's "int" in the asset, so Idle's event with "int": 7 leaves
    // the note "IdleAnimation 7".
    void IdleAnimation(int type) { note("IdleAnimation " + std::to_string(type)); }
    void EyeClose() { note("EyeClose"); }
    void Note(std::string s) { note("Note " + s); }
    // Calls back into the animator that is still delivering this event, so its update has to cope
    // with the state changing under it.
    void Replay() { getComponent<Animator>()->play("Listen"); }
    // Destroys the object that holds both this receiver and the animator delivering the event.
    // Nothing may touch either of them once this returns.
    void Vanish() { world().destroyImmediate(gameObject()); }
};
// Ties the strings an asset writes under "function" to member functions. A name has to be in this
// table to be reachable from an event; kPet's "Nobody" is not, which gives the "has no receiver"
// line counted below.
const Methods<Receiver> kReceiverMethods{"Receiver",
                                         {{"IdleAnimation", &Receiver::IdleAnimation},
                                          {"EyeClose", &Receiver::EyeClose},
                                          {"Note", &Receiver::Note},
                                          {"Replay", &Receiver::Replay},
                                          {"Vanish", &Receiver::Vanish}}};

// Notes the order in which states are left and entered. It acts where an asset lists "Recorder"
// under a state's behaviours; kPet lists none, so its notes hold events alone.
class Recorder : public StateBehaviour {
public:
    void onStateEnter(Animator&, const AnimatorStateInfo& s, int) override { note("enter " + s.name); }
    void onStateExit(Animator&, const AnimatorStateInfo& s, int) override { note("exit " + s.name); }
};

// Picks the machine's variant on entry, as a random-variant behaviour would.
class PickVariant : public StateBehaviour {
public:
    // Stands unless the asset gives the behaviour a "value" field, which setField writes during
    // loading.
    int32_t value = 1;
    // Runs before the machine's entries are tested, so the Pick written here already decides which
    // one is taken. With value 2 the entry to V2 holds; with Pick left at 0 the machine would
    // start in its default, V1.
    void onStateMachineEnter(Animator& a, const StateMachineInfo& m, int) override {
        note("machine " + m.name);
        a.setInteger("Pick", value);
    }
    // Returns false for another field name, without trying the conversion, and also when the value
    // does not convert. A false here makes the whole asset fail to load, as the "Range" case in
    // BadAssetsFailWithTheOffendingName expects.
    bool setField(std::string_view name, const Arg& v) override { return name == "value" && argTo(v, value); }
};

// Registered during static initialisation, so both names are known before the first test parses an
// asset. An unregistered name such as "SleepAnim" is a load error.
const RegisterStateBehaviour<Recorder> kRecorder{"Recorder"};
const RegisterStateBehaviour<PickVariant> kPickVariant{"PickVariant"};

// A cut-down pet controller: touch reactions by trigger + int, a listening pose by bool,
// a big action reachable from any state.
const char* kPet = R"({
  "parameters": [
    {"name": "EnterTouch", "type": "trigger"}, {"name": "EnterAction", "type": "trigger"},
    {"name": "TouchType", "type": "int"}, {"name": "ActionType", "type": "int"},
    {"name": "Listen", "type": "bool"}, {"name": "MoveSpeed", "type": "float", "default": 0.5}
  ],
  "layers": [{
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "tag": "Idle", "length": 1, "loop": true,
       "events": [{"time": 0.5, "function": "IdleAnimation", "int": 7}]},
      {"name": "Listen", "tag": "Talk", "length": 1, "loop": true},
      {"name": "touchHead", "tag": "PartsAni", "length": 1,
       "events": [{"time": 0, "function": "Note", "string": "head"}]},
      {"name": "touchBelly", "tag": "PartsAni", "length": 1},
      {"name": "action1", "tag": "BigAction", "length": 2,
       "events": [{"seconds": 2, "function": "EyeClose"}, {"time": 0.25, "function": "Nobody"}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "touchHead", "duration": 0.2, "conditions": [
        {"parameter": "EnterTouch", "mode": "trigger"}, {"parameter": "TouchType", "mode": "equals", "value": 1}]},
      {"from": "Idle", "to": "touchBelly", "duration": 0.2, "conditions": [
        {"parameter": "EnterTouch", "mode": "trigger"}, {"parameter": "TouchType", "mode": "equals", "value": 2}]},
      {"from": "Idle", "to": "Listen", "conditions": [{"parameter": "Listen", "mode": "true"}]},
      {"from": "Listen", "to": "Idle", "conditions": [{"parameter": "Listen", "mode": "false"}]},
      {"from": "touchHead", "to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.25},
      {"from": "touchBelly", "to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.25},
      {"from": "any state", "to": "action1", "duration": 0.1, "conditions": [
        {"parameter": "EnterAction", "mode": "trigger"}, {"parameter": "ActionType", "mode": "equals", "value": 1}]},
      {"from": "action1", "to": "Idle", "hasExitTime": true, "exitTime": 1}
    ]
  }]
})";

// Gives each test its own world, animator system and notes, and a hand-driven clock: time passes
// when a test calls step() or drives the clock itself. What a test sees between two steps is
// therefore the direct effect of its calls on the animator.
class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNotes = &notes;
        world.setService(&system);
    }
    // Both settings are global and would leak into the next test. Tests that turn tracing on rely
    // on this to turn it off again.
    void TearDown() override {
        gNotes = nullptr;
        log::setTracing(false);
    }

    // Parses anew on each call, so two calls with the same text give two separate controllers.
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failed
    // parse the caller gets null.
    std::shared_ptr<AnimatorController> controller(const char* json, const char* name = "Pet") {
        auto c = AnimatorController::parse(json, name);
        EXPECT_TRUE(c) << "test asset " << name << " must load";
        return c;
    }
    // Builds an object with a receiver and an animator running the given asset. The name goes to
    // the object alone: the controller is called "Pet" whatever is passed here. The world owns the
    // animator, so the reference is good until the object is destroyed.
    Animator& pet(const char* json = kPet, const char* name = "Pet") {
        auto& go = world.create(name);
        go.add<Receiver>();
        auto& a = go.add<Animator>();
        a.setController(controller(json));
        return a;
    }
    // Runs whole frames in a fixed order: clock, starts, component updates, animators, routines,
    // late updates, and last the pending destructions. Values a test sets before step() are
    // therefore seen by the animators in that same frame.
    void step(float dt = 0.1f, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.clock().beginFrame(dt, dt);
            world.runStarts();
            world.update();
            // Takes the clock's delta rather than dt, so the time scale applies: with a scale of 0
            // the animators get 0 seconds however large dt is.
            system.update(world.clock().deltaTime());
            world.runRoutinesAndDelayedCalls();
            world.lateUpdate();
            world.flushDestroyed();
        }
    }
    // During a transition this is still the state being left. The target shows up in
    // getNextStateInfo until the transition has finished.
    std::string state(const Animator& a) const { return a.getCurrentStateInfo(0).name; }

    // Declaration order matters here: system is built from world, so world has to come before it.
    std::vector<std::string> notes;
    World world;
    AnimatorSystem system{world};
};

}  // namespace

// ---- loading

struct BadAsset {
    const char* label;
    const char* json;
    // Mostly given with its quotes, so that "A" matches the quoted name and not some other letter
    // A in the message.
    const char* named;  // the log line must name it
};

// Each asset has one fault, and loading must return null with a single error that names both the
// asset and the culprit. Some faults are easy to overlook: the condition asks for G0 with a zero
// where Go is declared, the event time 1.5 lies past the state's end at 1, and 1e400 is beyond the
// largest double, about 1.8e308.
TEST(AnimLoadTest, BadAssetsFailWithTheOffendingName) {
    const BadAsset cases[] = {
        {"unknown parameter in a condition",
         R"({"parameters":[{"name":"Go","type":"trigger"}],"layers":[{"states":[{"name":"A"},{"name":"B"}],
             "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"G0","mode":"trigger"}]}]}]})",
         "\"G0\""},
        {"unknown target state",
         R"({"parameters":[{"name":"Go","type":"trigger"}],"layers":[{"states":[{"name":"A"}],
             "transitions":[{"from":"A","to":"Jump","conditions":[{"parameter":"Go","mode":"trigger"}]}]}]})",
         "\"Jump\""},
        {"unknown source state",
         R"({"layers":[{"states":[{"name":"A"}],"transitions":[{"from":"Idle","to":"A","hasExitTime":true}]}]})",
         "\"Idle\""},
        {"unknown default state", R"({"layers":[{"defaultState":"Sit","states":[{"name":"A"}]}]})", "\"Sit\""},
        {"mode that does not fit the kind",
         R"({"parameters":[{"name":"IDInt","type":"int"}],"layers":[{"states":[{"name":"A"},{"name":"B"}],
             "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"IDInt","mode":"true"}]}]}]})",
         "\"IDInt\""},
        {"transition with neither conditions nor exit time",
         R"({"layers":[{"states":[{"name":"A"},{"name":"B"}],"transitions":[{"from":"A","to":"B"}]}]})", "A -> B"},
        {"unknown behaviour", R"({"layers":[{"states":[{"name":"A","behaviours":["SleepAnim"]}]}]})", "\"SleepAnim\""},
        {"unknown behaviour field",
         R"({"layers":[{"states":[{"name":"A","behaviours":[{"type":"PickVariant","fields":{"Range":3}}]}]}]})",
         "\"Range\""},
        {"state declared twice", R"({"layers":[{"states":[{"name":"A"},{"name":"A"}]}]})", "\"A\""},
        {"event outside the state", R"({"layers":[{"states":[{"name":"A","events":[{"time":1.5,"function":"F"}]}]}]})",
         "event 0"},
        {"no layers", R"({"parameters":[]})", "layer"},
        {"malformed JSON", R"({"layers":[{"states":[{"name":"A"})", "malformed"},
        {"number no double holds", R"({"layers":[{"states":[{"name":"A","length":1e400}]}]})", "malformed"},
        {"wrong value type", R"({"layers":[{"states":[{"name":"A","length":"long"}]}]})", "\"length\""},
        {"not an object", R"([1,2,3])", "top level"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the count of one line covers this parse alone.
        log::Capture cap;
        EXPECT_EQ(AnimatorController::parse(c.json, "Broken"), nullptr) << c.label;
        // Must be an ASSERT, since the checks below read lines()[0].
        ASSERT_EQ(cap.lines().size(), 1u) << c.label;
        EXPECT_EQ(cap.lines()[0].level, log::Level::Error) << c.label;
        EXPECT_NE(cap.lines()[0].text.find("\"Broken\""), std::string::npos) << c.label << ": " << cap.lines()[0].text;
        EXPECT_NE(cap.lines()[0].text.find(c.named), std::string::npos) << c.label << ": " << cap.lines()[0].text;
    }
}

// Compares pointers, not contents: two cached loads must give the same object, while load() reads
// the asset again and gives a different one.
TEST(AnimLoadTest, ResourcesLoadFromTheAssetsRootAndAreCached) {
    AnimatorController::setAssetsRoot(std::filesystem::path(PET_SOURCE_DIR) / "tests/anim/data");
    auto a = AnimatorController::loadResource("Probe");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), "Probe");
    EXPECT_EQ(AnimatorController::loadResource("Probe"), a);
    EXPECT_NE(AnimatorController::load(AnimatorController::assetsRoot(), "Probe"), a);  // the uncached path
    {
        log::Capture cap;
        EXPECT_EQ(AnimatorController::loadResource("Missing"), nullptr);
        EXPECT_TRUE(cap.contains("Missing"));
    }
    {
        log::Capture cap;
        // Hands the assets directory itself to a call that wants a file; the log must say why it
        // cannot be read.
        EXPECT_EQ(AnimatorController::loadFile(AnimatorController::assetsRoot()), nullptr);
        EXPECT_TRUE(cap.contains("cannot be read: is a directory"));
    }
    // The root is static and outlives the test, so it is put back for whatever runs next.
    AnimatorController::setAssetsRoot("assets");
}

// ---- transitions

TEST_F(AnimTest, TriggerWithIntPicksTheTouchReactionAndBoolDrivesThePose) {
    Animator& a = pet();
    step();
    EXPECT_EQ(state(a), "Idle");

    // Two transitions leave Idle on the same trigger and the int tells them apart. Here 2 picks
    // touchBelly; the default 0 would match neither and leave the trigger latched.
    a.setInteger("TouchType", 2);
    a.setTrigger("EnterTouch");
    step();
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_EQ(a.getNextStateInfo(0).name, "touchBelly");
    EXPECT_FALSE(a.getBool("EnterTouch")) << "the transition consumed its trigger";
    // The transition lasts 0.2 s, so this second step of 0.1 s ends it. touchBelly has been
    // playing since the transition began and now stands at 0.2, which is why seven more steps
    // bring it to 0.9.
    step();
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_EQ(state(a), "touchBelly");
    step(0.1f, 7);  // 0.9 of 1 s: not yet at the exit time
    EXPECT_FALSE(a.isInTransition(0));
    // Two steps carry it from 0.9 past the exit time at 1. The way back to Idle takes 0.25 s, so
    // the transition is still under way here and ends within the next three steps.
    step(0.1f, 2);
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_EQ(a.getNextStateInfo(0).name, "Idle");
    step(0.1f, 3);
    EXPECT_EQ(state(a), "Idle");

    a.setBool("Listen", true);
    step();
    EXPECT_EQ(state(a), "Listen") << "a transition without duration switches in the same update";
    EXPECT_TRUE(a.getCurrentStateInfo(0).isTag("Talk"));
    a.setBool("Listen", false);
    step();
    EXPECT_EQ(state(a), "Idle");
}

TEST_F(AnimTest, TriggerStaysLatchedUntilATransitionUsesIt) {
    Animator& a = pet();
    a.setBool("Listen", true);
    step();
    ASSERT_EQ(state(a), "Listen");

    a.setInteger("TouchType", 1);
    a.setTrigger("EnterTouch");  // nothing leaves Listen on this trigger
    // For two seconds Listen tests its own transition, which asks for Listen to be false, and the
    // any-state one, which asks for EnterAction. Neither looks at EnterTouch, so it stays set.
    step(0.1f, 20);
    EXPECT_EQ(state(a), "Listen");
    EXPECT_TRUE(a.getBool("EnterTouch"));

    a.setBool("Listen", false);
    step();
    // Back in Idle within the update, where the latched trigger starts the head reaction.
    EXPECT_TRUE(a.isInTransition(0));
    EXPECT_EQ(a.getNextStateInfo(0).name, "touchHead");
    EXPECT_FALSE(a.getBool("EnterTouch"));

    a.resetTrigger("EnterAction");
    a.setTrigger("EnterAction");
    a.resetTrigger("EnterAction");
    // Makes the int half of the any-state condition hold, so the reset trigger is the one thing
    // that keeps action1 from starting during the next three seconds.
    a.setInteger("ActionType", 1);
    step(0.1f, 30);
    EXPECT_NE(state(a), "action1") << "a reset trigger starts nothing";
}

TEST_F(AnimTest, CurrentAndNextStateDuringATransition) {
    Animator& a = pet();
    step();
    a.setInteger("TouchType", 1);
    a.setTrigger("EnterTouch");
    step();
    ASSERT_TRUE(a.isInTransition(0));
    AnimatorStateInfo cur = a.getCurrentStateInfo(0), next = a.getNextStateInfo(0);
    EXPECT_TRUE(cur.isTag("Idle"));
    EXPECT_FALSE(cur.isTag("PartsAni"));
    EXPECT_TRUE(next.isName("touchHead"));
    EXPECT_EQ(next.tagHash, Animator::stringToHash("PartsAni"));
    EXPECT_EQ(next.nameHash, Animator::stringToHash("touchHead"));
    EXPECT_NE(Animator::stringToHash("PartsAni"), Animator::stringToHash("BigAction"));
    // The transition began in the last update and touchHead has had that whole 0.1 s: 0.1 of its
    // length of 1 s.
    EXPECT_NEAR(next.normalizedTime, 0.1f, 1e-5f) << "the target plays during the transition";

    step();
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_TRUE(a.getCurrentStateInfo(0).isTag("PartsAni"));
    // Outside a transition there is no next state, and the info returned says so through valid().
    EXPECT_FALSE(a.getNextStateInfo(0).valid());
}

TEST_F(AnimTest, AnyStateTransitionsComeFirstAndDoNotRestartThemselves) {
    Animator& a = pet();
    step();
    a.setInteger("ActionType", 1);
    a.setTrigger("EnterAction");
    a.setBool("Listen", true);  // Idle's own transition would also hold
    // Half of the 0.1 s transition, so it is still running and has a next state to ask for. A step
    // of 0.1 would already have finished it.
    step(0.05f);
    EXPECT_EQ(a.getNextStateInfo(0).name, "action1");
    step();
    ASSERT_EQ(state(a), "action1");

    float before = a.getCurrentStateInfo(0).normalizedTime;
    // action1 is now the current state and the target of the any-state transition at once. That
    // transition is passed over, so the state plays on and the trigger is not consumed.
    a.setTrigger("EnterAction");
    step();
    EXPECT_EQ(state(a), "action1");
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_GT(a.getCurrentStateInfo(0).normalizedTime, before);
    EXPECT_TRUE(a.getBool("EnterAction")) << "still latched: nothing has used it";
}

// Six steps of 0.25 s make 1.5 passes of a 1 s loop, and the time reads 1.5 rather than wrapping
// to 0.5. A quarter is exact in binary, so the sum carries no rounding error.
TEST_F(AnimTest, NormalizedTimeKeepsGrowingAcrossLoops) {
    Animator& a = pet();
    step(0.25f, 6);
    AnimatorStateInfo s = a.getCurrentStateInfo(0);
    EXPECT_EQ(s.name, "Idle");
    EXPECT_FLOAT_EQ(s.normalizedTime, 1.5f);
    EXPECT_TRUE(s.loop);
    EXPECT_FLOAT_EQ(s.length, 1.0f);
}

TEST_F(AnimTest, ALoopingStateKeepsItsPaceAfterAMillionPasses) {
    // A float holds 1,000,000 only to 0.0625, about two frames' share of this 1 s pass: the
    // state would stand still or jump. In double it moves by a frame's share and fires its
    // event once a pass.
    Animator& a = pet();
    step(0.1f);
    // Jumps to the start of pass 1,000,000 through play's normalized start time instead of
    // stepping there.
    a.play("Idle", 0, 1e6f);
    for (int frame = 1; frame <= 90; ++frame) {
        // Bypasses step(), whose dt is a float, and hands the animators the clock's double delta.
        // Thirty frames of 1/30 s make one pass, so after frames 30, 60 and 90 the time is up by
        // 1, 2 and 3. Each pass goes by the event at 0.5 once, giving the three notes.
        world.clock().beginFrame(1.0 / 30, 1.0 / 30);
        system.update(world.clock().deltaTimeAsDouble());
        if (frame % 30 == 0) {
            EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 1e6 + frame / 30, 1e-6) << "frame " << frame;
        }
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"IdleAnimation 7", "IdleAnimation 7", "IdleAnimation 7"}));
}

class AnimFrameRateTest : public AnimTest, public ::testing::WithParamInterface<float> {};

TEST_P(AnimFrameRateTest, ExitTimeStartsAtItsMomentWhateverTheFrameRate) {
    // With no defaultState given, the first state listed is where the controller starts, here A.
    // Its exit point is 0.5 of 2 s, so 1 s in.
    Animator& a = pet(R"({"layers":[{"states":[
        {"name":"A","length":2},{"name":"B","length":1,"loop":true}],
        "transitions":[{"from":"A","to":"B","hasExitTime":true,"exitTime":0.5}]}]})");
    float dt = GetParam();
    // Gives 1.2 s in total for each rate: 24, 4, 2 or 1 frames. Rounding is needed because 1.2f /
    // dt may come out just under a whole number, and a plain cast would then lose a frame. With
    // the single 1.2 s frame the update has to split itself: 1 s for A and the remaining 0.2 s for
    // B.
    step(dt, static_cast<int>(std::lround(1.2f / dt)));
    EXPECT_EQ(state(a), "B");
    EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 0.2f, 1e-4f) << "B started 1 s in, 0.2 s ago";
}

INSTANTIATE_TEST_SUITE_P(AnimFrames, AnimFrameRateTest, ::testing::Values(0.05f, 0.3f, 0.6f, 1.2f));

TEST_F(AnimTest, LoopingExitTimeIsTestedOncePerPass) {
    Animator& a = pet(R"({"parameters":[{"name":"Go","type":"bool"}],"layers":[{"states":[
        {"name":"L","length":1,"loop":true},{"name":"C","length":1}],
        "transitions":[{"from":"L","to":"C","hasExitTime":true,"exitTime":0.5,
                        "conditions":[{"parameter":"Go","mode":"true"}]}]}]})");
    // Brings L to 0.7, past the exit point at 0.5 of this pass. Setting Go now must not make the
    // state leave late: seven more steps reach 1.4 and it is still L. The next exit point is 1.5,
    // so two further steps, to 1.6, leave C with 0.1 s played.
    step(0.1f, 7);
    a.setBool("Go", true);  // just after this pass's exit point
    step(0.1f, 7);
    EXPECT_EQ(state(a), "L");
    step(0.1f, 2);
    EXPECT_EQ(state(a), "C");
    EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 0.1f, 1e-4f);
}

// ---- events, play, time scale

TEST_F(AnimTest, EventsCallNamedOperationsOnEveryPassAndInTheTargetState) {
    Animator& a = pet();
    // Kept for the whole test, because the last check counts the "Nobody" line over two separate
    // plays of action1.
    log::Capture cap;
    // 2.6 s of a 1 s loop go past 0.5, 1.5 and 2.5, hence three notes. Stopping at 2.6 also keeps
    // Idle's next event, at 3.5, out of the touch reaction that follows.
    step(0.1f, 26);
    EXPECT_EQ(notes, (std::vector<std::string>{"IdleAnimation 7", "IdleAnimation 7", "IdleAnimation 7"}));

    notes.clear();
    a.setInteger("TouchType", 1);
    a.setTrigger("EnterTouch");
    step();
    EXPECT_EQ(notes, std::vector<std::string>{"Note head"}) << "an event at 0 fires as the target starts";

    notes.clear();
    a.play("action1");
    // The event at second 2 falls on the very moment action1 is left, and still has to fire. The
    // 0.75 s that remain take Idle past its event at 0.5.
    step(0.25f, 11);  // action1 lasts 2 s and ends with EyeClose; then 0.75 s of Idle
    EXPECT_EQ(notes, (std::vector<std::string>{"EyeClose", "IdleAnimation 7"}));
    a.play("action1");
    // 0.75 s are enough to pass the event for "Nobody" again, which lies at 0.25 of 2 s, so at 0.5
    // s. This second miss must not add a log line.
    step(0.25f, 3);
    EXPECT_EQ(cap.count("\"Nobody\" has no receiver"), 1) << "an event without receiver is logged once";
}

TEST_F(AnimTest, AnEventMayReplayOrDestroyTheAnimatorMidUpdate) {
    // Also serves as the snprintf format: the %s takes the operation called at 0.5, so the text
    // must hold no other percent sign. The EyeClose at 0.6 shows whether the old state goes on
    // after that call.
    const char* json = R"({"layers":[{"states":[
        {"name":"A","length":1,"events":[{"time":0.5,"function":"%s"},{"time":0.6,"function":"EyeClose"}]},
        {"name":"Listen","length":1,"loop":true}]}]})";
    char text[512];
    std::snprintf(text, sizeof text, json, "Replay");
    Animator& a = pet(text);
    // One update covers both events. Replay runs at 0.5 s and switches to Listen, and the 0.5 s
    // left over are not passed on, so Listen stands at exactly 0.
    step(1.0f);
    EXPECT_EQ(state(a), "Listen");
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, 0.0f) << "the rest of that update was dropped";
    EXPECT_TRUE(notes.empty()) << "the old state's later events do not fire";

    std::snprintf(text, sizeof text, json, "Vanish");
    // Held as a Ref because the animator dies during the next step. A Ref tests false afterwards,
    // where a plain reference would dangle.
    Ref<Animator> doomed = pet(text, "Doomed");
    step(1.0f);
    EXPECT_FALSE(doomed);
    EXPECT_TRUE(notes.empty());
    // One more frame after the destruction: the system must no longer visit the destroyed
    // animator, while the first one keeps running.
    step(1.0f);
}

TEST_F(AnimTest, PlaySwitchesAtOnceFromTheStart) {
    // The "anim Pet state ..." line checked below is a trace line and is written only while
    // tracing is on.
    log::setTracing(true);
    Animator& a = pet();
    step(0.1f, 3);
    a.setInteger("TouchType", 1);
    a.setTrigger("EnterTouch");
    step();
    ASSERT_TRUE(a.isInTransition(0));

    log::Capture cap;
    // Checked without a step in between: play takes effect within the call, not at the next
    // update.
    a.play("action1");
    EXPECT_FALSE(a.isInTransition(0)) << "play cancels the transition";
    EXPECT_EQ(state(a), "action1");
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, 0.0f);
    EXPECT_TRUE(cap.contains("anim Pet state action1"));
    step();
    // 0.1 s of a state that lasts 2 s is 0.05.
    EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 0.05f, 1e-5f);

    // An unknown state is reported and otherwise ignored, so action1 keeps playing.
    a.play("Fly");
    EXPECT_EQ(state(a), "action1");
    EXPECT_TRUE(cap.contains("no state \"Fly\""));
}

TEST_F(AnimTest, TimeScaleZeroFreezesEverything) {
    Animator& a = pet();
    step(0.1f, 3);
    world.clock().setTimeScale(0);
    a.setInteger("TouchType", 1);
    a.setTrigger("EnterTouch");
    // Idle's conditions hold during all ten frames, yet with no time passing no transition starts
    // and the trigger is not used up. The state stays at the 0.3 reached before, short of its
    // event at 0.5. The first frame with time in it then takes the trigger.
    step(0.1f, 10);
    EXPECT_EQ(state(a), "Idle");
    EXPECT_FALSE(a.isInTransition(0));
    EXPECT_NEAR(a.getCurrentStateInfo(0).normalizedTime, 0.3f, 1e-5f);
    EXPECT_TRUE(a.getBool("EnterTouch"));
    EXPECT_TRUE(notes.empty());

    world.clock().setTimeScale(1);
    step();
    EXPECT_TRUE(a.isInTransition(0));
}

// ---- instances

TEST_F(AnimTest, ReplacingTheControllerStartsAFreshInstance) {
    log::setTracing(true);
    Animator& a = pet();
    // Kept so that the very same controller can be put back further down. Getting the defaults
    // then proves that the values live in the animator and not in the shared asset.
    auto petController = a.runtimeController();
    a.setInteger("TouchType", 4);
    a.setFloat("MoveSpeed", 2);
    a.setBool("Listen", true);
    step(0.1f, 3);
    ASSERT_EQ(state(a), "Listen");

    log::Capture cap;
    // Both controllers have a MoveSpeed, but the 2 written before is not carried over: it reads 0,
    // the default here. The start state is Locomotion although Air is listed first. The trace
    // still says "Pet", so it goes by the object's name and not the controller's.
    a.setController(controller(R"({"parameters":[{"name":"MoveSpeed","type":"float"},{"name":"Jump","type":"trigger"}],
        "layers":[{"defaultState":"Locomotion","states":[{"name":"Air"},{"name":"Locomotion","loop":true}]}]})",
                               "Animals Canine"));
    EXPECT_EQ(state(a), "Locomotion");
    EXPECT_TRUE(cap.contains("anim Pet state Locomotion"));
    EXPECT_FLOAT_EQ(a.getFloat("MoveSpeed"), 0.0f);
    a.setBool("Listen", true);
    EXPECT_TRUE(cap.contains("has no parameter \"Listen\""));

    a.setController(petController);
    EXPECT_EQ(state(a), "Idle");
    EXPECT_EQ(a.getInteger("TouchType"), 0);
    // The asset's default of 0.5, not the 2 written before the swap.
    EXPECT_FLOAT_EQ(a.getFloat("MoveSpeed"), 0.5f);
    EXPECT_FALSE(a.getBool("Listen"));
}

TEST_F(AnimTest, AnimatorsShareTheAssetButNotTheirValues) {
    Animator& first = pet();
    Animator& second = pet(kPet, "Panda");
    first.setBool("Listen", true);
    step();
    EXPECT_EQ(state(first), "Listen");
    EXPECT_EQ(state(second), "Idle");

    second.setEnabled(false);
    step(0.1f, 5);
    EXPECT_NEAR(second.getCurrentStateInfo(0).normalizedTime, 0.1f, 1e-5f) << "a disabled animator stands still";
    // The object goes off before the component comes back on, so the animator is enabled but still
    // not running. It neither moves nor starts afresh: the time stays at 0.1 instead of going back
    // to 0.
    second.gameObject().setActive(false);
    second.setEnabled(true);
    step(0.1f, 5);
    EXPECT_NEAR(second.getCurrentStateInfo(0).normalizedTime, 0.1f, 1e-5f) << "so does one on an inactive object";

    first.setInteger("TouchType", 3);
    first.setEnabled(false);
    first.setEnabled(true);
    EXPECT_EQ(state(first), "Idle") << "switched off and on, it starts afresh";
    EXPECT_EQ(first.getInteger("TouchType"), 0);
}

// An animator holds only what is written while it runs (from its onEnable to its onDisable):
// a write to one that does not run is dropped with a trace line, and enabling it starts from
// the controller's defaults (or, with keepStateOnDisable, from where it was switched off).
TEST_F(AnimTest, WritesWhileNotRunningAreDroppedAndEnablingStartsFromTheDefaults) {
    struct Write {
        const char* what;
        std::function<void(Animator&)> write;
        // Asked after the animator has been enabled again, so it tells whether the write had any
        // lasting effect. The values written differ from kPet's defaults, for instance 2 against
        // MoveSpeed's 0.5; otherwise a dropped write could not be told from a kept one.
        std::function<bool(const Animator&)> took;  // the write is seen
        const char* dropped;                        // its trace line when dropped
    };
    const Write writes[] = {
        {"setTrigger", [](Animator& a) { a.setTrigger("EnterTouch"); },
         [](const Animator& a) { return a.getBool("EnterTouch"); }, "anim Pet setTrigger(\"EnterTouch\") dropped"},
        {"setBool", [](Animator& a) { a.setBool("Listen", true); },
         [](const Animator& a) { return a.getBool("Listen"); }, "anim Pet setBool(\"Listen\") dropped"},
        {"setInteger", [](Animator& a) { a.setInteger("TouchType", 2); },
         [](const Animator& a) { return a.getInteger("TouchType") == 2; },
         "anim Pet setInteger(\"TouchType\") dropped"},
        {"setFloat", [](Animator& a) { a.setFloat("MoveSpeed", 2); },
         [](const Animator& a) { return a.getFloat("MoveSpeed") != 0.5f; }, "anim Pet setFloat(\"MoveSpeed\") dropped"},
        {"damped setFloat", [](Animator& a) { a.setFloat("MoveSpeed", 2, 0.1f, 0.5f); },
         [](const Animator& a) { return a.getFloat("MoveSpeed") != 0.5f; }, "anim Pet setFloat(\"MoveSpeed\") dropped"},
        {"play", [](Animator& a) { a.play("action1"); },
         [](const Animator& a) { return a.getCurrentStateInfo(0).name == "action1"; },
         "anim Pet play(\"action1\") dropped"},
    };
    struct Situation {
        const char* what;
        // Leaves an animator in the situation; `on` then enables it.
        std::function<Animator&(bool keepStateOnDisable)> make;
        std::function<void(Animator&)> on;
        bool keepStateOnDisable;
        bool takes;
    };
    // The object is inactive before the animator is added, so this animator has not run at all
    // when the write arrives. It has no state to keep, so the flag is ignored.
    auto inactiveFromTheStart = [this](bool) -> Animator& {
        auto& go = world.create("Pet");
        go.setActive(false);
        go.add<Receiver>();
        auto& a = go.add<Animator>();
        a.setController(controller(kPet));
        return a;
    };
    auto running = [this](bool keep) -> Animator& {
        Animator& a = pet();
        // Set while the animator is still on, because it decides what the coming switch-off does
        // with the state.
        a.keepStateOnDisable = keep;
        step();
        return a;
    };
    auto objectOff = [=](bool keep) -> Animator& {
        Animator& a = running(keep);
        a.gameObject().setActive(false);
        return a;
    };
    auto componentOff = [=](bool keep) -> Animator& {
        Animator& a = running(keep);
        a.setEnabled(false);
        return a;
    };
    auto objectOn = [](Animator& a) { a.gameObject().setActive(true); };
    auto componentOn = [](Animator& a) { a.setEnabled(true); };
    // Tried with each of the six writes, which makes 36 combinations. Only the running animator
    // takes them. keepStateOnDisable does not make an animator that is off accept writes; it
    // preserves what was there before.
    const Situation situations[] = {
        {"running", running, [](Animator&) {}, false, true},
        {"object inactive since the animator was added", inactiveFromTheStart, objectOn, false, false},
        {"object switched off", objectOff, objectOn, false, false},
        {"animator switched off", componentOff, componentOn, false, false},
        {"object switched off, state kept", objectOff, objectOn, true, false},
        {"animator switched off, state kept", componentOff, componentOn, true, false},
    };
    for (const Situation& s : situations)
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(s.what) + ": " + w.what);
            log::setTracing(true);
            Animator& a = s.make(s.keepStateOnDisable);
            // Started after make(), so the trace lines from building the animator and switching it
            // off are not counted.
            log::Capture cap;
            w.write(a);
            s.on(a);
            EXPECT_EQ(w.took(a), s.takes);
            EXPECT_EQ(cap.count(w.dropped), s.takes ? 0 : 1);
            // A write to an animator that is off is ordinary use, so it may leave a trace line but
            // no warning or error.
            for (const log::Line& l : cap.lines()) {
                EXPECT_EQ(l.level, log::Level::Trace) << l.text;
            }
            if (!s.takes) {
                // Gives a write that was wrongly stored, such as a latched trigger, three frames
                // to show itself as a transition or another state.
                step(0.1f, 3);
                EXPECT_EQ(state(a), "Idle") << "it runs from the default state";
                EXPECT_FALSE(a.isInTransition(0));
            }
            world.destroyImmediate(a.gameObject());
        }
}

TEST_F(AnimTest, ATriggerLatchedBeforeASwitchOffOutlivesItOnlyWhenTheStateIsKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "state kept" : "state not kept");
        Animator& a = pet();
        a.keepStateOnDisable = keep;
        step();
        // Idle reacts to 1 and 2, so 3 blocks both touch transitions and nothing can consume the
        // trigger before the switch-off.
        a.setInteger("TouchType", 3);  // no reaction: the trigger stays latched
        a.setTrigger("EnterTouch");
        a.gameObject().setActive(false);
        // Being a write to an animator that does not run, the reset has no effect. With the state
        // kept, the trigger is therefore still set after the object comes back on.
        a.resetTrigger("EnterTouch");  // dropped
        a.gameObject().setActive(true);
        EXPECT_EQ(a.getBool("EnterTouch"), keep);
        EXPECT_EQ(a.getInteger("TouchType"), keep ? 3 : 0);
        world.destroyImmediate(a.gameObject());
    }
}

// The name is checked before the write is dropped. Otherwise a typo in code that happens to run
// while the object is off would look like a normal dropped write.
TEST_F(AnimTest, AMisspeltNameIsReportedWhetherOrNotTheAnimatorRuns) {
    Animator& a = pet();
    a.gameObject().setActive(false);
    log::Capture cap;
    a.setTrigger("EnterTuoch");
    EXPECT_EQ(cap.count("has no parameter \"EnterTuoch\""), 1);
}

TEST_F(AnimTest, BehavioursHearEveryLoopAndSteerTheMachineEntry) {
    // Idle has a transition to itself at exit time 1, which turns each finished loop into an exit
    // and an enter. Variants is a target too: going there runs its behaviours, then its entries
    // pick V1 or V2.
    Animator& a = pet(R"({"parameters":[{"name":"Pick","type":"int"},{"name":"Go","type":"trigger"}],
      "layers":[{"defaultState":"Idle",
        "machines":[{"name":"Variants","defaultState":"V1","behaviours":[{"type":"PickVariant","fields":{"value":2}}],
                     "entries":[{"to":"V2","conditions":[{"parameter":"Pick","mode":"equals","value":2}]}]}],
        "states":[{"name":"Idle","tag":"Idle","length":1,"loop":true,"behaviours":["Recorder"]},
                  {"name":"V1","machine":"Variants","length":1,"behaviours":["Recorder"]},
                  {"name":"V2","machine":"Variants","length":1,"behaviours":["Recorder"]}],
        "transitions":[{"from":"Idle","to":"Idle","hasExitTime":true,"exitTime":1},
                       {"from":"Idle","to":"Variants","conditions":[{"parameter":"Go","mode":"trigger"}]},
                       {"from":"V2","to":"Idle","hasExitTime":true,"exitTime":1}]}]})");
    // Three seconds of a 1 s loop: the first enter, then an exit and an enter at 1, 2 and 3 s.
    step(0.25f, 12);  // three passes of the idle loop
    EXPECT_EQ(notes, (std::vector<std::string>{"enter Idle", "exit Idle", "enter Idle", "exit Idle", "enter Idle",
                                               "exit Idle", "enter Idle"}));

    notes.clear();
    a.setTrigger("Go");
    // The order of the notes is the point: the old state is left first, then the machine's
    // behaviour sets Pick to 2, and only then is the entry chosen and V2 entered.
    step(0.25f);
    EXPECT_EQ(notes, (std::vector<std::string>{"exit Idle", "machine Variants", "enter V2"}));
    notes.clear();
    // V2 already played 0.25 s in the step that entered it, so these three steps bring it to its
    // exit time at 1 s.
    step(0.25f, 3);
    EXPECT_EQ(notes, (std::vector<std::string>{"exit V2", "enter Idle"}));
}

// ---- tracing, dump, damping

TEST_F(AnimTest, TraceWritesChangesAndEveryTrigger) {
    log::setTracing(true);
    Animator& a = pet();
    // Starts after pet(), so the trace line for the initial Idle state is not among the captured
    // ones.
    log::Capture cap;
    a.setBool("Listen", true);
    // Writing the value a parameter already has leaves no trace line, whereas setTrigger is traced
    // on each call even if the trigger is already latched. That is why the counts below are 1, 1
    // and 2.
    a.setBool("Listen", true);
    a.setInteger("TouchType", 3);
    a.setInteger("TouchType", 3);
    a.setTrigger("EnterTouch");
    a.setTrigger("EnterTouch");
    step();
    EXPECT_EQ(cap.count("anim Pet bool Listen true"), 1);
    EXPECT_EQ(cap.count("anim Pet int TouchType 3"), 1);
    EXPECT_EQ(cap.count("anim Pet trigger EnterTouch"), 2);
    EXPECT_EQ(cap.count("anim Pet state Listen"), 1);
    a.setFloat("Speed", 1);
    a.setFloat("Speed", 2);
    EXPECT_EQ(cap.count("no parameter \"Speed\""), 1) << "unknown names are logged once, not every frame";
}

TEST_F(AnimTest, DumpShowsStateAndParameters) {
    Animator& a = pet();
    a.setInteger("TouchType", 2);
    // 0.25 s of Idle's 1 s, a value that binary holds exactly, so the dump can be compared as a
    // double.
    step(0.25f);
    auto j = nlohmann::json::parse(a.dumpState());
    EXPECT_EQ(j["controller"], "Pet");
    EXPECT_EQ(j["state"], "Idle");
    EXPECT_EQ(j["inTransition"], false);
    EXPECT_DOUBLE_EQ(j["normalizedTime"].get<double>(), 0.25);
    EXPECT_EQ(j["parameters"]["TouchType"], 2);
    EXPECT_DOUBLE_EQ(j["parameters"]["MoveSpeed"].get<double>(), 0.5);
    EXPECT_EQ(j["parameters"]["EnterTouch"], false);
}

TEST_F(AnimTest, DampedFloatEasesTowardTheTarget) {
    Animator& a = pet();
    // Replaces the default of 0.5, so the easing starts from 0.
    a.setFloat("MoveSpeed", 0);
    float last = 0;
    for (int i = 0; i < 30; ++i) {
        // The damped form moves the value within the call, using the time passed in, so no step()
        // is needed. Thirty calls of 1/30 s make 1 s, four times the damping time of 0.25 s. The
        // value may not fall back or overshoot on the way.
        a.setFloat("MoveSpeed", 1, 0.25f, 1.0f / 30);
        float v = a.getFloat("MoveSpeed");
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0f);
        last = v;
    }
    EXPECT_GT(last, 0.95f) << "about there after four damping times";
    // The target is now far away at 0.2, yet with a time of 0 the value must stay exactly where it
    // is.
    a.setFloat("MoveSpeed", 0.2f, 0.25f, 0);
    EXPECT_FLOAT_EQ(a.getFloat("MoveSpeed"), last) << "no time, no change";
}

// ---- names asked for from code

// A misspelt name in code would otherwise read false or do nothing without a trace: each kind
// of lookup logs one error per controller and name, however many animators share the asset.
TEST_F(AnimTest, UnknownNamesFromCodeAreErrorsOncePerControllerAndName) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> ask;
        const char* logged;
    };
    const Case cases[] = {
        {"getBool", [](Animator& a) { (void)a.getBool("Lisen"); }, "has no parameter \"Lisen\""},
        {"setBool", [](Animator& a) { a.setBool("Lisen", true); }, "has no parameter \"Lisen\""},
        {"getInteger", [](Animator& a) { (void)a.getInteger("TuochType"); }, "has no parameter \"TuochType\""},
        {"setInteger", [](Animator& a) { a.setInteger("TuochType", 1); }, "has no parameter \"TuochType\""},
        {"getFloat", [](Animator& a) { (void)a.getFloat("Speed"); }, "has no parameter \"Speed\""},
        {"setFloat", [](Animator& a) { a.setFloat("Speed", 1); }, "has no parameter \"Speed\""},
        {"damped setFloat", [](Animator& a) { a.setFloat("Speed", 1, 0.1f, 0.1f); }, "has no parameter \"Speed\""},
        {"setTrigger", [](Animator& a) { a.setTrigger("EnterTuoch"); }, "has no parameter \"EnterTuoch\""},
        {"resetTrigger", [](Animator& a) { a.resetTrigger("EnterTuoch"); }, "has no parameter \"EnterTuoch\""},
        {"wrong kind", [](Animator& a) { a.setBool("TouchType", true); }, "setBool(\"TouchType\") on a int parameter"},
        {"isTag", [](Animator& a) { (void)a.getCurrentStateInfo(0).isTag("Idel"); }, "has no tag \"Idel\""},
        {"isName", [](Animator& a) { (void)a.getCurrentStateInfo(0).isName("Lisen"); }, "has no state \"Lisen\""},
        {"play", [](Animator& a) { a.play("Lisen"); }, "has no state \"Lisen\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new controller for each case, so that a name already reported by an earlier case, such
        // as "Lisen" by getBool, is reported again for setBool.
        Animator& first = pet();
        auto& other = world.create("Other");
        auto& second = other.add<Animator>();
        // Shares the first animator's controller object. The third ask, through this animator,
        // must stay silent, which shows that the record of reported names belongs to the
        // controller.
        second.setController(first.runtimeController());
        log::Capture cap;
        c.ask(first);
        c.ask(first);
        c.ask(second);
        EXPECT_EQ(cap.count(c.logged), 1) << "once per controller and name";
        // The misspelt name must cause this one line and nothing else, such as a second message
        // about the same call.
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
        EXPECT_NE(cap.lines()[0].text.find("controller \"Pet\""), std::string::npos) << cap.lines()[0].text;

        // pet() parses the text again, so this is a different controller even though it is also
        // called "Pet". Reporting goes by the object, not by its name.
        Animator& fresh = pet();
        c.ask(fresh);
        EXPECT_EQ(cap.count(c.logged), 2) << "another controller reports the name again";
    }
}

// The counterpart of the test above: an error is for names the controller does not have at all,
// not for a known name that merely does not apply at the moment.
TEST_F(AnimTest, KnownNamesThatDoNotMatchLogNothing) {
    Animator& a = pet();
    log::Capture cap;
    AnimatorStateInfo idle = a.getCurrentStateInfo(0);
    EXPECT_FALSE(idle.isTag("PartsAni")) << "a tag of another state is a fair question";
    EXPECT_FALSE(idle.isName("Listen"));
    EXPECT_TRUE(idle.isTag("Idle"));
    EXPECT_FALSE(a.getBool("Listen"));
    EXPECT_FALSE(a.getBool("EnterTouch")) << "a trigger reads as latched or not";
    EXPECT_FALSE(AnimatorStateInfo{}.isTag("Whatever")) << "no state, nothing to check against";
    // lines()[0] is evaluated only when the check fails, which means there is a line to read.
    EXPECT_TRUE(cap.lines().empty()) << cap.lines()[0].text;
}

// A state that found no transition to take keeps that answer only while nothing it depends on
// changes: every kind of parameter write, and the time in a state left by exit time.
TEST_F(AnimTest, AStateIdleForLongLeavesOnTheFirstWriteThatAllowsIt) {
    const char* json = R"({"parameters":[{"name":"B","type":"bool"},{"name":"I","type":"int"},
        {"name":"F","type":"float"},{"name":"T","type":"trigger"}],
        "layers":[{"states":[{"name":"Idle","length":1,"loop":true},{"name":"Out","length":1,"loop":true},
            {"name":"Timed","length":1},{"name":"Left","length":1,"loop":true}],
        "transitions":[
          {"from":"Idle","to":"Out","conditions":[{"parameter":"B","mode":"true"}]},
          {"from":"Idle","to":"Out","conditions":[{"parameter":"I","mode":"equals","value":3}]},
          {"from":"Idle","to":"Out","conditions":[{"parameter":"F","mode":"greater","value":0.5}]},
          {"from":"any state","to":"Timed","conditions":[{"parameter":"T","mode":"trigger"}]},
          {"from":"Timed","to":"Left","hasExitTime":true,"exitTime":2}]}]})";
    const struct {
        const char* what;
        std::function<void(Animator&)> write;
        const char* to;
    } cases[] = {
        {"a bool", [](Animator& a) { a.setBool("B", true); }, "Out"},
        {"an int", [](Animator& a) { a.setInteger("I", 3); }, "Out"},
        {"a float", [](Animator& a) { a.setFloat("F", 1); }, "Out"},
        {"a damped float", [](Animator& a) { a.setFloat("F", 10, 0.01f, 0.1f); }, "Out"},
        {"a trigger", [](Animator& a) { a.setTrigger("T"); }, "Timed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Animator& a = pet(json);
        // Three seconds with nothing to take, so the state has long settled on having no way out.
        // The single step after the write must then notice the change at once.
        step(0.1f, 30);
        ASSERT_EQ(state(a), "Idle");
        c.write(a);
        step();
        EXPECT_EQ(state(a), c.to);
        a.setBool("B", false);
        a.setInteger("I", 0);
        a.setFloat("F", 0);
        a.resetTrigger("T");
        world.destroyImmediate(a.gameObject());
    }
    // Past its exit time a state leaves with no write at all; a reset trigger keeps it from entering.
    Animator& a = pet(json);
    step(0.1f, 5);
    a.setTrigger("T");
    // Set and taken back between two updates, so no update sees the trigger latched.
    a.resetTrigger("T");
    step(0.1f, 5);
    EXPECT_EQ(state(a), "Idle");
    a.setTrigger("T");
    step();
    ASSERT_EQ(state(a), "Timed");
    // Timed is 1 s long but leaves at exit time 2, so its time has to run on past the end although
    // it does not loop. With the step that entered it, it has had 2.6 s, well past the 2 s needed.
    step(0.1f, 25);
    EXPECT_EQ(state(a), "Left");
}
