#pragma once
// Every scene name the game's code loads, in one place, so that a test checks each against the
// build list. Numbered scenes ("OutDoor" + n, "Level_" + n) are built from their prefix.
#include "platform/scene/scene.h"

namespace pet::sceneNames {

inline const pf::SceneName LoadScreen{"LoadScreen"};
inline const pf::SceneName GameScene{"GameScene"};
inline const pf::SceneName LivingRoom_Scene{"LivingRoom_Scene"};
inline const pf::SceneName ChatRoom{"ChatRoom"};
inline const pf::SceneName OutDoor{"OutDoor"};
inline const pf::SceneName PlayerStore{"PlayerStore"};
inline const pf::SceneName DressScene{"DressScene"};
inline const pf::SceneName Game{"Game"};
inline const pf::SceneName Games{"Games"};
inline const pf::SceneName PuzzleMenu{"PuzzleMenu"};
inline const pf::SceneName PuzzleGame{"PuzzleGame"};
// The memory cards and road-crossing games, opened from the hub.
inline const pf::SceneName GameMemory{"GameMemory"};
inline const pf::SceneName RoadCrossing{"RoadCrossing"};
inline const pf::SceneName MainMenu{"MainMenu"};
inline const pf::SceneName WalkScene{"WalkScene"};
inline const pf::SceneName Main{"Main"};

}  // namespace pet::sceneNames
