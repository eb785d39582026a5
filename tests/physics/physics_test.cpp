/*
 * Exercises the physics layer end to end with small scenes whose outcome can be worked out by
 * hand: layer and tag tables, trigger and collision reports, body motion, sleeping, and ray and
 * overlap queries. A scene is built in a World with a PhysicsWorld attached to it, advanced in
 * fixed steps of 0.02 seconds, and then judged by poses, velocities, query hits and the calls that
 * a recording component has logged. The layer and tag tables are shared by the whole process, so a
 * guard object swaps in a known table for a test and restores the former one at its end. The order
 * of setup counts: the guard comes before the world, the world before its physics, and destroyed
 * objects leave only when the test flushes them.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// Writes every trigger and collision call it receives as "<kind> <other object>".
struct Recorder : Component {
    // Kept in order of arrival. Many tests compare the whole list, so an extra, missing or
    // reordered call fails them just as a wrong name does.
    std::vector<std::string> calls;
    // This and the two fields below are overwritten by each collisionEnter, so they describe the
    // latest one. They keep their starting values until a first one arrives.
    Vec3 enterRelativeVelocity{0};
    Vec3 enterNormal{0};
    std::string enterThisCollider;

    void onTriggerEnter(Collider& o) override { calls.push_back("triggerEnter " + o.gameObject().name); }
    void onTriggerStay(Collider& o) override { calls.push_back("triggerStay " + o.gameObject().name); }
    void onTriggerExit(Collider& o) override { calls.push_back("triggerExit " + o.gameObject().name); }
    void onCollisionEnter(const Collision& c) override {
        calls.push_back("collisionEnter " + c.gameObject->name);
        enterRelativeVelocity = c.relativeVelocity;
        // With no contact points the earlier normal stays. A test that reads it must know that a
        // contact was delivered.
        if (!c.contacts.empty()) enterNormal = c.contacts.front().normal;
        enterThisCollider = c.thisCollider ? c.thisCollider->gameObject().name : "";
    }
    void onCollisionStay(const Collision& c) override { calls.push_back("collisionStay " + c.gameObject->name); }
    void onCollisionExit(const Collision& c) override { calls.push_back("collisionExit " + c.gameObject->name); }

    // Matches the whole string: "triggerStay Mover" is counted, while "triggerStay" alone would
    // give 0.
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    // Hands the log over and leaves it empty, so the next check sees only what was reported after
    // this call.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// A small layer table of these tests' own, in place of whatever was registered and put back
// afterwards: the tests show the mechanism, not the game's names.
constexpr int kTouch = 8, kGround = 9, kProps = 10, kPickups = 11, kCritters = 13, kVehicles = 14, kCollector = 20;

// Works by scope: the constructor saves and replaces the global tables, the destructor puts them
// back. It must therefore outlive whatever in the test relies on the layer names.
class LocalLayers {
public:
    LocalLayers() {
        // Names are copied into owned strings before the reset below. The position in the vector
        // is the layer index, and an index without a name is stored as an empty string.
        for (int i = 0; i < kLayerCount; ++i) savedLayers_.emplace_back(Layers::layerToName(i));
        savedTags_.assign(Tags::all().begin(), Tags::all().end());
        Layers::resetToBuiltIns();
        Tags::resetToBuiltIns();
        const std::pair<int, const char*> table[] = {
            {kTouch, "Touch"},       {kGround, "Ground"},     {kProps, "Props"},        {kPickups, "Pickups"},
            {kCritters, "Critters"}, {kVehicles, "Vehicles"}, {kCollector, "Collector"}};
        // Registration can only succeed on free indices and unused names, which the reset just
        // above ensures. A failure here points to a clash with a built-in layer.
        for (const auto& [layer, name] : table) EXPECT_TRUE(Layers::registerLayer(layer, name)) << name;
    }
    // The reset has to come first. Registering a different name on a taken index is refused, so
    // the tests' names would otherwise block the saved ones.
    ~LocalLayers() {
        Layers::resetToBuiltIns();
        Tags::resetToBuiltIns();
        // Unnamed indices are skipped because an empty name is refused. The built-in layers are
        // among the saved ones too, and registering the same pair again is accepted.
        for (int i = 0; i < kLayerCount; ++i)
            if (!savedLayers_[static_cast<size_t>(i)].empty())
                Layers::registerLayer(i, savedLayers_[static_cast<size_t>(i)]);
        // The views point into savedTags_, which stays alive until this destructor has finished.
        // Tags that the reset already brought back are not added twice.
        const std::vector<std::string_view> tags(savedTags_.begin(), savedTags_.end());
        Tags::registerTags(tags);
    }
    // A copy would restore the tables a second time, at the end of its own scope.
    LocalLayers(const LocalLayers&) = delete;
    LocalLayers& operator=(const LocalLayers&) = delete;

private:
    std::vector<std::string> savedLayers_;
    std::vector<std::string> savedTags_;
};

// Base for the tests that need a running world. googletest builds a new fixture for each test, so
// no body, layer setting or gravity value carries over from one to the next.
class PhysicsTest : public ::testing::Test {
protected:
    // Attaching is what lets the static Physics queries and the steps see the colliders created in
    // this world.
    PhysicsTest() { physics.attach(world); }

    // Runs n frames of the fixed loop: starts first, then the fixed updates, then the simulation.
    // 50 steps make one second. Destroyed objects are not flushed here, so a test that destroys
    // something calls flushDestroyed itself.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.runStarts();
            world.fixedUpdate();
            physics.step(0.02f);
        }
    }

    // Makes a collider without a Rigidbody, hence a static one until the caller adds a body. The
    // size is the full edge length: Vec3{2} at the origin reaches from -1 to 1 on each axis. The
    // world owns the object, and the reference is good until it is destroyed.
    GameObject& box(const std::string& name, Vec3 pos, Vec3 size = Vec3{1}, int layer = 0, bool trigger = false) {
        GameObject& go = world.create(name);
        go.transform().setPosition(pos);
        go.layer = layer;
        auto& c = go.add<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return go;
    }

    // Unlike box, this adds a Rigidbody, so the result falls under gravity unless it is kinematic
    // or the test turns gravity off.
    GameObject& ball(const std::string& name, Vec3 pos, float radius = 0.5f, bool kinematic = false) {
        GameObject& go = world.create(name);
        go.transform().setPosition(pos);
        go.add<SphereCollider>().radius = radius;
        go.add<Rigidbody>().isKinematic = kinematic;
        return go;
    }

    // Declaration order matters here. Members are destroyed in reverse, so the physics goes while
    // its world still exists, and the layer table is restored last.
    LocalLayers layers;
    World world;
    PhysicsWorld physics;
};

// ---- layers and tags

class PhysicsLayersTest : public ::testing::Test {
protected:
    // Each test starts from the same table, so names or tags registered by one cannot turn into a
    // clash in another.
    LocalLayers layers;
};

TEST_F(PhysicsLayersTest, NamesAndIndicesRoundTrip) {
    struct Case {
        const char* name;
        int index;
    };
    // The first five names are built in, the others come from the table that LocalLayers
    // registers. The indices have gaps, at 3 and 12 for example, so a lookup cannot be a plain
    // count.
    const Case cases[] = {{"Default", 0},  {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4},
                          {"UI", 5},       {"Touch", 8},         {"Ground", 9},         {"Props", 10},
                          {"Pickups", 11}, {"Critters", 13},     {"Vehicles", 14},      {"Collector", 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(Layers::nameToLayer(c.name), c.index) << c.name;
        EXPECT_EQ(Layers::layerToName(c.index), c.name) << c.index;
    }
}

TEST_F(PhysicsLayersTest, UnknownNamesAreLoggedAndLeftOutOfMasks) {
    log::Capture cap;
    EXPECT_EQ(Layers::nameToLayer("Trees"), -1);
    // An empty name is no way to find an unnamed layer: it gives -1 just like an unknown one.
    EXPECT_EQ(Layers::nameToLayer(""), -1);
    EXPECT_TRUE(cap.contains("unknown layer \"Trees\""));
    // Index 3 is in range but has no name, while 32 and -1 lie outside the table. All three give
    // the empty string.
    EXPECT_EQ(Layers::layerToName(3), "");
    EXPECT_EQ(Layers::layerToName(32), "");
    EXPECT_EQ(Layers::layerToName(-1), "");
    // "Nope" adds no bit, leaving 1024 | 2048 = 3072. Its index of -1 must never become a shift
    // count, which would be undefined behaviour.
    EXPECT_EQ(Layers::mask({"Props", "Nope", "Pickups"}), (1 << 10) | (1 << 11));
    EXPECT_EQ(Layers::mask({}), 0);
}

TEST_F(PhysicsLayersTest, ClashesAreRefusedAndTheTableStays) {
    struct Case {
        int layer;
        const char* name;
        const char* logged;
    };
    // The cases cover an index already named, a name already held by another index, both again for
    // built-in layers, an index past either end of the table, and an empty name.
    const Case cases[] = {
        {kTouch, "Other", "layer 8 is \"Touch\" already"},
        {23, "Ground", "layer \"Ground\" is 9 already"},
        {Layers::kWater, "Lake", "layer 4 is \"Water\" already"},
        {24, "UI", "layer \"UI\" is 5 already"},
        {kLayerCount, "Far", "cannot register layer 32"},
        {-1, "Below", "cannot register layer -1"},
        {25, "", "cannot register layer 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layer << " \"" << c.name << "\"");
        // A new capture for each case, so the count of 1 cannot be met by a message from an
        // earlier one.
        log::Capture cap;
        EXPECT_FALSE(Layers::registerLayer(c.layer, c.name));
        EXPECT_EQ(cap.count(c.logged), 1);
    }
    EXPECT_EQ(Layers::layerToName(kTouch), "Touch");
    EXPECT_EQ(Layers::nameToLayer("Ground"), kGround);
    // Indices 23 to 25 were free, so only the name was wrong there. A refused call must not leave
    // them half registered.
    for (int i : {23, 24, 25}) EXPECT_EQ(Layers::layerToName(i), "") << i;

    // The same pair again is no clash.
    log::Capture cap;
    EXPECT_TRUE(Layers::registerLayer(kGround, "Ground"));
    EXPECT_TRUE(Layers::registerLayer(Layers::kDefault, "Default"));
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(PhysicsLayersTest, TagsAreTheBuiltInOnesAndThoseRegistered) {
    for (const char* t : {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"})
        EXPECT_TRUE(Tags::isKnown(t)) << t;
    EXPECT_FALSE(Tags::isKnown("Crate"));
    EXPECT_TRUE(Tags::registerTags({"Crate", "Wall"}));
    // Taken after Crate and Wall are in, so the next call, which repeats one registered tag and
    // one built-in tag, must leave the size alone.
    const size_t count = Tags::all().size();
    EXPECT_TRUE(Tags::registerTags({"Wall", "Player"}));
    EXPECT_EQ(Tags::all().size(), count) << "known tags are not added twice";
    for (const char* t : {"Crate", "Wall"}) EXPECT_TRUE(Tags::isKnown(t)) << t;
    // Lookup is case-sensitive: "Crate" is known and "crate" is not. "Ball" was never registered.
    for (const char* t : {"crate", "Ball", "player", ""}) EXPECT_FALSE(Tags::isKnown(t)) << t;

    log::Capture cap;
    // The list is not all or nothing. One empty entry makes the call return false and log once,
    // yet "Fine" beside it is still registered.
    EXPECT_FALSE(Tags::registerTags({"Fine", ""}));
    EXPECT_EQ(cap.count("cannot register an empty tag"), 1);
    EXPECT_TRUE(Tags::isKnown("Fine"));
    EXPECT_FALSE(Tags::isKnown(""));
}

// ---- triggers

TEST_F(PhysicsTest, TriggerEnterStayExitReachBothSides) {
    GameObject& zone = box("Zone", {0, 0, 0}, Vec3{2}, 0, true);
    // The zone spans -1 to 1 and the ball starts at 4.5 to 5.5, so they are well apart. Being
    // kinematic, the ball stays exactly where its transform is put.
    GameObject& mover = ball("Mover", {5, 0, 0}, 0.5f, /*kinematic*/ true);
    auto& zoneRec = zone.add<Recorder>();
    auto& moverRec = mover.add<Recorder>();

    steps(2);
    EXPECT_TRUE(zoneRec.calls.empty());

    // The ball now spans 0 to 1 on x, inside the zone.
    mover.transform().setPosition({0.5f, 0, 0});
    steps(1);
    // The whole list is compared, so the step that reports the enter must not report a stay as
    // well.
    EXPECT_EQ(zoneRec.take(), std::vector<std::string>{"triggerEnter Mover"});
    EXPECT_EQ(moverRec.take(), std::vector<std::string>{"triggerEnter Zone"});

    // A stay comes once per step while the overlap lasts, and nothing else comes with it.
    steps(3);
    EXPECT_EQ(zoneRec.count("triggerStay Mover"), 3);
    EXPECT_EQ(zoneRec.calls.size(), 3u);
    zoneRec.take();
    moverRec.take();

    mover.transform().setPosition({5, 0, 0});
    // Two steps but a single exit: the second step must not repeat it.
    steps(2);
    EXPECT_EQ(zoneRec.take(), std::vector<std::string>{"triggerExit Mover"});
    EXPECT_EQ(moverRec.take(), std::vector<std::string>{"triggerExit Zone"});
}

