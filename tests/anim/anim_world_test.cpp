// The animation pass per world: each world's AnimatorSystem steps the animators and clip players
// that woke in it and no other's, outlives or is outlived by its world, keeps creation order, and
// survives the members its callbacks destroy or create.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/anim/clip_player.h"
#include "platform/core/world.h"

using namespace pf;

namespace {

// Where WorldMark::Hit writes. The fixture points it at its own vector for one test and clears it
// afterwards, so a hit outside a test is dropped.
std::vector<std::string>* gHits = nullptr;

// Hit at half a second into each loop; may then destroy another object or copy its own.
class WorldMark : public Component {
public:
    // A Ref and not a pointer, so that after the victim is destroyed get() gives null and later
    // hits skip it.
    Ref<GameObject> victim;
    bool spawn = false;
    void Hit() {
        if (gHits) gHits->push_back(gameObject().name);
        // Runs inside the system's update, so the pass loses a member while it is walking them.
        if (GameObject* v = victim.get()) world().destroyImmediate(*v);
        if (spawn) {
            // Cleared before the copy is made, so neither this mark's later hits nor a copy of its
            // fields can spawn again.
            spawn = false;
            world().instantiate(gameObject()).get<WorldMark>()->victim.reset();
        }
    }
};
// Ties the name "Hit" to the method, for the event in kLoop that calls it by name.
const Methods<WorldMark> kWorldMarkMethods{"WorldMark", {{"Hit", &WorldMark::Hit}}};

const char* kLoop = R"({"layers": [{"defaultState": "Loop", "states": [
    {"name": "Loop", "length": 1, "loop": true, "events": [{"time": 0.5, "function": "Hit"}]}]}]})";
// "Model" rises 1 m/s.
const char* kRise =
    R"({"length": 10, "tracks": {"Model": {"curve": "linear", "pos": [[0, 0, 0, 0], [10, 0, 10, 0]]}}})";

struct Pet {
    GameObject* object;
    GameObject* model;
    WorldMark* mark;
    float height() const { return model->transform().localPosition().y; }
};

// Each pet has one Animator and one Animation, so it adds one to both of the system's counts. The
// child must be called "Model", since the track in kRise finds its part by that name.
Pet pet(World& world, const std::string& name) {
    GameObject& go = world.create(name);
    GameObject& model = world.create("Model", &go);
    auto& mark = go.add<WorldMark>();
    go.add<Animator>().setController(AnimatorController::parse(kLoop, "Loop"));
    auto& clips = go.add<Animation>();
    clips.clip = AnimationClip::parse(kRise, "Rise", nullptr);
    clips.playAutomatically = true;
    return {&go, &model, &mark};
}

// One frame. The clock goes first because the system is given its delta, and starts run before the
// pass so that an automatic clip already moves in its first frame.
void step(World& world, AnimatorSystem& system, float dt) {
    world.clock().beginFrame(dt, dt);
    world.runStarts();
    world.update();
    system.update(world.clock().deltaTime());
    world.flushDestroyed();
}

struct Rig {
    World world;
    // Declared after the world, so it is built from a live world and destroyed before it.
    AnimatorSystem system{world};
    // Set before a pet is made, since animators and clip players join the system as they wake.
    Rig() { world.setService(&system); }
};

class AnimWorldTest : public ::testing::Test {
protected:
    void SetUp() override { gHits = &hits; }
    void TearDown() override { gHits = nullptr; }
    std::vector<std::string> hits;
};

}  // namespace

TEST_F(AnimWorldTest, TwoLiveWorldsStepOnlyTheirOwn) {
    Rig a, b;
    Pet pa = pet(a.world, "A"), pb = pet(b.world, "B");
    EXPECT_EQ(a.system.animatorCount(), 1);
    EXPECT_EQ(a.system.clipPlayerCount(), 1);
    EXPECT_EQ(b.system.animatorCount(), 1);
    EXPECT_EQ(b.system.clipPlayerCount(), 1);
    b.world.runStarts();  // B's clip is playing, so only the pass can keep it still

    // 0.6 s passes the event at 0.5 s once and lifts the model by 0.6 m.
    step(a.world, a.system, 0.6f);
    EXPECT_EQ(hits, std::vector<std::string>{"A"});
    EXPECT_NEAR(pa.height(), 0.6f, 1e-4f);
    // Compared exactly: B's model must not have been written at all.
    EXPECT_EQ(pb.height(), 0);

    step(b.world, b.system, 0.6f);
    EXPECT_EQ(hits, (std::vector<std::string>{"A", "B"}));
    EXPECT_NEAR(pa.height(), 0.6f, 1e-4f);
    EXPECT_NEAR(pb.height(), 0.6f, 1e-4f);
}

