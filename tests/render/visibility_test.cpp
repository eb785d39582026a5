// Visibility keeps each renderer's last frustum test while nothing it depends on changed; every
// kind of change must still be seen in the first update after it, and a still scene must raise
// no callback at all.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"

using namespace pf;

namespace {

// Drives Visibility::update over a small world and checks both what isVisible() answers and how
// often the visibility callbacks fire. The fixture puts a camera in front of a box whose Counter
// tallies the callbacks, so that renderer is heard and takes its answer from the update. Tests
// change something, run one update and compare, with expectAfterOneUpdate working out the allowed
// callbacks from the tallies so far. Renderers without a listener are compared with heard ones,
// since they answer at the moment they are asked. Two further tests check how a listener is
// recognised and when a transform's version moves.
class Counter : public Component {
public:
    int seen = 0, lost = 0;

private:
    void onBecameVisible() override { ++seen; }
    void onBecameInvisible() override { ++lost; }
};

class VisibilityMemoTest : public ::testing::Test {
protected:
    // Ends with one update and the box in view, so tests on this fixture start from seen 1 and
    // lost 0.
    void SetUp() override {
        world.setService(&screen);
        GameObject& eye = world.create("Main Camera");
        eye.tag = "MainCamera";
        eye.transform().setPosition({0, 0, -10});  // looking along +Z at the origin
        camera = &eye.add<Camera>();
        holder = &world.create("Holder");
        GameObject& boxObject = world.create("Box", holder);
        mesh = Mesh::box();
        renderer = &boxObject.add<MeshRenderer>();
        renderer->mesh = mesh;
        counter = &boxObject.add<Counter>();
        update();
        ASSERT_TRUE(renderer->isVisible());
    }
    void update() { Visibility::update(world); }
    // The renderer's state after one update, and no callback more than that change asked for.
    void expectAfterOneUpdate(bool visible) {
        // The tallies are read after the change was made, so a callback raised by the change
        // itself counts as already delivered. Callbacks alternate starting with seen, so seen >
        // lost means the last one said visible. From seen 1, lost 0, a hidden result must give
        // lost 1; a visible result after that must give seen 2; repeating either state must add
        // nothing.
        const int seen = counter->seen, lost = counter->lost;
        update();
        EXPECT_EQ(renderer->isVisible(), visible);
        EXPECT_EQ(counter->seen, seen + (visible && !(seen > lost) ? 1 : 0));
        EXPECT_EQ(counter->lost, lost + (!visible && seen > lost ? 1 : 0));
    }

    // Declared before world and so destroyed after it: the pointer handed to setService stays
    // valid for the world's whole life.
    Screen screen;
    World world;
    Camera* camera = nullptr;
    GameObject* holder = nullptr;
    // The fixture keeps its own share, so a test can edit the vertices in place, or give the
    // renderer another mesh and later put this one back.
    std::shared_ptr<Mesh> mesh;
    MeshRenderer* renderer = nullptr;
    Counter* counter = nullptr;
};

}  // namespace

TEST_F(VisibilityMemoTest, AStillSceneRaisesNothing) {
    // The single seen comes from the update in SetUp; these ten must add nothing to it.
    for (int i = 0; i < 10; ++i) update();
    EXPECT_EQ(counter->seen, 1);
    EXPECT_EQ(counter->lost, 0);
    // Writing the values a transform already holds is no change either.
    holder->transform().setPosition(holder->transform().position());
    camera->transform().setLocalRotation(camera->transform().localRotation());
    update();
    EXPECT_EQ(counter->seen, 1);
    EXPECT_EQ(counter->lost, 0);
}