TEST_F(PhysicsTest, StaticTriggerIgnoresStaticColliders) {
    GameObject& zone = box("Zone", {0, 0, 0}, Vec3{2}, 0, true);
    // This box overlaps the zone, from 0 to 1 on x, but neither object has a Rigidbody. A pair of
    // that kind reports nothing.
    box("Wall", {0.5f, 0, 0});
    auto& rec = zone.add<Recorder>();
    steps(3);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(PhysicsTest, TriggerCarriedByFallingBodyMeetsTheGround) {
    // The centre is at -0.5 with a height of 1, which puts the top face at y = 0. Most scenes here
    // use this ground, so the resting height of a body is simply its half height or radius.
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& body = world.create("Body");
    body.transform().setPosition({0, 3, 0});
    body.add<Rigidbody>();
    body.add<BoxCollider>();
    // The sensor has no Rigidbody of its own. It is moved by the body of its parent, which is what
    // lets it meet a static collider.
    GameObject& sensor = world.create("Sensor", &body);
    // Its centre sits on the bottom face of the body's box, so the sphere reaches 0.3 below. It
    // touches the ground when the body is at about 0.8, ahead of the landing at 0.5.
    sensor.transform().setLocalPosition({0, -0.5f, 0});
    auto& s = sensor.add<SphereCollider>();
    s.radius = 0.3f;
    s.isTrigger = true;
    auto& rec = sensor.add<Recorder>();
    auto& bodyRec = body.add<Recorder>();

    // Two seconds. The fall of 2.5 units takes sqrt(2 * 2.5 / 9.81), about 0.71 seconds or 36
    // steps, which leaves plenty of resting steps for stays.
    steps(100);
    EXPECT_EQ(rec.count("triggerEnter Ground"), 1);
    EXPECT_GT(rec.count("triggerStay Ground"), 0);
    // The body's own object hears of its sensor too, and of its own landing.
    EXPECT_EQ(bodyRec.count("triggerEnter Ground"), 1);
    EXPECT_EQ(bodyRec.count("collisionEnter Ground"), 1);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
}

struct LeaveCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. They get what they
    // need through the arguments.
    void (*leave)(World&, GameObject& mover);
    bool moverHears;  // the mover's object is still alive and active
};
// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds GetParam to the ordinary fixture, so each way of leaving runs as a test of its own in a new
// world.
class PhysicsTriggerLeave : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsTriggerLeave, ReportsExitOnceToTheLivingSide) {
    GameObject& zone = box("Zone", {0, 0, 0}, Vec3{2}, 0, true);
    GameObject& mover = ball("Mover", {0, 0, 0}, 0.5f, true);
    auto& zoneRec = zone.add<Recorder>();
    auto& moverRec = mover.add<Recorder>();
    auto keepRecorder = moverRec.shared_from_this();  // readable after its object is destroyed
    steps(2);
    // Asserted, because an exit means nothing unless the enter came first.
    ASSERT_EQ(zoneRec.count("triggerEnter Mover"), 1);
    zoneRec.take();
    moverRec.take();

