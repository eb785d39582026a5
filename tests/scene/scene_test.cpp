// Scene loads: at the end of the frame, background loads held at 0.9 until activation is
// allowed, the newest background request wins, objects kept across loads, reload, templates.
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/resources.h"

using namespace pf;

namespace {

// Runs scene loads through a hand-made frame loop and checks what is in the world afterwards.
// Fixture registers three tiny scenes, and its frame() ends with the manager's endOfFrame(), where
// requested loads take effect. Keeper is a singleton that survives loads: the first one claims
// Instance, and a later one destroys its own object on waking. The last test covers object
// templates, which need no scene manager.
class Keeper : public Component {
public:
    static inline Keeper* Instance = nullptr;
    void awake() override {
        if (Instance && Instance != this) {
            world().destroy(gameObject());
            return;
        }
        Instance = this;
        world().dontDestroyOnLoad(gameObject());
    }
    void onDestroy() override {
        // A duplicate is destroyed too, and must not clear the pointer to the Keeper that stays.
        if (Instance == this) Instance = nullptr;
    }
};

struct Fixture {
    World world;
    SceneRegistry reg;
    // Declared after world and reg, which it was built on, so it is destroyed before them.
    std::unique_ptr<SceneManager> sm;
    std::vector<std::string> loaded;
    Fixture() {
        reg.add("A", [](Scene& s) {
            s.create("InA");
            s.create("Keeper").add<Keeper>();
        });
        reg.add("B", [](Scene& s) { s.create("InB"); });
        reg.add("C", [](Scene& s) { s.create("InC"); });
        sm = std::make_unique<SceneManager>(world, reg);
        // The handler captures this, so a Fixture must stay where it was constructed.
        sm->sceneLoaded.add([this](const std::string& n) { loaded.push_back(n); });
    }
    void frame() {
        world.clock().beginFrame(1.0f / 30, 1.0f / 30);
        world.runStarts();
        world.update();
        world.flushDestroyed();
        // Loads come after the flush, so whatever a new scene queues for destruction while waking
        // waits for the next frame's flush.
        sm->endOfFrame();
    }
};

}  // namespace

TEST(SceneTest, LoadHappensAtEndOfFrameAndKeepsPersistentObjects) {
    Fixture f;
    ASSERT_TRUE(f.sm->loadNow("A"));
    Keeper* first = Keeper::Instance;
    ASSERT_NE(first, nullptr);
    f.sm->loadScene("B");
    EXPECT_NE(f.world.find("InA"), nullptr) << "nothing changes before the frame ends";
    f.frame();
    EXPECT_EQ(f.world.find("InA"), nullptr);
    EXPECT_NE(f.world.find("InB"), nullptr);
    EXPECT_NE(f.world.find("Keeper"), nullptr) << "kept across loads";
    f.sm->loadScene("A");
    f.frame();
    // The first frame loads A, whose new Keeper queues itself for destruction; this one flushes
    // it, leaving two objects to count.
    f.frame();
    EXPECT_EQ(Keeper::Instance, first) << "the later duplicate destroyed itself";
    EXPECT_EQ(f.world.findAllWithTag("Untagged").size(), 2u);  // InA and the one Keeper
    f.sm->reloadActiveScene();
    f.frame();
    EXPECT_EQ(f.sm->activeSceneName(), "A");
    EXPECT_EQ(f.loaded, (std::vector<std::string>{"A", "B", "A", "A"}));
    f.sm->unloadAll();
    // Unloading everything takes the kept object as well, which also leaves the static pointer
    // null for the next test.
    EXPECT_EQ(Keeper::Instance, nullptr);
}

TEST(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    Fixture f;
    f.sm->loadNow("A");
    auto op = f.sm->loadSceneAsync("B");
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    // Starts below any progress, so the first comparison passes even at 0.
    float last = -1;
    for (int i = 0; i < 20; ++i) {
        f.frame();
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(f.sm->activeSceneName(), "A");
    op->allowSceneActivation = true;
    f.frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(f.sm->activeSceneName(), "B");
}

TEST(SceneTest, NewestBackgroundRequestWinsAndUnknownNamesAreLogged) {
    Fixture f;
    f.sm->loadNow("A");
    auto first = f.sm->loadSceneAsync("B");
    f.frame();
    auto second = f.sm->loadSceneAsync("C");
    for (int i = 0; i < 10; ++i) f.frame();
    EXPECT_TRUE(first->superseded());
    // A superseded request never reports done, so code waiting on isDone() alone would wait
    // forever.
    EXPECT_FALSE(first->isDone());
    EXPECT_EQ(f.sm->activeSceneName(), "C");
    log::Capture cap;
    f.sm->loadScene("Nowhere");
    // Three scenes are registered, so index 42 is out of range and must be logged like the unknown
    // name.
    f.sm->loadScene(42);
    f.frame();
    EXPECT_EQ(f.sm->activeSceneName(), "C");
    EXPECT_EQ(cap.count("couldn't be loaded"), 2);
}

TEST(SceneTest, TemplatesCopyUnderTheirNamePlusClone) {
    World world;
    Resources::addTemplate("Enemy/Wolf_1", [](World& w, GameObject* parent) -> GameObject& {
        GameObject& root = w.create("Wolf_1", parent);
        w.create("Jaw", &root);
        return root;
    });
    GameObject* copy = Resources::instantiate("Enemy/Wolf_1", {1, 0, 2}, math::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Wolf_1(Clone)");
    EXPECT_NE(copy->transform().find("Jaw"), nullptr);
    EXPECT_TRUE(math::sameVector(copy->transform().position(), {1, 0, 2}));
    log::Capture cap;
    EXPECT_EQ(Resources::instantiate("Enemy/Nope"), nullptr);
    EXPECT_TRUE(cap.contains("Enemy/Nope"));
    // Templates are added through a static call, not to this world, so they are cleared here to
    // keep them from later tests.
    Resources::clearTemplates();
}
