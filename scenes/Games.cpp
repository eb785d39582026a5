// The games hub: a button per mini-game (on the widget kit, like the home menu's, so that the
// engine UI's pointer-over test its handlers consult does not block them), the promotion tiles (empty until the
// cross-promotion catalogue fills them), the way home, and the loading panel shown while a game loads.
#include "minigames/hub/UIGames.h"
#include "platform/render/render.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/GameParts.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

void buildGames(pf::Scene& scene) {
    namespace w = widgets;

    prefabs::screenCamera(scene, {0.98f, 0.86f, 0.55f, 1});

    auto& games = scene.create("UIGames").add<pet::UIGames>();

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& area = w::area(scene, canvas);
    w::label(scene, area, "Title", {0.5f, 1}, {0, -170}, {900, 140}, "Games", 96).raycastTarget = false;

    // The scene each button carries; the games not in the build yet log the scene manager's error.
    struct Game {
        const char* scene;
        const char* caption;
        const char* sprite;
    };
    const Game list[] = {{"PuzzleMenu", "Puzzle", "PuzzleGameScene"},
                         {"GameMemory", "Memory", "GameMemory"},
                         {"RoadCrossing", "Road", "RoadCrossing"},
                         {"GameDrawLine", "Draw", "button"},
                         {"FlyScene", "Fly", "button"},
                         {"Zigzag", "Zigzag", "button"},
                         {"Main", "Breakout", "button"},
                         {"WalkScene", "Hop", "button"},
                         {"Level_1", "Math", "button"}};
    pf::GameObject& root = pf::ui::createKitRoot(scene.world(), "UI Root");
    auto& kit = *root.get<pf::ui::KitRoot>();
    kit.manualWidth = 480;
    kit.manualHeight = 854;
    // The whole 480 × 854 fits every shape, as the scene's canvas fits its reference.
    kit.fitWidth = kit.fitHeight = true;
    pf::GameObject& grid = scene.create("GameButtons", &root);
    grid.layer = root.layer;
    for (int i = 0; i < 9; ++i) {
        float x = static_cast<float>(i % 3 - 1) * 140, y = 150 - static_cast<float>(i / 3) * 150;
        prefabs::kitButton(scene, grid, std::string("SelectGames ") + list[i].scene, {x, y}, {112, 112},
                           list[i].caption, list[i].sprite)
            .onClick.bind(games, "SelectGames", std::string(list[i].scene));
    }

    // The promotion tiles' row: no tile until the catalogue exists.
    games.TopLinkGames = w::rect(scene, area, "TopLinkGames", {0.5f, 0}, {0, 480}, {960, 220});

    // The way home at the foot of the screen, above a banner there.
    pf::GameObject& exitRow = prefabs::kitContainer(scene, root, "ExitRow", {0.5f, 0});
    constexpr float kExitSize = 90;
    prefabs::kitButton(scene, exitRow, "ExitGames",
                       {0, prefabs::kKitMargin + kExitSize / 2 + prefabs::kKitCaptionHeight}, {kExitSize, kExitSize},
                       "Home", "Exit")
        .onClick.bind(games, "ExitGames");

    pf::GameObject& loading = w::rect(scene, canvas, "LoadingPanel", {0.5f, 0.5f}, {0, 0}, {0, 0});
    loading.get<pf::ui::UIRect>()->stretch();
    auto& dim = loading.add<pf::ui::Image>();
    dim.sprite = "loading_bg";
    w::label(scene, loading, "LoadingText", {0.5f, 0.5f}, {0, 0}, {800, 100}, "Loading...", 64).raycastTarget = false;
    loading.setActive(false);
    games.LoadingPanel = loading;
}

}  // namespace scenes
