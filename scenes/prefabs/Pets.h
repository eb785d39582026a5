#pragma once
// Pet prefabs: the model's object tree with its touch zones, animator, players and the
// home-scene controller components, set up for one kind of pet.
#include <memory>
#include <string>

#include "pethome/PlayerAniController.h"
#include "platform/scene/scene.h"

namespace scenes::prefabs {

// A sound clip from assets/audio/<name>.wav, loaded once.
std::shared_ptr<pf::AudioClip> sound(const std::string& name);

struct PetParts {
    pf::GameObject* root = nullptr;
    pet::PlayerAniController* controller = nullptr;
    pet::RepeatStateMachine* voice = nullptr;
    pf::GameObject* bubbleAnchor = nullptr;  // the point the thought bubble floats over
};

// The husky for a home room, standing at `position` and facing the camera (−Z).
PetParts husky(pf::Scene& scene, pf::Vec3 position, pet::PlayerAniController::SceneType room, pf::GameObject* idleSpot);

}  // namespace scenes::prefabs
