// The per-frame passes visit only components whose class has the hook, yet every such
// component still gets it, in creation order, whenever and however it joined; lookups by type
// and world matrices are cached and must follow every change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/transform.h"
#include "platform/core/world.h"

using namespace pf;

namespace {

// Set for the length of a test. Hooks that run outside one find it null and log nothing.
std::vector<std::string>* gLog = nullptr;
void note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Gives the test classes a common base with an id, so that tables and helpers can handle any of
// them as Named.
class Named : public Component {
public:
    std::string id;
};

// Fills the component lists with entries the passes have no reason to visit.
class NoHooks : public Named {};

// The override is private, yet the world still reaches it because the call goes through the
// virtual base.
class OnlyUpdate : public Named {
    void update() override { note(id + ".u"); }
};

class OnlyFixed : public Named {
    void fixedUpdate() override { note(id + ".f"); }
};

class OnlyLate : public Named {
    void lateUpdate() override { note(id + ".l"); }
};

class AllHooks : public Named {
    void fixedUpdate() override { note(id + ".f"); }
    void update() override { note(id + ".u"); }
    void lateUpdate() override { note(id + ".l"); }
};

// Inherits its parent's override without declaring one.
class InheritsUpdate : public OnlyUpdate {};

// Has a start but no per-frame hook, so it must be started and then left out of all three passes.
class InheritsNothing : public NoHooks {
    void start() override { note(id + ".s"); }
};

struct Frames {
    World world;
    // One frame with a single fixed step in it. Starts come first, so a component that is waiting
    // can take part in all three passes of the same frame.
    void step() {
        world.clock().beginFrame(1.0f / 30, 1.0f / 30);
        world.runStarts();
        world.fixedUpdate();
        world.update();
        world.lateUpdate();
        world.flushDestroyed();
    }
};

using Maker = std::function<Named&(GameObject&)>;
// Hides the concrete class behind one function type so that a table can list different classes.
// The lambda's return type is spelled out because it would otherwise return a copy.
template <class T>
Maker make() {
    return [](GameObject& go) -> Named& { return go.add<T>(); };
}

struct HookCase {
    const char* name;
    Maker maker;
    std::vector<std::string> perFrame;  // what one frame logs for the component "c"
};

class FramePassesTest : public ::testing::Test {
protected:
    // The list is the fixture's own, so each test begins with an empty log.
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log;
    Frames f;
};

}  // namespace

TEST_F(FramePassesTest, EachClassGetsExactlyTheHooksItOverrides) {
    const std::vector<HookCase> cases = {
        {"none", make<NoHooks>(), {}},
        {"update", make<OnlyUpdate>(), {"c.u"}},
        {"fixed", make<OnlyFixed>(), {"c.f"}},
        {"late", make<OnlyLate>(), {"c.l"}},
        {"all", make<AllHooks>(), {"c.f", "c.u", "c.l"}},
        {"inherited update", make<InheritsUpdate>(), {"c.u"}},
        {"start only", make<InheritsNothing>(), {}},
    };
    for (const HookCase& hc : cases) {
        SCOPED_TRACE(hc.name);
        // A new world for each case, so components from earlier cases cannot add to the log. It is
        // used instead of the fixture's f.
        Frames frames;
        log.clear();
        Named& c = hc.maker(frames.world.create("O"));
        c.id = "c";
        // The first frame also runs start, which logs "c.s" for one of the classes; the log is
        // cleared afterwards so that only the per-frame hooks are compared.
        frames.step();
        log.clear();
        // Later frames too: a class found to lack a hook must not lose the ones it has.
        for (int i = 0; i < 3; ++i) {
            frames.step();
            // The order inside a frame is checked too: fixed, then update, then late.
            EXPECT_EQ(log, hc.perFrame) << "frame " << i;
            log.clear();
        }
    }
}