TEST_F(VisibilityMemoTest, EveryChangeIsSeenInTheFirstUpdateAfterIt) {
    // The cases run one after another on the same scene, so undo has to restore everything apply
    // touched, or the next case would start from a box that is already hidden.
    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    Transform& box = renderer->transform();
    const Change changes[] = {
        {"the parent moves away",
         [&] {
             holder->transform().setPosition({500, 0, 0});
         },
         [&] {
             holder->transform().setPosition({0, 0, 0});
         }},
        {"the object itself moves away",
         [&] {
             box.setLocalPosition({0, 500, 0});
         },
         [&] {
             box.setLocalPosition({0, 0, 0});
         }},
        {"the parent's scale pushes it out",
         [&] {
             // The offset is needed for the scale to matter: a box at the parent's origin would
             // only grow in place. With local x 2 and scale 100 its centre lands at world x 200.
             box.setLocalPosition({2, 0, 0});
             holder->transform().setLocalScale(Vec3{100});
         },
         [&] {
             holder->transform().setLocalScale(Vec3{1});
             box.setLocalPosition({0, 0, 0});
         }},
        {"the camera turns round", [&] { camera->transform().setRotation(math::euler(0, 180, 0)); },
         [&] {
             // The components run w, x, y, z, so this is the identity and the camera looks along
             // +Z again.
             camera->transform().setRotation(Quat{1, 0, 0, 0});
         }},
        {"the camera moves past it",
         [&] {
             // Still looking along +Z, the camera now has the box 20 units behind it.
             camera->transform().setPosition({0, 0, 20});
         },
         [&] {
             camera->transform().setPosition({0, 0, -10});
         }},
        {"the far plane comes closer", [&] { camera->farClipPlane = 5; }, [&] { camera->farClipPlane = 1000; }},
        {"the field of view narrows off it",
         [&] {
             // A box on the view axis stays in view at any angle, so it is first moved 3 to the
             // side. At distance 10 a 5 degree view reaches about 10 * tan(2.5°) = 0.44 from the
             // axis.
             box.setLocalPosition({3, 0, 0});
             camera->fieldOfView = 5;
         },
         [&] {
             camera->fieldOfView = 60;
             box.setLocalPosition({0, 0, 0});
         }},
        {"the culling mask drops its layer", [&] { camera->cullingMask = ~1; }, [&] { camera->cullingMask = -1; }},
        {"its layer leaves the mask",
         [&] {
             // With the mask at -1 every layer passes, so the mask is first cut to bit 0. Layer 3
             // is bit 8, and 1 & 8 is 0.
             camera->cullingMask = 1;
             renderer->gameObject().layer = 3;
         },
         [&] {
             renderer->gameObject().layer = 0;
             camera->cullingMask = -1;
         }},
        {"the mesh's data moves (version bumped)",
         [&] {
             // The vertices are edited in place, behind the camera at z -10. The renderer's mesh
             // pointer and transform stay the same, which leaves the version to announce the
             // change.
             for (Vec3& p : mesh->positions) p += Vec3{0, 0, -50};
             ++mesh->version;
         },
         [&] {
             for (Vec3& p : mesh->positions) p -= Vec3{0, 0, -50};
             ++mesh->version;
         }},
        {"another mesh far off",
         [&] {
             // Here the pointer is what changes. The version is not raised after the edit, as no
             // renderer has tested this mesh yet.
             auto far = Mesh::box();
             for (Vec3& p : far->positions) p += Vec3{0, 0, -50};
             renderer->mesh = far;
         },
         [&] { renderer->mesh = mesh; }},
        {"the renderer is switched off", [&] { renderer->setEnabled(false); }, [&] { renderer->setEnabled(true); }},
        {"its object is deactivated", [&] { renderer->gameObject().setActive(false); },
         [&] { renderer->gameObject().setActive(true); }},
        {"the screen's aspect squeezes it out",
         [&] {
             // Moved off the axis first, because a box in the middle would stay in view however
             // narrow the screen became.
             box.setLocalPosition({3.5f, 0, 0});
             screen.width = 200;
         },
         [&] {
             screen.width = 1080;
             box.setLocalPosition({0, 0, 0});
         }},
        {"the camera is switched off", [&] { camera->setEnabled(false); }, [&] { camera->setEnabled(true); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        // By the end of this update the Counter must have heard of the loss. That holds for the
        // deactivated object too, although the Counter sits on that same object.
        expectAfterOneUpdate(false);
        // A second update with nothing changed has to keep the hidden answer, not fall back to the
        // one from before the change.
        update();
        EXPECT_FALSE(renderer->isVisible());
        c.undo();
        expectAfterOneUpdate(true);
    }
}

TEST_F(VisibilityMemoTest, ASecondCameraAndACopyAreSeenAtOnce) {
    renderer->transform().setLocalPosition({0, 0, -50});  // behind the main camera
    expectAfterOneUpdate(false);
    GameObject& back = world.create("Back Camera");
    back.transform().setPosition({0, 0, -100});
    // It looks along +Z from z -100, so the box at z -50 is 50 units ahead of it. One camera that
    // sees the box is enough to make it visible.
    Camera& second = back.add<Camera>();
    expectAfterOneUpdate(true);
    second.setEnabled(false);
    expectAfterOneUpdate(false);

    // A copy carries its original's memo; it must be tested against its own transform.
    renderer->transform().setLocalPosition({0, 0, 0});
    expectAfterOneUpdate(true);
    GameObject& copy = world.instantiate(renderer->gameObject(), Vec3{0, 0, -50}, Quat{1, 0, 0, 0});
    auto* copied = copy.get<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    // The original was in view when it was copied, so an answer taken over from it would show up
    // here as a wrong true: the copy stands at z -50, behind the camera.
    update();
    EXPECT_FALSE(copied->isVisible());
    copy.transform().setPosition({0, 0, 0});
    update();
    EXPECT_TRUE(copied->isVisible());
}

TEST_F(VisibilityMemoTest, ASpriteFollowsItsSize) {
    GameObject& go = world.create("Sprite");
    go.transform().setPosition({0, 40, 0});
    auto& sprite = go.add<SpriteRenderer>();
    update();
    EXPECT_FALSE(sprite.isVisible());
    // Neither the transform nor the camera changes, just the size. With the pivot in the middle, a
    // height of 200 around y 40 spans -60 to 140 and so crosses the view axis.
    sprite.size = {1, 200};
    update();
    EXPECT_TRUE(sprite.isVisible());
}

namespace {

// The override is private, as members of a class are by default; access must not affect whether it
// is found.
class HearsShow : public Component {
    void onBecameVisible() override {}
};
class HearsHide : public Component {
public:
    void onBecameInvisible() override {}
};
// Overrides nothing itself, so the answer has to come from its base class.
class BelowAListener : public HearsShow {};
// Overrides a different virtual method, which must not count as listening.
class Deaf : public Component {
    void update() override {}
};

}  // namespace

TEST(VisibilityListeners, AComponentListensWhenItsClassOverridesEitherHook) {
    World world;
    GameObject& go = world.create("Holder");
    EXPECT_FALSE(go.add<Deaf>().hearsVisibility());
    EXPECT_FALSE(go.add<MeshRenderer>().hearsVisibility());
    EXPECT_TRUE(go.add<HearsShow>().hearsVisibility()) << "a private override";
    EXPECT_TRUE(go.add<HearsHide>().hearsVisibility()) << "a public override";
    EXPECT_TRUE(go.add<BelowAListener>().hearsVisibility()) << "an override further up";
    // The copies come out of instantiate, not add<T>(), so the answer has to hold for components
    // made that way as well.
    GameObject& copy = world.instantiate(go, Vec3{0}, Quat{1, 0, 0, 0});
    EXPECT_FALSE(copy.get<Deaf>()->hearsVisibility());
    EXPECT_TRUE(copy.get<HearsShow>()->hearsVisibility());
}

// A renderer nobody listens to is tested only when asked; its answer must be the one a
// listened-to renderer in the same place gets from the update.
TEST_F(VisibilityMemoTest, ARendererNobodyHearsAnswersLikeOneThatIsHeard) {
    // Shares the holder, mesh and local position with the fixture's box, so the two differ in
    // having a listener or not.
    GameObject& quietObject = world.create("Quiet", holder);
    auto& quiet = quietObject.add<MeshRenderer>();
    quiet.mesh = mesh;
    GameObject& quietSpriteObject = world.create("Quiet sprite", holder);
    auto& quietSprite = quietSpriteObject.add<SpriteRenderer>();
    GameObject& heardSpriteObject = world.create("Heard sprite", holder);
    auto& heardSprite = heardSpriteObject.add<SpriteRenderer>();
    // Its tallies are not read; it is there to make this sprite a heard one.
    heardSpriteObject.add<Counter>();
    auto both = [&](const std::function<void(GameObject&)>& f) {
        for (GameObject* go : {&renderer->gameObject(), &quietObject, &quietSpriteObject, &heardSpriteObject}) f(*go);
    };
    // Unlike the cases with an undo, these steps build on each other: each starts from the state
    // the one before it left, so their order matters.
    const struct {
        const char* what;
        std::function<void()> apply;
    } steps[] = {
        {"as made", [] {}},
        {"moved aside", [&] { both([](GameObject& go) {
                                  go.transform().setLocalPosition({60, 0, 0});
                              }); }},
        {"back", [&] { both([](GameObject& go) {
                           go.transform().setLocalPosition({0, 0, 0});
                       }); }},
        {"the parent moves behind the camera",
         [&] {
             holder->transform().setPosition({0, 0, -30});
         }},
        {"the parent comes back",
         [&] {
             holder->transform().setPosition({0, 0, 0});
         }},
        {"the camera turns round", [&] { camera->transform().setRotation(math::euler(0, 180, 0)); }},
        {"the camera turns back",
         [&] {
             camera->transform().setRotation(Quat{1, 0, 0, 0});
         }},
        {"a layer out of the mask",
         [&] {
             // Layer 4 is bit 16, which a mask of 1 leaves out. The objects stay on layer 4 from
             // here on, so the next step brings them back through the mask alone.
             camera->cullingMask = 1;
             both([](GameObject& go) { go.layer = 4; });
         }},
        {"the mask takes every layer", [&] { camera->cullingMask = -1; }},
        {"deactivated", [&] { both([](GameObject& go) { go.setActive(false); }); }},
        {"active again", [&] { both([](GameObject& go) { go.setActive(true); }); }},
        {"the camera off", [&] { camera->setEnabled(false); }},
        {"the camera on", [&] { camera->setEnabled(true); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply();
        update();
        EXPECT_EQ(quiet.isVisible(), renderer->isVisible());
        EXPECT_EQ(quietSprite.isVisible(), heardSprite.isVisible());
    }
    // Asked between updates, it answers for things as they are now.
    quietObject.transform().setLocalPosition({0, 0, -40});
    // No update ran since the move to z -40, 30 units behind the camera, so this answer has to be
    // worked out by the call itself.
    EXPECT_FALSE(quiet.isVisible());
    EXPECT_TRUE(renderer->isVisible()) << "a heard renderer keeps the update's answer";
}

TEST_F(VisibilityMemoTest, AListenerJoiningHearsTheChangesAfterIt) {
    GameObject& go = world.create("Late", holder);
    auto& late = go.add<MeshRenderer>();
    late.mesh = mesh;
    update();
    ASSERT_TRUE(late.isVisible());
    Counter& joined = go.add<Counter>();
    // A listener hears changes, not the current state: its tally stays 0 although the renderer is
    // in view.
    update();
    EXPECT_EQ(joined.seen, 0) << "it was in view before the listener came";
    EXPECT_TRUE(late.isVisible());
    go.transform().setLocalPosition({0, 0, -40});
    update();
    // This listener has lost 1 with seen 0, so the seen > lost reckoning of expectAfterOneUpdate
    // would not fit it.
    EXPECT_EQ(joined.lost, 1);
    EXPECT_FALSE(late.isVisible());
    // The listener gone, the renderer is tested when asked again.
    world.destroyImmediate(joined);
    // The listener is destroyed by now and the reference joined must not be used again. This
    // update runs before the move, so the true below cannot come from it.
    update();
    go.transform().setLocalPosition({0, 0, 0});
    EXPECT_TRUE(late.isVisible());
}

TEST(TransformVersionTest, OnlyARealChangeMovesTheWorldVersion) {
    World world;
    GameObject& parent = world.create("Parent");
    GameObject& child = world.create("Child", &parent);
    Transform& t = child.transform();
    const uint64_t v0 = t.worldVersion();
    // Reading the version must not move it.
    EXPECT_EQ(t.worldVersion(), v0);
    t.setLocalPosition(t.localPosition());
    t.setLocalRotation(t.localRotation());
    t.setLocalScale(t.localScale());
    parent.transform().setPosition(parent.transform().position());
    EXPECT_EQ(t.worldVersion(), v0) << "the same values written again";
    parent.transform().setPosition({1, 0, 0});
    // Versions are compared for being equal or not; nothing here relies on how far or in which
    // direction they move.
    const uint64_t v1 = t.worldVersion();
    EXPECT_NE(v1, v0) << "a parent's move reaches the child";
    EXPECT_EQ(t.position(), (Vec3{1, 0, 0}));
    // Since -0.0f == 0.0f is true in C++, comparing old and new values with == would take this for
    // no change.
    t.setLocalPosition({-0.0f, 0, 0});
    EXPECT_NE(t.worldVersion(), v1) << "-0 is a different value from 0, bit for bit";
    GameObject& other = world.create("Other");
    // Read again after the new object exists, so creating it cannot account for the difference
    // checked below.
    const uint64_t v2 = t.worldVersion();
    t.setParent(&other.transform(), false);
    EXPECT_NE(t.worldVersion(), v2) << "a new parent";
}

TEST_F(VisibilityMemoTest, ARendererWhoseLastListenerLeavesIsTestedWhenAsked) {
    const struct {
        const char* what;
        std::function<void(World&, Counter&)> remove;
    } ways[] = {
        {"destroyed at once", [](World& w, Counter& c) { w.destroyImmediate(c); }},
        {"destroyed at the end of the frame",
         [](World& w, Counter& c) {
             // destroy only queues the component; flushDestroyed carries it out, as the end of a
             // frame would.
             w.destroy(c);
             w.flushDestroyed();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        GameObject& go = world.create("Left", holder);
        auto& left = go.add<MeshRenderer>();
        left.mesh = mesh;
        Counter& listener = go.add<Counter>();
        update();
        ASSERT_TRUE(left.isVisible());
        way.remove(world, listener);
        update();
        // Several updates with nothing added or removed in between.
        update();
        go.transform().setLocalPosition({0, 0, -40});
        update();
        EXPECT_FALSE(left.isVisible());
        // No update follows this move. A renderer still treated as heard would repeat the hidden
        // answer of the last update.
        go.transform().setLocalPosition({0, 0, 0});
        EXPECT_TRUE(left.isVisible()) << "answered for things as they are now";
        // Clears the scene so that the next way of removing starts with a fresh object and
        // listener.
        world.destroyImmediate(go);
    }
}
