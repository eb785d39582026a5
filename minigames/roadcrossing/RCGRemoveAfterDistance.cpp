/*
 * Checks on every update whether the object's x lies more than `distance` below the camera's:
 * camera at 50, distance 20, gone below 30.
 */
#include "minigames/roadcrossing/RCGRemoveAfterDistance.h"

#include "minigames/roadcrossing/RCGGameController.h"

namespace pet::RoadCrossing {

void RCGRemoveAfterDistance::start() {
    if (!cameraObject) cameraObject = world().findWithTag("MainCamera");
}

void RCGRemoveAfterDistance::update() {
    pf::GameObject* cam = cameraObject.get();
    if (!cam) return;
    if (transform().position().x < cam->transform().position().x - distance) removeFromGame(gameObject());
}

}  // namespace pet::RoadCrossing