// One way of joining late. The vector holds the component: the first case puts it there in join,
// the others have it created beforehand and only switch it on.
struct JoinCase {
    const char* name;
    // Brings in component "b" (an AllHooks) after two frames have run.
    std::function<void(Frames&, GameObject&, std::vector<Named*>&)> join;
};

TEST_F(FramePassesTest, ComponentsThatJoinLaterGetTheirHooksInCreationOrder) {
    const std::vector<JoinCase> cases = {
        {"added in a later frame",
         [](Frames&, GameObject& go, std::vector<Named*>& out) { out.push_back(&go.add<AllHooks>()); }},
        {"enabled in a later frame",
         [](Frames&, GameObject&, std::vector<Named*>& out) { out.front()->setEnabled(true); }},
        {"object activated in a later frame",
         [](Frames&, GameObject&, std::vector<Named*>& out) { out.front()->gameObject().setActive(true); }},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        Frames frames;
        log.clear();
        GameObject& go = frames.world.create("O");
        std::vector<Named*> late;
        // Idle components around the ones that have hooks, so dropping them must keep the order.
        for (int i = 0; i < 3; ++i) go.add<NoHooks>();
        // In these two cases b is created before a and z but kept idle, so it must later take its
        // place ahead of them.
        if (k == 1) {
            late.push_back(&go.add<AllHooks>());
            late.front()->setEnabled(false);
        } else if (k == 2) {
            // This object is newer than O but its component is older than a. The expected order
            // puts b first, so the passes go by the age of the component, not of the object.
            GameObject& hidden = frames.world.create("Hidden");
            late.push_back(&hidden.add<AllHooks>());
            hidden.setActive(false);
        }
        Named& first = go.add<AllHooks>();
        first.id = "a";
        for (int i = 0; i < 3; ++i) go.add<NoHooks>();
        Named& last = go.add<OnlyUpdate>();
        last.id = "z";
        frames.step();
        frames.step();
        log.clear();
        cases[k].join(frames, go, late);
        // Whichever way it joined, there must be exactly one late component before it is named.
        ASSERT_EQ(late.size(), 1u);
        // Named after joining, which is early enough because its hooks do not run before the next
        // step.
        late.front()->id = "b";
        frames.step();
        frames.step();
        // Started at the top of its first frame, then in every pass at its place in creation order.
        const std::vector<std::string> frame =
            k == 0 ? std::vector<std::string>{"a.f", "b.f", "a.u", "z.u", "b.u", "a.l", "b.l"}
                   : std::vector<std::string>{"b.f", "a.f", "b.u", "a.u", "z.u", "b.l", "a.l"};
        // Two frames ran since the join and both must look the same, so the list for one frame is
        // repeated.
        std::vector<std::string> expected = frame;
        expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(log, expected);
    }
}

TEST_F(FramePassesTest, ComponentAddedDuringUpdateWaitsForItsStartThenUpdates) {
    class Spawner : public Named {
    public:
        bool done = false;
        void update() override {
            note("s.u");
            // Without this guard the spawner would add another component on each frame.
            if (done) return;
            done = true;
            // Adds to the world's components while the update pass is still going through them.
            auto& child = gameObject().add<AllHooks>();
            child.id = "n";
        }
    };
    GameObject& go = f.world.create("O");
    go.add<NoHooks>();
    go.add<Spawner>();
    f.step();
    // The newcomer has not started, so it gets neither the rest of this update pass nor the late
    // pass.
    EXPECT_EQ(log, (std::vector<std::string>{"s.u"}));
    log.clear();
    f.step();
    // It starts at the top of the next frame and so gets the fixed pass straight away. In the
    // update pass the older spawner still comes first.
    EXPECT_EQ(log, (std::vector<std::string>{"n.f", "s.u", "n.u", "n.l"}));
}

