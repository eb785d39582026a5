#include "scenes/BuildList.h"

namespace scenes {

void buildStartScreen(pf::Scene& scene);
void buildLoadScreen(pf::Scene& scene);
void buildGameScene(pf::Scene& scene);
void buildLivingRoomScene(pf::Scene& scene);
void buildChatRoom(pf::Scene& scene);

void registerAll(pf::SceneRegistry& registry) {
    // Build order: index 0 is the scene the app opens with.
    registry.add("StartScreen", buildStartScreen);
    registry.add("LoadScreen", buildLoadScreen);
    registry.add("GameScene", buildGameScene);
    registry.add("LivingRoom_Scene", buildLivingRoomScene);
    registry.add("ChatRoom", buildChatRoom);
}

}  // namespace scenes
