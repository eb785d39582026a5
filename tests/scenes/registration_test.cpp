// Every class the scenes meet by type or by name is registered by the folders' start-up
// functions: a class whose registration is missing would lose its operation table (a binding
// or an animation event that does nothing) or its state behaviour (a controller that does not
// load), and only the code path that uses it would show it.
#include "scenes/Registration.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "minigames/hub/UIGames.h"
#include "pethome/PlayerAniController.h"
#include "platform/anim/anim.h"
#include "platform/core/classes.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/support/headless.h"
#include "tests/support/name_check.h"

namespace {

using testing_support::unregisteredClasses;

// What a scene's run shows unregistered: its components and binding targets when it has run a
// few seconds (components also make others as they start), and every controller it loaded
// that named a behaviour nobody registered.
std::vector<std::string> unregisteredWhileRunning(testing_support::Headless& h, const std::string& scene) {
    h.frames(60);
    std::vector<std::string> out = unregisteredClasses(h.world(), scene);
    for (const pf::log::Line& line : h.log().lines())
        if (line.text.find("unknown behaviour") != std::string::npos) out.push_back(scene + ": " + line.text);
    return out;
}

TEST(RegistrationTest, EveryClassEverySceneNamesIsRegistered) {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    ASSERT_GT(registry.count(), 0);
    std::vector<std::string> missing;
    for (const std::string& name : registry.names()) {
        testing_support::HeadlessOptions options;
        options.scene = name;
        testing_support::Headless h(options);
        for (std::string& line : unregisteredWhileRunning(h, name)) missing.push_back(std::move(line));
    }
    EXPECT_TRUE(missing.empty()) << fmt::format("{} unregistered:\n  {}", missing.size(), fmt::join(missing, "\n  "));
}

TEST(RegistrationTest, RegisteringAgainChangesNothingAndAnotherNameIsRefused) {
    testing_support::Headless h;
    const pf::MethodTable* table = pf::methodTableFor(typeid(pet::UIGames));
    ASSERT_NE(table, nullptr);
    scenes::registerGame();
    scenes::registerGame();
    EXPECT_EQ(pf::methodTableFor(typeid(pet::UIGames)), table);
    ASSERT_NE(pf::registeredClassName(typeid(pet::PlayerAniController)), nullptr);
    EXPECT_EQ(*pf::registeredClassName(typeid(pet::PlayerAniController)), "PlayerAniController");
    EXPECT_TRUE(h.log().lines().empty()) << h.log().lines().front().text;

    EXPECT_FALSE(pf::registerClass<pet::PlayerAniController>("PandaPlayer"));
    EXPECT_EQ(*pf::registeredClassName(typeid(pet::PlayerAniController)), "PlayerAniController");
    ASSERT_EQ(h.log().lines().size(), 1u);
    EXPECT_EQ(h.log().lines().front().text,
              "classes: PlayerAniController is registered as \"PlayerAniController\"; \"PandaPlayer\" refused");
}

// ---- The check itself: a test-only scene whose classes nobody registered

class Stray : public pf::Component {
public:
    void Wander() {}
};

constexpr const char* kDoorController = R"({"layers": [{"states": [{"name": "Shut", "behaviours": ["Creak"]}]}]})";

void buildStrays(pf::Scene& scene) {
    namespace w = scenes::widgets;
    pf::GameObject& strayObj = scene.create("Stray");
    Stray& stray = strayObj.add<Stray>();
    strayObj.setActive(false);
    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    w::button(scene, canvas, "Wander", {0.5f, 0.5f}, {0, 0}, {100, 100}, "Go").onClick.bind(stray, "Wander");
    scene.create("Door").add<pf::Animator>().setController(pf::AnimatorController::parse(kDoorController, "Door"));
}

TEST(RegistrationTest, AScenesUnregisteredComponentTargetAndBehaviourAreReported) {
    ASSERT_FALSE(pf::StateBehaviourRegistry::has("Creak"));
    testing_support::HeadlessOptions options;
    options.scene = "Strays";
    options.extraScenes = [](pf::SceneRegistry& r) { r.add("Strays", buildStrays); };
    testing_support::Headless h(options);
    EXPECT_EQ(unregisteredWhileRunning(h, "Strays"),
              (std::vector<std::string>{
                  "Strays: Stray: component Stray is not registered",
                  "Strays: Canvas/Wander: Button.onClick \"Wander\": target Stray is not registered",
                  "Strays: anim asset \"Door\": layer \"Base Layer\": state \"Shut\": unknown behaviour \"Creak\"",
              }));
}

}  // namespace