    GetParam().leave(world, mover);
    // destroy only marks its target, and steps does not flush. The removal is carried out here,
    // before the next step looks at the overlaps.
    world.flushDestroyed();
    steps(3);
    EXPECT_EQ(zoneRec.take(), std::vector<std::string>{"triggerExit Mover"});
    // Disabling or destroying just the collider leaves the mover's object alive, so it hears the
    // exit. A deactivated or destroyed object gets nothing, while the zone hears the exit in all
    // four cases.
    EXPECT_EQ(moverRec.take(),
              GetParam().moverHears ? std::vector<std::string>{"triggerExit Zone"} : std::vector<std::string>{});
}

// The names form part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Leave, PhysicsTriggerLeave,
    ::testing::Values(
        LeaveCase{"ColliderDisabled", [](World&, GameObject& m) { m.get<SphereCollider>()->setEnabled(false); }, true},
        LeaveCase{"ObjectDeactivated", [](World&, GameObject& m) { m.setActive(false); }, false},
        LeaveCase{"ObjectDestroyed", [](World& w, GameObject& m) { w.destroy(m); }, false},
        LeaveCase{"ColliderDestroyed", [](World& w, GameObject& m) { w.destroy(*m.get<SphereCollider>()); }, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, DisabledColliderInsideTriggerTellsItsOwnObjectAndReentersWhenEnabled) {
    GameObject& zone = box("Zone", {0, 0, 0}, Vec3{2}, 0, true);
    GameObject& mover = ball("Mover", {0, 0, 0}, 0.5f, true);
    auto& zoneRec = zone.add<Recorder>();
    auto& moverRec = mover.add<Recorder>();
    steps(1);
    zoneRec.take();
    moverRec.take();

    auto* col = mover.get<SphereCollider>();
    // Only the collider is off. The object and its recorder stay active, so the exit can still be
    // delivered to them.
    col->setEnabled(false);
    steps(1);
    EXPECT_EQ(moverRec.take(), std::vector<std::string>{"triggerExit Zone"});
    col->setEnabled(true);
    steps(1);
    // The zone's log was not emptied between the two steps, so it shows the exit and the new enter
    // in that order. Enabling counts as a fresh entry, not as a stay.
    EXPECT_EQ(zoneRec.take(), (std::vector<std::string>{"triggerExit Mover", "triggerEnter Mover"}));
}

// A receiver that destroys the other side mid-dispatch must not break the step.
struct Eater : Component {
    // Counts each call, so one meal reported twice would show up as well.
    int eaten = 0;
    void onTriggerEnter(Collider& o) override {
        ++eaten;
        // Called while the step is still handing out reports. The object is only queued, and lives
        // on until the test flushes after the step.
        world().destroy(o.gameObject());
    }
};

TEST_F(PhysicsTest, DestroyingTheOtherSideInACallbackIsSafe) {
    GameObject& mouth = box("Mouth", {0, 0, 0}, Vec3{2}, 0, true);
    auto& eater = mouth.add<Eater>();
    auto& rec = mouth.add<Recorder>();
    // The balls sit at x = 0, 0.1 and 0.2, all inside the mouth at once, so three enters fall due
    // in the same step.
    for (int i = 0; i < 3; ++i) ball("Food" + std::to_string(i), {0.1f * static_cast<float>(i), 0, 0}, 0.2f, true);
    steps(1);
    EXPECT_EQ(eater.eaten, 3);
    world.flushDestroyed();
    steps(1);
    // Each destroyed ball still yields its exit in the step after the flush. The names are summed
    // because the order among them is not the point here.
    EXPECT_EQ(rec.count("triggerExit Food0") + rec.count("triggerExit Food1") + rec.count("triggerExit Food2"), 3);
    // Nothing of the eaten balls may linger. Only the mouth's collider is left, and it has no
    // body.
    EXPECT_EQ(physics.bodyCount(), 0);
    EXPECT_EQ(physics.colliderCount(), 1);
}

// ---- collisions and bodies

TEST_F(PhysicsTest, FallingBodyEntersCollisionOnceWithImpactVelocity) {
    GameObject& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    // With a radius of 0.5 the ball touches the ground once its centre is at 0.5, after a fall of
    // 2 units.
    GameObject& b = ball("Ball", {0, 2.5f, 0});
    auto& groundRec = ground.add<Recorder>();
    auto& ballRec = b.add<Recorder>();

    // Three seconds. The fall takes about 0.64 seconds, or 32 steps, so well over 50 steps of
    // resting contact follow.
    steps(150);
    EXPECT_EQ(ballRec.count("collisionEnter Ground"), 1);
    EXPECT_EQ(groundRec.count("collisionEnter Ball"), 1);
    EXPECT_GT(ballRec.count("collisionStay Ground"), 50);
    EXPECT_EQ(ballRec.count("collisionExit Ground"), 0);
    // Fell about 2 m: impact speed near sqrt(2 g h); the ground sees the ball coming down.
    float impact = std::sqrt(2 * 9.81f * 2.0f);
    // The relative velocity is the other object's minus the receiver's own. With an impact near
    // 6.26 the ground gets -6.26, and the ball gets 0 - (-6.26) = 6.26.
    EXPECT_NEAR(groundRec.enterRelativeVelocity.y, -impact, 0.4f);
    EXPECT_NEAR(ballRec.enterRelativeVelocity.y, impact, 0.4f);
    // The normal points toward whoever receives the report: up for the ball, down for the ground.
    EXPECT_NEAR(ballRec.enterNormal.y, 1, 1e-3f);
    EXPECT_NEAR(groundRec.enterNormal.y, -1, 1e-3f);
    // thisCollider is the receiver's own collider, not the one it hit.
    EXPECT_EQ(ballRec.enterThisCollider, "Ball");
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(b.get<Rigidbody>()->velocity().y, 0, 0.05f);

    // Lifted away, it reports the end of the contact once, to both.
    b.get<Rigidbody>()->useGravity = false;
    b.transform().setPosition({0, 5, 0});
    steps(3);
    EXPECT_EQ(groundRec.count("collisionExit Ball"), 1);
    EXPECT_EQ(ballRec.count("collisionExit Ground"), 1);
}

// Reports nobody on an object hears are skipped; one who joins later hears the next one.
TEST_F(PhysicsTest, AResterHeardByNobodyReportsToAListenerThatJoins) {
    // Overrides none of the contact hooks, so the calls that reach it end in the base class.
    struct Deaf : Component {
        void update() override {}
    };
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& b = ball("Ball", {0, 0.5f, 0});
    auto& deaf = b.add<Deaf>();
    steps(20);
    // What a component ignores is found out by calling it. Twenty steps of contact delivered an
    // enter and stays, but no exit, so nothing is known of that hook yet.
    EXPECT_TRUE(deaf.ignores(Component::ContactHook::CollisionEnter));
    EXPECT_TRUE(deaf.ignores(Component::ContactHook::CollisionStay));
    EXPECT_FALSE(deaf.ignores(Component::ContactHook::CollisionExit)) << "never handed an exit";
    auto& late = b.add<Recorder>();
    steps(1);
    // The contact already existed when the recorder joined, so its first report is a stay and not
    // an enter.
    EXPECT_EQ(late.take(), std::vector<std::string>{"collisionStay Ground"});
    late.setEnabled(false);
    steps(1);
    late.setEnabled(true);
    steps(1);
    // The stay from the step spent disabled is dropped, not queued. Only the step after enabling
    // shows up.
    EXPECT_EQ(late.take(), std::vector<std::string>{"collisionStay Ground"}) << "the disabled step is not reported";
}

TEST_F(PhysicsTest, KinematicAgainstStaticRaisesNoCollision) {
    GameObject& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto& rec = ground.add<Recorder>();
    // At a height of 0.3 with a radius of 0.5 the ball reaches 0.2 into the ground, so the pair
    // truly overlaps and is still not reported.
    GameObject& k = ball("Kinematic", {0, 0.3f, 0}, 0.5f, true);
    k.get<Rigidbody>()->addForce({0, 100, 0}, ForceMode::VelocityChange);
    steps(20);
    EXPECT_TRUE(rec.calls.empty());
    // Exact comparison is right here: neither the force nor gravity nor the overlap may move a
    // kinematic body at all.
    EXPECT_EQ(k.transform().position(), (Vec3{0, 0.3f, 0}));
    EXPECT_EQ(k.get<Rigidbody>()->velocity(), Vec3{0});
}

TEST_F(PhysicsTest, KinematicBodyPushesDynamicBodyAndReportsIt) {
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& pusher = box("Pusher", {-2, 0.5f, 0});
    pusher.add<Rigidbody>().isKinematic = true;
    GameObject& crate = box("Crate", {0, 0.5f, 0});
    crate.add<Rigidbody>();
    auto& rec = crate.add<Recorder>();
    steps(5);
    for (int i = 0; i < 50; ++i) {
        // Fifty moves of 0.05 take the pusher from -2 to 0.5, at 0.05 / 0.02 = 2.5 units a second.
        // Its face meets the crate when its centre is at -1, after 20 moves.
        pusher.transform().translate({0.05f, 0, 0}, Space::World);
        steps(1);
    }
    EXPECT_GE(rec.count("collisionEnter Pusher"), 1);
    EXPECT_GT(crate.transform().position().x, 0.4f);
    // The crate pushes back, but a kinematic body stays on the path its transform was given.
    EXPECT_NEAR(pusher.transform().position().x, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, TeleportedKinematicBodyFlingsNothing) {
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject& pusher = box("Pusher", {0, 0.5f, 0});
    pusher.add<Rigidbody>().isKinematic = true;
    GameObject& crate = box("Crate", {2, 0.5f, 0});
    crate.add<Rigidbody>();
    steps(10);
    // The pusher's right face lands at 1.7 while the crate's left face is at 1.5. Read as motion,
    // a jump of 1.2 in one step would be 60 units a second, and the crate would be thrown. The
    // limit of 5 allows only for pushing the overlap apart.
    pusher.transform().setPosition({1.2f, 0.5f, 0});  // put, not driven, slightly into the crate
    steps(1);
    EXPECT_LT(crate.get<Rigidbody>()->velocity().x, 5);
}

TEST_F(PhysicsTest, GravityFlagAndWorldGravity) {
    GameObject& floating = ball("Floating", {0, 10, 0});
    GameObject& falling = ball("Falling", {5, 10, 0});
    floating.get<Rigidbody>()->useGravity = false;
    steps(50);  // one second
    EXPECT_EQ(floating.transform().position(), (Vec3{0, 10, 0}));
    // The ideal fall is 4.905, down to 5.095. Moving in steps gives a slightly longer fall, about
    // 0.1 over 50 steps, which the tolerance takes in.
    EXPECT_NEAR(falling.transform().position().y, 10 - 0.5f * 9.81f, 0.25f);
    EXPECT_NEAR(falling.get<Rigidbody>()->velocity().y, -9.81f, 0.05f);

    physics.setGravity({0, 0, 0});
    // Replaces the whole velocity, including the 9.81 downward that the ball had built up. From x
    // = 5 it then drifts 1 unit in one second.
    falling.get<Rigidbody>()->setVelocity({1, 0, 0});
    // Gravity is switched on for this body while the world's gravity is zero, so it must still not
    // move.
    floating.get<Rigidbody>()->useGravity = true;
    steps(50);
    EXPECT_NEAR(falling.transform().position().x, 6, 1e-3f);
    EXPECT_EQ(floating.transform().position(), (Vec3{0, 10, 0}));
}

TEST_F(PhysicsTest, ForceModes) {
    struct Case {
        ForceMode mode;
        Vec3 expected;  // velocity after one step, mass 2, applied (2, 0, 0)
    };
    // With mass 2, an applied 2 and a step of 0.02: Force gives 2 / 2 * 0.02 = 0.02, Acceleration
    // ignores the mass and gives 2 * 0.02 = 0.04, Impulse gives 2 / 2 = 1, and VelocityChange
    // gives 2 outright.
    const Case cases[] = {{ForceMode::Force, {0.02f, 0, 0}},
                          {ForceMode::Acceleration, {0.04f, 0, 0}},
                          {ForceMode::Impulse, {1, 0, 0}},
                          {ForceMode::VelocityChange, {2, 0, 0}}};
    physics.setGravity({0, 0, 0});
    for (const Case& c : cases) {
        // The balls of earlier cases stay in the world, so each mode gets its own place along z,
        // 100 units apart.
        GameObject& go = ball("B", {0, 0, 100.0f * static_cast<float>(c.mode)});
        auto* rb = go.get<Rigidbody>();
        rb->mass = 2;
        rb->addForce({2, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f) << static_cast<int>(c.mode);
        steps(1);  // a force acts for one step only
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f) << static_cast<int>(c.mode);
    }
}

TEST_F(PhysicsTest, DragSlowsTheBody) {
    physics.setGravity({0, 0, 0});
    GameObject& go = ball("B", {0, 0, 0});
    auto* rb = go.get<Rigidbody>();
    rb->drag = 5;
    rb->setVelocity({10, 0, 0});
    steps(1);
    // Drag divides the velocity by 1 + drag * step: 10 / 1.1 = 9.09. Multiplying by 1 - 0.1 would
    // give 9 and fail. Dividing also keeps a huge drag from turning the velocity round.
    EXPECT_NEAR(rb->velocity().x, 10 / (1 + 5 * 0.02f), 1e-3f);
}

TEST_F(PhysicsTest, ConstraintsFreezeWorldAxes) {
    using C = RigidbodyConstraints;
    struct Case {
        C constraints;
        bool xMoves, yMoves, rotates;
    };
    const Case cases[] = {{C::None, true, true, true},
                          {C::FreezePositionY, true, false, true},
                          {C::FreezePositionY | C::FreezeRotation, true, false, false},
                          {C::FreezeRotation, true, true, false},
                          {C::FreezePositionX, false, true, true},
                          {C::FreezeAll, false, false, false}};
    for (const Case& c : cases) {
        GameObject& go = box("B", {0, 10, 0});
        auto& rb = go.add<Rigidbody>();
        rb.constraints = c.constraints;
        rb.setVelocity({1, 1, 0});  // up, against gravity, as a frozen-height body may be told
        rb.setAngularVelocity({0, 2, 1});
        // Half a second. A body free on y rises 0.5 and falls about 1.2, ending clearly below 10,
        // so the test for y != 10 cannot be met by chance on the way back down.
        steps(25);
        Vec3 p = go.transform().position();
        // Compared exactly: a frozen axis may not drift even by a rounding error.
        EXPECT_EQ(p.x != 0, c.xMoves) << static_cast<int>(c.constraints);
        EXPECT_EQ(p.y != 10, c.yMoves) << static_cast<int>(c.constraints);
        EXPECT_EQ(go.transform().rotation() != math::identity(), c.rotates) << static_cast<int>(c.constraints);
        // Removed at once, since the next case puts its box in the same place and the two would
        // collide.
        world.destroyImmediate(go);
    }
}

TEST_F(PhysicsTest, MovingADynamicBodyTeleportsIt) {
    physics.setGravity({0, 0, 0});
    GameObject& go = ball("B", {0, 0, 0});
    go.get<Rigidbody>()->setVelocity({1, 0, 0});
    steps(10);
    // Setting the transform also takes x back from 0.2 to 0. The velocity is kept, so ten more
    // steps bring x to 0.2 again. Were the jump to 50 taken as motion, y would carry on past it.
    go.transform().setPosition({0, 50, 0});
    steps(10);
    EXPECT_NEAR(go.transform().position().x, 0.2f, 1e-4f);
    EXPECT_NEAR(go.transform().position().y, 50, 1e-4f);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
    GameObject& go = ball("B", {0, 10, 0});
    steps(10);
    float y = go.transform().position().y;
    EXPECT_LT(y, 10);
    world.destroyImmediate(*go.get<Rigidbody>());
    steps(10);
    // Exact, because a collider without a body is static and gravity no longer touches it.
    EXPECT_EQ(go.transform().position().y, y);
    RaycastHit hit;
    EXPECT_TRUE(physics.raycast({{0, 20, 0}, {0, -1, 0}}, hit, 50, kAllLayers, TriggerQuery::Collide));
    // The top of the sphere is one radius above the height where the body was removed, so the
    // collider stayed there and did not return to its start.
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(PhysicsTest, SameSceneRunsIdentically) {
    // Each run builds its own world and physics, so equal results cannot come from shared state.
    auto run = [](std::vector<Vec3>& out) {
        World w;
        PhysicsWorld p;
        p.attach(w);
        GameObject& g = w.create("Ground");
        g.add<BoxCollider>().size = {20, 1, 20};
        g.transform().setPosition({0, -0.5f, 0});
        std::vector<GameObject*> bodies;
        for (int i = 0; i < 6; ++i) {
            GameObject& b = w.create("B");
            // The boxes start at heights 1.0, 2.1, up to 6.5, each 0.3 further along x and tilted
            // 10 degrees more than the one before. They fall onto each other and tumble, so any
            // difference in the order of solving would grow into a visible one.
            b.transform().setPosition({0.3f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i), 0});
            b.transform().setEulerAngles({10.0f * static_cast<float>(i), 0, 5});
            b.add<BoxCollider>();
            b.add<Rigidbody>();
            bodies.push_back(&b);
        }
        // The steps go straight to the physics. No component here needs a start or a fixed update.
        for (int s = 0; s < 200; ++s) p.step(0.02f);
        for (auto* b : bodies) out.push_back(b->transform().position());
    };
    std::vector<Vec3> a, b;
    run(a);
    run(b);
    // No tolerance: both runs must end in the very same numbers.
    EXPECT_EQ(a, b);
}

// ---- sleeping

// A crate on the ground, left until Bullet has put it to sleep (still for two seconds).
struct RestingCrate {
    // Declared before the physics, so that it is destroyed after it. Each case builds a new scene,
    // because one write changes it for good.
    World world;
    PhysicsWorld physics;
    // These pointers are borrowed from the world and last as long as their objects do.
    GameObject* ground = nullptr;
    GameObject* crate = nullptr;
    GameObject* tail = nullptr;  // a child collider of the crate's body
    Rigidbody* body = nullptr;

    RestingCrate() {
        physics.attach(world);
        ground = &world.create("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->add<BoxCollider>().size = {20, 1, 20};
        crate = &world.create("Crate");
        crate->transform().setPosition({0, 0.5f, 0});
        crate->add<BoxCollider>();
        body = &crate->add<Rigidbody>();
        tail = &world.create("Tail", crate);
        // A cube of 0.2 at z = -0.6 spans -0.7 to -0.5 and so joins the crate's back face. It
        // hangs clear of the ground, with its bottom at about 0.4.
        tail->transform().setLocalPosition({0, 0, -0.6f});
        tail->add<BoxCollider>().size = Vec3{0.2f};
        // Four seconds, twice the stillness that sleep asks for, so the crate is asleep when the
        // constructor returns.
        steps(200);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.runStarts();
            world.fixedUpdate();
            physics.step(0.02f);
        }
    }
};

TEST_F(PhysicsTest, BodyAtRestFallsAsleepAndStopsCosting) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& b = box("Crate", {0, 1.5f, 0});
    auto& rb = b.add<Rigidbody>();
    auto& rec = b.add<Recorder>();
    // The crate falls 1 unit in about 0.45 seconds, or 23 steps, so it has lain still for roughly
    // half a second of the two it needs.
    steps(50);  // landed a while ago, not yet still for long enough
    EXPECT_FALSE(rb.isSleeping());
    EXPECT_EQ(physics.awakeBodyCount(), 1);
    EXPECT_GT(physics.lastStepPairTests(), 0);
    steps(150);
    ASSERT_TRUE(rb.isSleeping());
    EXPECT_EQ(physics.awakeBodyCount(), 0);
    // Taken once asleep and compared exactly later: a sleeping body must not creep.
    const Vec3 rest = b.transform().position();
    const Quat turn = b.transform().rotation();
    EXPECT_NEAR(rest.y, 0.5f, 0.02f);
    rec.take();

    steps(100);
    // With nothing awake, the step must not test a single pair. This is the saving that sleep is
    // for.
    EXPECT_EQ(physics.lastStepPairTests(), 0);
    EXPECT_EQ(b.transform().position(), rest);
    EXPECT_EQ(b.transform().rotation(), turn);
    EXPECT_EQ(rb.velocity(), Vec3{0});
    // The resting contact goes on reporting while it sleeps.
    EXPECT_EQ(rec.count("collisionStay Ground"), 100);
    EXPECT_EQ(rec.calls.size(), 100u);
}

TEST(PhysicsSleep, AnyWriteWakesASleepingBody) {
    LocalLayers layers;
    struct Case {
        const char* what;
        void (*write)(RestingCrate&);
        // Tells a body that merely wakes from one that lost its support. Shrinking the crate to
        // 0.8 leaves its bottom 0.1 above the ground, so that case falls, while sliding it 0.5
        // along the wide ground does not.
        bool falls;  // and it drops afterwards
    };
    // Some writes are method calls, others assign to a member. Setting a velocity of zero or the
    // present position changes no value and must wake the body all the same.
    const Case cases[] = {
        {"setVelocity", [](RestingCrate& r) { r.body->setVelocity(Vec3{0}); }, false},
        {"setAngularVelocity", [](RestingCrate& r) { r.body->setAngularVelocity(Vec3{0}); }, false},
        {"wakeUp", [](RestingCrate& r) { r.body->wakeUp(); }, false},
        {"addForce",
         [](RestingCrate& r) {
             r.body->addForce(Vec3{1, 0, 0});
         },
         false},
        {"addForce impulse",
         [](RestingCrate& r) {
             r.body->addForce(Vec3{0, 0, 1}, ForceMode::Impulse);
         },
         false},
        {"addTorque",
         [](RestingCrate& r) {
             r.body->addTorque(Vec3{0, 1, 0});
         },
         false},
        {"addExplosionForce",
         [](RestingCrate& r) {
             r.body->addExplosionForce(5, Vec3{-1, 0.5f, 0}, 3);
         },
         false},
        {"setPosition where it is", [](RestingCrate& r) { r.body->setPosition(r.body->position()); }, false},
        {"setRotation", [](RestingCrate& r) { r.body->setRotation(math::euler(0, 30, 0)); }, false},
        {"Transform moved",
         [](RestingCrate& r) {
             r.crate->transform().translate(Vec3{0.5f, 0, 0}, Space::World);
         },
         false},
        {"Transform lifted",
         [](RestingCrate& r) {
             r.crate->transform().translate(Vec3{0, 1, 0}, Space::World);
         },
         true},
        {"constraints", [](RestingCrate& r) { r.body->constraints = RigidbodyConstraints::FreezeRotation; }, false},
        {"useGravity", [](RestingCrate& r) { r.body->useGravity = false; }, false},
        {"world gravity",
         [](RestingCrate& r) {
             r.physics.setGravity(Vec3{0, -5, 0});
         },
         false},
        {"mass", [](RestingCrate& r) { r.body->mass = 3; }, false},
        {"isKinematic", [](RestingCrate& r) { r.body->isKinematic = true; }, false},
        {"collider resized", [](RestingCrate& r) { r.crate->get<BoxCollider>()->size = Vec3{0.8f}; }, true},
        {"child collider moved",
         [](RestingCrate& r) {
             r.tail->transform().setLocalPosition(Vec3{0, 0.1f, -0.6f});
         },
         false},
        {"collider added", [](RestingCrate& r) { r.crate->add<SphereCollider>().radius = 0.2f; }, false},
        {"ground moved away",
         [](RestingCrate& r) {
             r.ground->transform().translate(Vec3{0, -1, 0}, Space::World);
         },
         true},
        {"ground removed", [](RestingCrate& r) { r.world.destroyImmediate(*r.ground->get<BoxCollider>()); }, true},
        {"ground shrunk",
         [](RestingCrate& r) {
             // The centre stays at -0.5 and the height halves, so the top face drops from 0 to
             // -0.25 and the crate is left hanging.
             r.ground->get<BoxCollider>()->size = Vec3{20, 0.5f, 20};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestingCrate r;
        ASSERT_TRUE(r.body->isSleeping());
        c.write(r);
        // Read after the write, so a lift or a move done by the write itself does not count as
        // falling.
        const float y = r.crate->transform().position().y;
        r.steps(1);
        EXPECT_FALSE(r.body->isSleeping());
        r.steps(10);
        // In eleven steps a free fall covers about 0.24, well past the limit of 0.05, while the
        // small shifts of a crate that is only awake stay under it.
        EXPECT_EQ(r.crate->transform().position().y < y - 0.05f, c.falls) << r.crate->transform().position().y;
    }
}

TEST(PhysicsSleep, WhatComesAgainstASleepingBodyWakesIt) {
    LocalLayers layers;
    {
        SCOPED_TRACE("a falling body");
        RestingCrate r;
        GameObject& ball = r.world.create("Ball");
        // The ball's lowest point is at 2.7 and the crate's top at 1. Falling 1.7 takes about 0.59
        // seconds, or 29 steps, so a wake within the first 20 would be too early.
        ball.transform().setPosition({0, 3, 0});
        ball.add<SphereCollider>().radius = 0.3f;
        ball.add<Rigidbody>();
        ASSERT_TRUE(r.body->isSleeping());
        // Holds the first step at which the crate is awake. If it never wakes, the -1 fails the
        // check below.
        int woke = -1;
        for (int i = 0; i < 60 && woke < 0; ++i) {
            r.steps(1);
            if (!r.body->isSleeping()) woke = i;
        }
        EXPECT_GT(woke, 20) << "woken only when the ball arrives";
        r.steps(50);
        EXPECT_NEAR(ball.transform().position().y, 1.3f, 0.05f);  // resting on the crate
        EXPECT_NEAR(r.crate->transform().position().y, 0.5f, 0.02f);
    }
    {
        SCOPED_TRACE("a kinematic pusher");
        RestingCrate r;
        GameObject& pusher = r.world.create("Pusher");
        pusher.transform().setPosition({-2, 0.5f, 0});
        pusher.add<BoxCollider>();
        pusher.add<Rigidbody>().isKinematic = true;
        // Gives the crate time to sleep with the pusher in the scene. A kinematic body that stands
        // still must not keep others awake.
        r.steps(150);
        ASSERT_TRUE(r.body->isSleeping());
        for (int i = 0; i < 50; ++i) {
            pusher.transform().translate({0.05f, 0, 0}, Space::World);
            r.steps(1);
        }
        EXPECT_GT(r.crate->transform().position().x, 0.4f);
    }
    {
        SCOPED_TRACE("a static trigger moved over it");
        RestingCrate r;
        GameObject& zone = r.world.create("Zone");
        zone.transform().setPosition({5, 0.5f, 0});
        auto& z = zone.add<BoxCollider>();
        z.isTrigger = true;
        auto& rec = zone.add<Recorder>();
        r.steps(1);
        ASSERT_TRUE(r.body->isSleeping());
        // The zone now spans 0.7 to 1.7 in height and reaches 0.3 into the crate, whose top is at
        // 1. Both the zone and the sleeping crate are at rest, so the pair is found only if the
        // move itself makes the step look.
        zone.transform().setPosition({0, 1.2f, 0});
        r.steps(1);
        EXPECT_EQ(rec.count("triggerEnter Crate"), 1);
    }
    {
        SCOPED_TRACE("a static trigger moved over its trigger only");
        RestingCrate r;
        auto& sensor = r.world.create("Sensor", r.crate);
        sensor.transform().setLocalPosition({0, 0, 2});  // well outside the crate's own box
        auto& s = sensor.add<SphereCollider>();
        s.radius = 0.3f;
        s.isTrigger = true;
        auto& rec = sensor.add<Recorder>();
        // Adding a collider wakes the crate, so it needs another stretch of stillness before the
        // real check.
        r.steps(150);
        ASSERT_TRUE(r.body->isSleeping());
        GameObject& zone = r.world.create("Zone");
        zone.transform().setPosition({0, 0.5f, 5});
        auto& z = zone.add<BoxCollider>();
        z.isTrigger = true;
        r.steps(1);
        ASSERT_TRUE(r.body->isSleeping());
        // The zone's near face goes from z = 4.5 to 1.9. The sensor spans 1.7 to 2.3, so they
        // overlap, while the crate's box ends at 0.5 and is not touched.
        zone.transform().setPosition({0, 0.5f, 2.4f});
        r.steps(1);
        EXPECT_EQ(rec.count("triggerEnter Zone"), 1);
    }
}

TEST_F(PhysicsTest, StackOnTheGroundStaysPutAndSleeps) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    std::vector<GameObject*> stack;
    for (int i = 0; i < 3; ++i) {
        // The crates start exactly face to face, at heights 0.5, 1.5 and 2.5, so nothing falls and
        // any movement comes from solving the stack.
        GameObject& b = box("Crate", {0, 0.5f + static_cast<float>(i), 0});
        b.add<Rigidbody>();
        stack.push_back(&b);
    }
    steps(250);
    std::vector<Vec3> rest;
    for (int i = 0; i < 3; ++i) {
        Vec3 p = stack[static_cast<size_t>(i)]->transform().position();
        EXPECT_NEAR(p.x, 0, 0.01f) << i;
        EXPECT_NEAR(p.z, 0, 0.01f) << i;
        EXPECT_NEAR(p.y, 0.5f + static_cast<float>(i), 0.03f) << i;
        EXPECT_TRUE(stack[static_cast<size_t>(i)]->get<Rigidbody>()->isSleeping()) << i;
        rest.push_back(p);
    }
    steps(500);
    // Ten more seconds asleep and not the slightest change, hence the exact comparison.
    for (size_t i = 0; i < stack.size(); ++i) EXPECT_EQ(stack[i]->transform().position(), rest[i]) << i;

    // Knocking the bottom one wakes the island: the crates above it go with it.
    stack[0]->get<Rigidbody>()->addForce({3, 0, 0}, ForceMode::VelocityChange);
    steps(1);
    for (auto* b : stack) EXPECT_FALSE(b->get<Rigidbody>()->isSleeping()) << b->transform().position().y;
}

// A thrown crate tumbles to a stop; sleeping ends its run where staying awake would have.
TEST(PhysicsSleep, ThrownBodyComesToRestWhereItWouldAwake) {
    LocalLayers layers;
    // Returns where the crate ends after ten seconds, and reports through slept whether it was
    // asleep by then. Both runs use the same throw, so sleep is the only difference between them.
    auto thrown = [](bool keepAwake, bool& slept) {
        World w;
        PhysicsWorld p;
        p.attach(w);
        GameObject& g = w.create("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        g.add<BoxCollider>().size = {40, 1, 40};
        GameObject& crate = w.create("Crate");
        crate.transform().setPosition({0, 1, 0});
        crate.add<BoxCollider>().size = {0.4f, 0.3f, 0.5f};
        auto& rb = crate.add<Rigidbody>();
        rb.setVelocity({4, 3, 1});
        rb.setAngularVelocity({2, 5, 1});
        for (int i = 0; i < 500; ++i) {
            // Waking it before each step starts the count of still time afresh, so it never
            // reaches sleep.
            if (keepAwake) rb.wakeUp();
            p.step(0.02f);
        }
        slept = rb.isSleeping();
        return crate.transform().position();
    };
    // Each flag starts at the opposite of what is expected, so one that was never written would
    // fail the test.
    bool sleptA = false, sleptB = true;
    const Vec3 asleep = thrown(false, sleptA), awake = thrown(true, sleptB);
    EXPECT_TRUE(sleptA);
    EXPECT_FALSE(sleptB);
    EXPECT_GT(asleep.x, 1) << "it flew and slid first";
    EXPECT_LT(math::distance(asleep, awake), 0.02f) << math::toString(asleep) << " " << math::toString(awake);
}

// ---- queries

class PhysicsRayTest : public PhysicsTest {
protected:
    // Unit boxes centred at z = 2, 4 and 6, each on its own layer. Their near faces, where the
    // forward ray strikes, lie at 1.5, 3.5 and 5.5.
    PhysicsRayTest() {
        box("TreeBox", {0, 0, 2}, Vec3{1}, kProps);
        box("LandBox", {0, 0, 4}, Vec3{1}, kGround);
        box("ItemBox", {0, 0, 6}, Vec3{1}, kPickups);
    }
    const Ray forward{{0, 0, 0}, {0, 0, 1}};
};

TEST_F(PhysicsRayTest, NearestHitOnTheMaskedLayersWithinDistance) {
    struct Case {
        int mask;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    // A mask looks past nearer boxes on other layers, and the distance counts to the surface:
    // ItemBox at 5.5 is missed with a reach of 5 and hit with 5.6. A mask of 0 hits nothing.
    const Case cases[] = {
        {kAllLayers, 800, "TreeBox", 1.5f},
        {Layers::mask({"Props", "Ground"}), 800, "TreeBox", 1.5f},
        {Layers::mask({"Ground", "Pickups"}), 800, "LandBox", 3.5f},
        {Layers::mask({"Pickups"}), 800, "ItemBox", 5.5f},
        {Layers::mask({"Pickups"}), 5, nullptr, 0},
        {Layers::mask({"Pickups"}), 5.6f, "ItemBox", 5.5f},
        {Layers::mask({"Touch"}), 800, nullptr, 0},
        {0, 800, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::raycast(forward, hit, c.maxDistance, c.mask);
        ASSERT_EQ(got, c.expected != nullptr) << c.mask << " " << c.maxDistance;
        if (!got) continue;
        EXPECT_EQ(hit.gameObject()->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs straight along z, so the z of the hit point equals the
        // distance. The normal faces back toward the start.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
}

TEST_F(PhysicsRayTest, DefaultMaskSkipsIgnoreRaycast) {
    world.find("TreeBox")->layer = Layers::kIgnoreRaycast;
    RaycastHit hit;
    // Called without a mask, so the default applies and passes through the box on that layer.
    // Asking for kAllLayers below brings it back.
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_EQ(hit.gameObject()->name, "LandBox");
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name, "TreeBox");
}

TEST_F(PhysicsRayTest, TriggersAreHitUnlessTheCallIgnoresThem) {
    world.find("TreeBox")->get<BoxCollider>()->isTrigger = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, kAllLayers, TriggerQuery::Collide));
    EXPECT_EQ(hit.gameObject()->name, "TreeBox");
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, kAllLayers, TriggerQuery::Ignore));
    EXPECT_EQ(hit.gameObject()->name, "LandBox");
}

TEST_F(PhysicsRayTest, SeesChangesMadeThisFrame) {
    GameObject* tree = world.find("TreeBox");
    // No step is taken anywhere in this test. A query has to bring moved, new, relabelled and
    // disabled colliders up to date by itself.
    tree->transform().setPosition({0, 0, 8});
    box("New", {0, 0, 1}, Vec3{0.5f}, kPickups);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, Layers::mask({"Props"})));
    // The box centre is now at 8, so its near face is at 7.5.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, Layers::mask({"Pickups"})));
    EXPECT_EQ(hit.gameObject()->name, "New");
    // Moving it to another layer takes it out of the Pickups mask at once, which uncovers ItemBox
    // behind it.
    world.find("New")->layer = Layers::kDefault;
    ASSERT_TRUE(Physics::raycast(forward, hit, 800, Layers::mask({"Pickups"})));
    EXPECT_EQ(hit.gameObject()->name, "ItemBox");
    world.find("ItemBox")->get<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(Physics::raycast(forward, hit, 800, Layers::mask({"Pickups"})));
}

