#include "scenes/BuildList.h"

namespace scenes {

void buildGameScene(pf::Scene& scene);

void registerAll(pf::SceneRegistry& registry) {
    // Build order: index 0 is the scene the app opens with.
    registry.add("GameScene", buildGameScene);
}

}  // namespace scenes
