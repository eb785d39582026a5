#pragma once
// The home scene's toys and shows around the pet: the ball court, the frisbee, the trampoline,
// the trees, the walker, the drag button with its hand and the toys' progress bar, the action
// props with their camera moves, and the entrance walk.
#include "pethome/CanDragPlayer.h"
#include "pethome/DragPlayerAni.h"
#include "pethome/ItemTrampoline.h"
#include "pethome/MoveItemBall.h"
#include "pethome/MoveItemDog.h"
#include "pethome/MoveItemFrisBee.h"
#include "pethome/PlayerMove.h"
#include "platform/scene/scene.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Pets.h"

namespace scenes::prefabs {

struct ToyParts {
    pet::MoveItemDog* dispatcher = nullptr;
    pet::MoveItemBall* ball = nullptr;
    pet::MoveItemFrisBee* frisbee = nullptr;
    pet::ItemTrampoline* trampoline = nullptr;
    pet::PlayerMove* walker = nullptr;
    pet::CanDragPlayer* dragPanel = nullptr;
    pet::DragPlayerAni* dragger = nullptr;
};

// `floor` is the walkable ground (layer "MoveLand"); `thinkCanvas` holds the thought bubble.
ToyParts homeToys(pf::Scene& scene, const PetParts& pet, const HomeMenuParts& menu, pf::GameObject& idleSpot,
                  pf::GameObject& floor, pf::GameObject* thinkCanvas);

// A model of assets/models/<model>.json under a new object.
pf::GameObject& modelObject(pf::Scene& scene, pf::GameObject* parent, std::string name, const std::string& model,
                            pf::Vec3 position, pf::Vec3 euler = {0, 0, 0}, float scale = 1);

}  // namespace scenes::prefabs
