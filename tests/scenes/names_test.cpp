// Every name a scene or the game's code hands to the engine resolves: UI bindings, animation
// events, tags, layers and sprites of every scene of the build list, the bindings and sprites
// that components make while each scene runs, and the declared names of delayed calls,
// messages and scene loads. A misspelling would otherwise pass every test that does not happen
// to press that button or run that path.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "companion/AIManager.h"
#include "platform/anim/anim.h"
#include "platform/render/draw2d.h"
#include "platform/ui/paint.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/support/headless.h"
#include "tests/support/name_check.h"

namespace {

using testing_support::unresolvedMethodNames;
using testing_support::unresolvedSceneLoads;
using testing_support::unresolvedSceneNames;
using testing_support::unresolvedSpriteNames;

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

// Runs a scene for a few seconds, drawing its UI as a frame would, with a chat exchange where
// the scene holds the chat; gives the bindings its components made that the engine refused,
// then every sprite name its objects hold by the end.
std::vector<std::string> unresolvedWhileRunning(testing_support::Headless& h, const std::string& scene) {
    std::vector<std::string> out;
    for (int i = 0; i < 60; ++i) {
        h.frames(1);
        if (i == 10)
            if (auto* chat = h.find<pet::AIManager>()) {
                chat->AddChatMessage(pet::AIManager::kUser, "Hello", false);
                chat->AddChatMessage(pet::AIManager::kPet, "Hi there", false);
            }
        pf::DrawList2D scratch;
        pf::ui::paintOverlay(h.world(), scratch);
    }
    for (const pf::log::Line& line : h.log().lines())
        if (line.text.starts_with("ui: binding")) out.push_back(scene + ": " + line.text);
    for (std::string& line : unresolvedSpriteNames(h.world(), scene)) out.push_back(std::move(line));
    return out;
}

TEST(NamesTest, EverySpriteAndEveryBindingMadeWhileEverySceneRunsResolves) {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    std::vector<std::string> unresolved;
    for (const std::string& name : registry.names()) {
        testing_support::HeadlessOptions options;
        options.scene = name;
        testing_support::Headless h(options);
        for (std::string& line : unresolvedWhileRunning(h, name)) unresolved.push_back(std::move(line));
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

// A component that makes its widgets when it starts, as the chat's bubbles do: one binding
// misspelt, one argument that does not fit, one sprite misspelt.
class LampPanel : public pf::Component {
public:
    void start() override {
        pf::World& world = gameObject().world();
        Lamp& lamp = gameObject().add<Lamp>();
        pf::GameObject& b = world.create("Switch", &gameObject());
        b.add<pf::ui::UIRect>();
        b.add<pf::ui::Image>().sprite = "buton";
        auto& button = b.add<pf::ui::Button>();
        button.onClick.bind(lamp, "TrunOff");
        button.onClick.bind(lamp, "SetLevel", std::string("high"));
        button.onClick.bind(lamp, "TurnOff");
    }
};

void buildRuntimeTypos(pf::Scene& scene) {
    pf::GameObject& canvas = scenes::widgets::canvas(scene, "Canvas");
    canvas.add<LampPanel>();
}

TEST(NamesTest, BindingsAndSpritesMadeAtRunTimeAreReported) {
    testing_support::HeadlessOptions options;
    options.scene = "RuntimeTypos";
    options.extraScenes = [](pf::SceneRegistry& r) { r.add("RuntimeTypos", buildRuntimeTypos); };
    testing_support::Headless h(options);
    EXPECT_EQ(unresolvedWhileRunning(h, "RuntimeTypos"),
              (std::vector<std::string>{
                  "RuntimeTypos: ui: binding \"TrunOff\" on Canvas: Lamp has no operation \"TrunOff\"",
                  "RuntimeTypos: ui: binding \"SetLevel\" on Canvas: argument \"high\" does not fit Lamp.SetLevel",
                  "RuntimeTypos: Canvas/Switch: sprite \"buton\" has no picture",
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
