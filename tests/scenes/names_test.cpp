// Every name a scene or the game's code hands to the engine resolves: UI bindings, animation
// events, tags and layers of every scene of the build list, and the declared names of delayed
// calls, messages and scene loads. A misspelling would otherwise pass every test that does not
// happen to press that button or run that path.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/anim/anim.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/support/headless.h"
#include "tests/support/name_check.h"

namespace {

using testing_support::unresolvedMethodNames;
using testing_support::unresolvedSceneLoads;
using testing_support::unresolvedSceneNames;

// The game's scenes that the build list does not hold yet, by their exact names; loading one
// is logged and ignored until its builder exists.
const std::vector<std::string> kNotBuiltYet{"OutDoor", "MainMenu", "GameDrawLine", "FlyScene", "WalkScene", "Main"};

std::string lines(const std::vector<std::string>& v) {
    return fmt::format("{} unresolved:\n  {}", v.size(), fmt::join(v, "\n  "));
}

TEST(NamesTest, EveryNameInEverySceneResolves) {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    ASSERT_GT(registry.count(), 0);
    std::vector<std::string> unresolved;
    for (const std::string& name : registry.names()) {
        testing_support::HeadlessOptions options;
        options.scene = name;
        testing_support::Headless h(options);
        for (std::string& line : unresolvedSceneNames(h.world(), name)) unresolved.push_back(std::move(line));
    }
    EXPECT_TRUE(unresolved.empty()) << lines(unresolved);
}

TEST(NamesTest, EveryDeclaredOperationAndSceneNameResolves) {
    ASSERT_FALSE(pf::declaredMethodNames().empty());
    ASSERT_FALSE(pf::SceneName::declared().empty());
    std::vector<std::string> unresolved = unresolvedMethodNames(pf::declaredMethodNames());
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    for (std::string& line : unresolvedSceneLoads(pf::SceneName::declared(), registry, kNotBuiltYet))
        unresolved.push_back(std::move(line));
    EXPECT_TRUE(unresolved.empty()) << lines(unresolved);
}

// ---- The check itself: a test-only scene with one fault of each kind, also on inactive objects

class Lamp : public pf::Component {
public:
    void TurnOff() {}
    void SetLevel(int32_t level) { (void)level; }
};
const pf::Methods<Lamp> kLampMethods{"Lamp", {{"TurnOff", &Lamp::TurnOff}, {"SetLevel", &Lamp::SetLevel}}};

constexpr const char* kLampController = R"({"layers": [{"states": [{"name": "Glow", "length": 1, "events": [
    {"time": 0.2, "function": "TurnOff"}, {"time": 0.4, "function": "Blink"},
    {"time": 0.6, "function": "SetLevel", "string": "max"}]}]}]})";

void buildTypos(pf::Scene& scene) {
    namespace w = scenes::widgets;
    pf::GameObject& lampObj = scene.create("Lamp");
    Lamp& lamp = lampObj.add<Lamp>();
    lampObj.add<pf::Animator>().setController(pf::AnimatorController::parse(kLampController, "Lamp"));

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& panel = w::rect(scene, canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 400});
    w::button(scene, panel, "TurnOff", {0.5f, 0.5f}, {0, 0}, {100, 100}, "Off").onClick.bind(lamp, "TrunOff");
    w::button(scene, panel, "SetLevel 3", {0.5f, 0.5f}, {0, 0}, {100, 100}, "3")
        .onClick.bind(lamp, "SetLevel", std::string("3"));
    pf::GameObject& high = w::rect(scene, panel, "High", {0.5f, 0.5f}, {0, 0}, {100, 100});
    high.add<pf::ui::Toggle>().onValueChanged.bind(lamp, "SetLevel", std::string("high"));
    pf::GameObject& level = w::rect(scene, panel, "Level", {0.5f, 0.5f}, {0, 0}, {100, 100});
    level.add<pf::ui::Slider>().onValueChanged.bindValue(lamp, "SetLevel");
    panel.setActive(false);

    scene.create("Ghost").tag = "Playre";
    scene.create("Nowhere").layer = 31;
}

TEST(NamesTest, ATyposSceneReportsEveryFaultWithItsObjectAndWidget) {
    testing_support::HeadlessOptions options;
    options.scene = "Typos";
    options.extraScenes = [](pf::SceneRegistry& r) { r.add("Typos", buildTypos); };
    testing_support::Headless h(options);
    EXPECT_EQ(unresolvedSceneNames(h.world(), "Typos"),
              (std::vector<std::string>{
                  "Typos: Lamp: event \"Blink\" of state \"Glow\" in controller \"Lamp\" has no receiver on the object",
                  "Typos: Lamp: event \"SetLevel\" of state \"Glow\" in controller \"Lamp\": argument \"max\" does not "
                  "fit Lamp.SetLevel",
                  "Typos: Canvas/Panel/TurnOff: Button.onClick \"TrunOff\": Lamp has no operation \"TrunOff\"",
                  "Typos: Canvas/Panel/High: Toggle.onValueChanged \"SetLevel\": argument \"high\" does not fit "
                  "Lamp.SetLevel",
                  "Typos: Ghost: unknown tag \"Playre\"",
                  "Typos: Nowhere: layer 31 has no name",
              }));
}

TEST(NamesTest, MisspeltDeclaredNamesAreReported) {
    EXPECT_EQ(unresolvedMethodNames({{&typeid(Lamp), "TurnOff"}, {&typeid(Lamp), "TrunOff"}}),
              (std::vector<std::string>{"Lamp has no operation \"TrunOff\""}));
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    EXPECT_EQ(unresolvedSceneLoads({"GameScene", "GameScnee", "Games", "Gmaes"}, registry, {"Games"}),
              (std::vector<std::string>{"scene \"GameScnee\" is loaded but not in the build list",
                                        "scene \"Gmaes\" is loaded but not in the build list"}));
}

}  // namespace