TEST_F(PhysicsRayTest, RaycastAllNearestFirst) {
    auto hits = Physics::raycastAll(forward, 800, kAllLayers);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject()->name, "TreeBox");
    EXPECT_EQ(hits[1].gameObject()->name, "LandBox");
    EXPECT_EQ(hits[2].gameObject()->name, "ItemBox");
    // A reach of 4 takes in the faces at 1.5 and 3.5, but not the one at 5.5.
    EXPECT_EQ(Physics::raycastAll(forward, 4, kAllLayers).size(), 2u);
}

TEST_F(PhysicsTest, RayStartingInsideAColliderPassesThroughIt) {
    GameObject& wall = box("Wall", {0, 0, 4}, {4, 4, 0.2f});
    wall.tag = "Wall";
    GameObject& self = world.create("Self");
    self.add<CapsuleCollider>();
    self.add<Rigidbody>().useGravity = false;
    GameObject& shell = box("Shell", {0, 0, 0}, Vec3{2});
    (void)shell;
    // The capsule, the box and this sphere all enclose the origin, where the ray starts. None of
    // them may be reported, although each would be nearer than the wall at 3.9.
    world.create("Ball").add<SphereCollider>().radius = 1.5f;
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 5, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name, "Wall");
    EXPECT_NE(hit.gameObject()->tag.find("Wall"), std::string::npos);
}

