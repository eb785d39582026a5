/*
 * Ties each scene name to the function that builds it. The builders are declared by hand here, and
 * registerAll passes them to the registry as function pointers without running any itself.
 */
#include "scenes/BuildList.h"

#include "scenes/prefabs/Collection.h"

namespace scenes {

// A definition with other parameters would be a separate overload, so a mismatch shows up only at
// link time.
void buildStartScreen(pf::Scene& scene);
void buildLoadScreen(pf::Scene& scene);
void buildGameScene(pf::Scene& scene);
void buildPlayerStore(pf::Scene& scene);
void buildDressScene(pf::Scene& scene);
void buildGames(pf::Scene& scene);
void buildGameMemory(pf::Scene& scene);
void buildPuzzleMenu(pf::Scene& scene);
void buildPuzzleGame(pf::Scene& scene);
void buildRoadCrossing(pf::Scene& scene);
void buildLivingRoomScene(pf::Scene& scene);
void buildChatRoom(pf::Scene& scene);
void buildGame(pf::Scene& scene);

void registerAll(pf::SceneRegistry& registry) {
    // Build order: index 0 is the scene the app opens with.
    registry.add("StartScreen", buildStartScreen);
    registry.add("LoadScreen", buildLoadScreen);
    registry.add("GameScene", buildGameScene);
    registry.add("PlayerStore", buildPlayerStore);
    registry.add("DressScene", buildDressScene);
    prefabs::registerBackgrounds();
    registry.add("Games", buildGames);
    registry.add("PuzzleMenu", buildPuzzleMenu);
    registry.add("PuzzleGame", buildPuzzleGame);
    registry.add("GameMemory", buildGameMemory);
    registry.add("RoadCrossing", buildRoadCrossing);
    // The underscore belongs to the name: it must equal sceneNames::LivingRoom_Scene, though the
    // builder's name has none.
    registry.add("LivingRoom_Scene", buildLivingRoomScene);
    registry.add("ChatRoom", buildChatRoom);
    // Add new scenes after this one; inserting earlier shifts every later index.
    registry.add("Game", buildGame);
}

}  // namespace scenes