TEST_F(AnimWorldTest, AWorldGoneLeavesTheOtherWorldsPassIntact) {
    // Both orders of destruction are tried, with B as the bystander that must keep its members and
    // still step.
    for (bool systemFirst : {true, false}) {
        SCOPED_TRACE(systemFirst ? "the system destroyed first" : "the world destroyed first");
        hits.clear();
        Rig b;
        Pet pb = pet(b.world, "B");
        auto world = std::make_unique<World>();
        auto system = std::make_unique<AnimatorSystem>(*world);
        world->setService(system.get());
        pet(*world, "Gone");
        step(*world, *system, 0.6f);
        ASSERT_EQ(hits, std::vector<std::string>{"Gone"});

        if (systemFirst) {
            system.reset();
            EXPECT_EQ(world->service<AnimatorSystem>(), nullptr);
            world.reset();  // its members no longer point at the system
        } else {
            // The dying world's members take themselves off the system, which is still alive to be
            // asked for its counts.
            world.reset();
            EXPECT_EQ(system->animatorCount(), 0);
            EXPECT_EQ(system->clipPlayerCount(), 0);
            system.reset();  // without touching the world
        }
        EXPECT_EQ(b.system.animatorCount(), 1);
        EXPECT_EQ(b.system.clipPlayerCount(), 1);
        step(b.world, b.system, 0.6f);
        EXPECT_EQ(hits, (std::vector<std::string>{"Gone", "B"}));
        EXPECT_NEAR(pb.height(), 0.6f, 1e-4f);
    }
}

// First's event destroys Second before the pass reaches it and copies First. That leaves 3 - 1 + 1
// = 3 members: First, Third and the copy.
TEST_F(AnimWorldTest, MembersDestroyedOrMadeMidStep) {
    Rig r;
    Pet first = pet(r.world, "First");
    Pet second = pet(r.world, "Second");
    pet(r.world, "Third");
    first.mark->victim = second.object;
    first.mark->spawn = true;
    // Can be tested after the object is gone, when second.object may no longer be read.
    Ref<GameObject> secondRef = second.object;

    step(r.world, r.system, 0.6f);
    EXPECT_FALSE(secondRef) << "destroyed at once by First's event";
    EXPECT_EQ(hits, (std::vector<std::string>{"First", "Third"})) << "the copy made mid-step waits for the next";
    EXPECT_EQ(r.system.animatorCount(), 3);
    EXPECT_EQ(r.system.clipPlayerCount(), 3);

    // First and Third go from 0.6 to 1.2 s, short of their next event at 1.5 s, while the copy
    // goes from 0 to 0.6 s and passes its first.
    step(r.world, r.system, 0.6f);  // the others are past their event; the copy reaches its
    EXPECT_EQ(hits, (std::vector<std::string>{"First", "Third", "First(Clone)"}));
}

TEST_F(AnimWorldTest, AnObjectWokenLateStepsInCreationOrder) {
    Rig r;
    GameObject& early = r.world.create("Early");
    // Switched off before its components are added, so they do not wake on being added.
    early.setActive(false);
    early.add<WorldMark>();
    early.add<Animator>().setController(AnimatorController::parse(kLoop, "Loop"));
    pet(r.world, "Later");
    EXPECT_EQ(r.system.animatorCount(), 1) << "an inactive object has not woken";
    early.setActive(true);
    EXPECT_EQ(r.system.animatorCount(), 2);

    step(r.world, r.system, 0.6f);
    // Early woke after Later but was created before it, and creation decides the order.
    EXPECT_EQ(hits, (std::vector<std::string>{"Early", "Later"}));
}