TEST_F(PhysicsTest, RayHitsTheChildZoneOfABodyByItsOwnLayer) {
    GameObject& pet = world.create("Pet");
    pet.layer = kCollector;
    pet.add<Rigidbody>().useGravity = false;
    pet.add<BoxCollider>().size = {1, 1, 2};
    GameObject& head = world.create("Head", &pet);
    head.layer = kTouch;
    head.transform().setLocalPosition({0, 1, 1});
    head.add<SphereCollider>().radius = 0.3f;
    // The body is moved after its child was placed, so the head ends at (0, 1, 11).
    pet.transform().setPosition({0, 0, 10});

    RaycastHit hit;
    // At height 1 the ray passes over the body's box, which reaches up to 0.5, and strikes the
    // head at 11 - 0.3 = 10.7.
    ASSERT_TRUE(Physics::raycast(Ray{{0, 1, 0}, {0, 0, 1}}, hit, 800, Layers::mask({"Touch"})));
    EXPECT_EQ(hit.gameObject()->name, "Head");
    // The child has no Rigidbody of its own, so the hit names the body it belongs to.
    EXPECT_EQ(hit.rigidbody(), pet.get<Rigidbody>());
    EXPECT_NEAR(hit.distance, 10.7f, 1e-3f);
    // The body's own box is on another layer and lies nearer on a lower ray.
    ASSERT_TRUE(Physics::raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 800, kAllLayers));
    EXPECT_EQ(hit.gameObject()->name, "Pet");
    // The same lower ray with the head's layer alone. The head reaches down only to 0.7, so
    // nothing is hit.
    EXPECT_FALSE(Physics::raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 800, Layers::mask({"Touch"})));
}

