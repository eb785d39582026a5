#include "scenes/BuildList.h"

#include "scenes/prefabs/Collection.h"

namespace scenes {

void buildStartScreen(pf::Scene& scene);
void buildLoadScreen(pf::Scene& scene);
void buildGameScene(pf::Scene& scene);
void buildPlayerStore(pf::Scene& scene);
void buildDressScene(pf::Scene& scene);

void registerAll(pf::SceneRegistry& registry) {
    // Build order: index 0 is the scene the app opens with.
    registry.add("StartScreen", buildStartScreen);
    registry.add("LoadScreen", buildLoadScreen);
    registry.add("GameScene", buildGameScene);
    registry.add("PlayerStore", buildPlayerStore);
    registry.add("DressScene", buildDressScene);
    prefabs::registerBackgrounds();
}

}  // namespace scenes