TEST_F(FramePassesTest, DisabledOrDestroyedComponentsStopGettingHooks) {
    GameObject& go = f.world.create("O");
    Named& a = go.add<OnlyUpdate>();
    a.id = "a";
    Named& b = go.add<OnlyUpdate>();
    b.id = "b";
    f.step();
    log.clear();
    a.setEnabled(false);
    // Disabling takes effect in the very next frame, and b is unaffected by a dropping out.
    f.step();
    EXPECT_EQ(log, (std::vector<std::string>{"b.u"}));
    log.clear();
    a.setEnabled(true);
    f.world.destroy(b);  // at the end of this frame
    f.step();
    // The component marked for destruction still gets this frame's update, because it is removed
    // in the flush that follows.
    EXPECT_EQ(log, (std::vector<std::string>{"a.u", "b.u"}));
    log.clear();
    f.step();
    EXPECT_EQ(log, (std::vector<std::string>{"a.u"}));
}

TEST_F(FramePassesTest, LookupsByTypeFollowAddsDestroysAndActivity) {
    // The steps build on each other: each one starts from the objects the earlier steps left
    // behind, so their order matters.
    struct Step {
        const char* name;
        std::function<void(World&, std::vector<GameObject*>&)> change;
        std::vector<std::string> found;  // ids of every OnlyUpdate found, in order
    };
    World& w = f.world;
    std::vector<GameObject*> objects;
    // Looks the components up again on each call, so a cached list that was not refreshed would
    // show.
    auto ids = [&] {
        std::vector<std::string> out;
        for (OnlyUpdate* c : w.findObjectsOfType<OnlyUpdate>()) out.push_back(c->id);
        return out;
    };
    auto add = [](GameObject& go, const std::string& id) {
        auto& c = go.add<OnlyUpdate>();
        c.id = id;
    };
    // Results are grouped by object and then by component: a2 is made after b1 but comes before
    // it, since A is older than B. An object destroyed immediately is missing even before the
    // flush, and its pointer stays in the vector, so no later step may use it.
    const std::vector<Step> steps = {
        {"empty", [](World&, std::vector<GameObject*>&) {}, {}},
        {"two objects",
         [&](World& world, std::vector<GameObject*>& objs) {
             objs.push_back(&world.create("A"));
             objs.push_back(&world.create("B"));
             add(*objs[0], "a1");
             add(*objs[1], "b1");
         },
         {"a1", "b1"}},
        {"added to the older object later: object order first",
         [&](World&, std::vector<GameObject*>& objs) { add(*objs[0], "a2"); },
         {"a1", "a2", "b1"}},
        {"derived classes count",
         [&](World&, std::vector<GameObject*>& objs) { objs[1]->add<InheritsUpdate>().id = "b2"; },
         {"a1", "a2", "b1", "b2"}},
        {"inactive object", [&](World&, std::vector<GameObject*>& objs) { objs[0]->setActive(false); }, {"b1", "b2"}},
        {"active again",
         [&](World&, std::vector<GameObject*>& objs) { objs[0]->setActive(true); },
         {"a1", "a2", "b1", "b2"}},
        {"destroyed, before the flush",
         [&](World& world, std::vector<GameObject*>& objs) { world.destroyImmediate(*objs[1]); },
         {"a1", "a2"}},
        {"after the flush", [&](World& world, std::vector<GameObject*>&) { world.flushDestroyed(); }, {"a1", "a2"}},
        {"new object after the flush",
         [&](World& world, std::vector<GameObject*>& objs) {
             objs.push_back(&world.create("C"));
             add(*objs.back(), "c1");
         },
         {"a1", "a2", "c1"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The change runs after an earlier lookup has filled the cache, so it has to make that
        // cache out of date.
        s.change(w, objects);
        EXPECT_EQ(ids(), s.found);
        EXPECT_EQ(ids(), s.found);  // the second read comes from the cache
    }
}

// Moves, scales, turns and reparents the ancestors of one leaf and checks its world position after
// each change. A matrix cached at any level must be dropped when something above it changes.
TEST_F(FramePassesTest, WorldPositionsFollowEveryChangeOfAnAncestor) {
    World& w = f.world;
    GameObject& root = w.create("Root");
    GameObject& mid = w.create("Mid", &root);
    GameObject& leaf = w.create("Leaf", &mid);
    GameObject& other = w.create("Other");
    leaf.transform().setLocalPosition({1, 0, 0});
    // Each expected position follows from all the changes so far, so a step cannot be moved or
    // removed without working out the later ones again.
    struct Step {
        const char* name;
        std::function<void()> change;
        Vec3 leafWorld;
    };
    const std::vector<Step> steps = {
        {"at rest", [] {}, {1, 0, 0}},
        {"root moves",
         [&] {
             root.transform().setLocalPosition({0, 2, 0});
         },
         {1, 2, 0}},
        {"mid moves in world space",
         [&] {
             // This sets a world position. With the root at height 2, the local position becomes
             // (0, 0, 3), and the leaf moves along.
             mid.transform().setPosition({0, 2, 3});
         },
         {1, 2, 3}},
        {"root scales",
         [&] {
             // The root's scale also stretches the offsets below it: the leaf is (1, 0, 3) from
             // the root, which doubles to (2, 0, 6), and adding the root's height gives (2, 2, 6).
             root.transform().setLocalScale({2, 2, 2});
         },
         {2, 2, 6}},
        {"root turns",
         [&] {
             // A yaw of 90 turns +Z to +X and +X to -Z, so the offset (2, 0, 6) becomes (6, 0,
             // -2).
             root.transform().setLocalEulerAngles({0, 90, 0});
         },
         {6, 2, -2}},
        {"root turns back",
         [&] {
             // The identity rotation, with the scalar part given first.
             root.transform().setLocalRotation(Quat{1, 0, 0, 0});
         },
         {2, 2, 6}},
        {"leaf moves to another parent", [&] { leaf.transform().setParent(&other.transform(), false); }, {1, 0, 0}},
        {"its new parent moves",
         [&] {
             // Here the leaf's local (1, 0, 0) was kept when it changed parent, so it now sits at
             // (1, 0, 0) from the new one.
             other.transform().setLocalPosition({0, 0, 5});
         },
         {1, 0, 5}},
        {"back, keeping its world place", [&] { leaf.transform().setParent(&mid.transform(), true); }, {1, 0, 5}},
        {"the old parent moves no more",
         [&] {
             // The leaf has left this parent and must no longer follow it.
             other.transform().setLocalPosition({9, 9, 9});
         },
         {1, 0, 5}},
        {"root moves again",
         [&] {
             // Keeping its world place gave the leaf the local position (0.5, -1, -0.5). Adding
             // mid's (0, 0, 3) and doubling gives (1, -2, 5), so the leaf drops by the same 2
             // units as the root.
             root.transform().setLocalPosition({0, 0, 0});
         },
         {1, -2, 5}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Read twice: once computed, once from the cache.
        for (int i = 0; i < 2; ++i) {
            Vec3 p = leaf.transform().position();
            // The origin sent through the matrix must land where position() says, so the two ways
            // of reading are checked against each other. The last component is 1 so that the
            // translation applies.
            Vec3 m = Vec3(leaf.transform().localToWorld() * Vec4(0, 0, 0, 1));
            EXPECT_NEAR(p.x, s.leafWorld.x, 1e-4f);
            EXPECT_NEAR(p.y, s.leafWorld.y, 1e-4f);
            EXPECT_NEAR(p.z, s.leafWorld.z, 1e-4f);
            EXPECT_NEAR(m.x, s.leafWorld.x, 1e-4f);
            EXPECT_NEAR(m.y, s.leafWorld.y, 1e-4f);
            EXPECT_NEAR(m.z, s.leafWorld.z, 1e-4f);
        }
    }
}