// The push works poses out only for transforms that changed since it last looked: a move of
// a parent, a new centre, a child within its body and a trigger a body carries must each
// reach Bullet before the next query.
TEST_F(PhysicsTest, PosesFollowParentsCentresAndChildrenOfBodies) {
    // Looks along z at the given x and names the first collider met, or returns an empty string
    // for a miss. Triggers count too, as the checks for Zone below rely on.
    auto hitAt = [](float x) -> std::string {
        RaycastHit hit;
        if (!Physics::raycast(Ray{{x, 0, -20}, {0, 0, 1}}, hit, 100, kAllLayers)) return "";
        return hit.gameObject()->name;
    };
    GameObject& holder = world.create("Holder");
    GameObject& wall = world.create("Wall", &holder);
    auto& wallBox = wall.add<BoxCollider>();
    wallBox.size = {1, 1, 1};
    EXPECT_EQ(hitAt(0), "Wall");
    holder.transform().setPosition({5, 0, 0});  // the parent moves the static collider
    EXPECT_EQ(hitAt(0), "");
    EXPECT_EQ(hitAt(5), "Wall");
    // The holder is at 5 and the centre at -5, so the box is back at x = 0.
    wallBox.center = {-5, 0, 0};  // a new centre, no transform touched
    EXPECT_EQ(hitAt(0), "Wall");
    EXPECT_EQ(hitAt(5), "");

    GameObject& pet = world.create("Pet");
    pet.transform().setPosition({20, 0, 0});
    pet.add<Rigidbody>().useGravity = false;
    GameObject& limb = world.create("Limb", &pet);
    limb.add<SphereCollider>().radius = 0.4f;
    GameObject& zone = world.create("Zone", &pet);
    // Placed in front of the limb as seen by the ray, so the zone hides it until it is moved
    // aside.
    zone.transform().setLocalPosition({0, 0, -3});
    auto& zoneBox = zone.add<BoxCollider>();
    zoneBox.isTrigger = true;
    zoneBox.size = Vec3{0.5f};
    steps(1);
    EXPECT_EQ(hitAt(20), "Zone");
    zone.transform().setLocalPosition({2, 0, 0});  // the trigger moves within its body
    EXPECT_EQ(hitAt(20), "Limb");
    EXPECT_EQ(hitAt(22), "Zone");
    limb.transform().setLocalPosition({-2, 0, 0});  // a solid child moves within its body
    EXPECT_EQ(hitAt(20), "");
    EXPECT_EQ(hitAt(18), "Limb");
    steps(1);
    // The limb is at -2 and the zone at 2 within the body, so they must turn up at 28 and 32, even
    // before a step has run.
    pet.transform().setPosition({30, 0, 0});  // the body takes both along
    EXPECT_EQ(hitAt(28), "Limb");
    EXPECT_EQ(hitAt(32), "Zone");
    // Stepping must keep these poses, not bring back the ones from before the move.
    steps(3);
    EXPECT_EQ(hitAt(28), "Limb");
    EXPECT_EQ(hitAt(32), "Zone");
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingCollidersByMask) {
    box("Near", {1, 0, 0}, Vec3{1}, kVehicles);
    box("Far", {5, 0, 0}, Vec3{1}, kVehicles);
    box("Zone", {-1, 0, 0}, Vec3{1}, kProps, true);
    GameObject& body = ball("Body", {0, 1.2f, 0});
    body.get<Rigidbody>()->useGravity = false;

    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->gameObject().name);
        return out;
    };
    // The near faces of Near and Zone are 0.5 from the centre and Body comes as close as 0.7,
    // while Far starts at 4.5. The list is compared in order, here the order in which the objects
    // were made.
    EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1)), (std::vector<std::string>{"Near", "Zone", "Body"}));
    EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1, kAllLayers, TriggerQuery::Ignore)),
              (std::vector<std::string>{"Near", "Body"}));
    EXPECT_EQ(names(Physics::overlapSphere({0, 0, 0}, 1, Layers::mask({"Vehicles"}))),
              std::vector<std::string>{"Near"});
    // The closest surface is 0.5 away, so a radius of 0.2 touches nothing.
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 0.2f).empty());
}

TEST_F(PhysicsTest, IgnoredLayerPairsNeitherCollideNorReport) {
    GameObject& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20}, kGround);
    auto& rec = ground.add<Recorder>();
    GameObject& b = ball("Ghost", {0, 1, 0});
    b.layer = kCritters;
    // The pair is set in one order and read back in the other, since ignoring works both ways.
    physics.ignoreLayerCollision(kGround, kCritters);
    EXPECT_TRUE(physics.getIgnoreLayerCollision(kCritters, kGround));
    steps(50);
    EXPECT_TRUE(rec.calls.empty());
    // The ground's underside is at -1. After a second of free fall the ball is near -3.9, so it
    // has gone right through.
    EXPECT_LT(b.transform().position().y, -1);
}

TEST_F(PhysicsTest, BoundsFollowTransformAndShape) {
    GameObject& go = world.create("Box");
    go.transform().setPosition({1, 2, 3});
    go.transform().setLocalScale({2, 1, 1});
    go.transform().setEulerAngles({0, 90, 0});
    auto& c = go.add<BoxCollider>();
    c.size = {1, 2, 4};
    c.center = {0, 1, 0};
    // Worked out without a step. Scale turns the size into (2, 2, 4), or half sizes (1, 1, 2), and
    // the quarter turn about y swaps x and z to give (2, 1, 1). The centre's height is 2 + 1 = 3.
    Bounds b = c.bounds();
    EXPECT_NEAR(b.center.y, 3, 1e-4f);
    EXPECT_NEAR(b.extents.x, 2, 1e-4f);  // the 4-long z side turned onto x
    EXPECT_NEAR(b.extents.y, 1, 1e-4f);
    EXPECT_NEAR(b.extents.z, 1, 1e-4f);  // x side, doubled by scale
}

TEST(PhysicsNoService, QueriesLogAndFindNothing) {
    // No PhysicsWorld is attached, so the static queries have nothing to ask. They must come back
    // empty-handed and leave hit unset.
    World world;
    world.create("Box").add<BoxCollider>();
    log::Capture cap;
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit, 10));
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 1).empty());
    EXPECT_FALSE(hit.collider);
    // Two queries but one message: the complaint is logged only the first time.
    EXPECT_EQ(cap.count("no physics world is registered"), 1);
}

}  // namespace
}  // namespace pf

TEST(PhysicsServiceTest, APhysicsWorldGoneWhileANewerWorldIsCurrentLeavesNoServiceBehind) {
    using pf::BoxCollider, pf::PhysicsWorld, pf::World;
    World older;
    // Held by pointer so that it can be destroyed while the world it is attached to lives on.
    auto physics = std::make_unique<PhysicsWorld>();
    physics->attach(older);
    older.create("Ground").add<BoxCollider>();
    World newer;  // the current world from here on
    ASSERT_EQ(older.service<PhysicsWorld>(), physics.get());
    // The service must be taken out of the world it was attached to, not out of whichever is
    // current. Otherwise older would keep a pointer to a destroyed object.
    physics.reset();
    EXPECT_EQ(older.service<PhysicsWorld>(), nullptr);
}
