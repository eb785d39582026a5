#pragma once
// The home rooms' surroundings: what stands behind and around the pet, built from the engine's
// primitives with plain materials, and the room's light.
#include "platform/scene/scene.h"

namespace scenes::prefabs {

// The living room: wooden floor, two walls with a window, a rug under the pet, a sofa, a plant,
// a lamp and the toy basket, lit by a warm sun through the window.
pf::GameObject& livingRoom(pf::Scene& scene);

// Where a scene's main camera stands and looks; the room fills the view, so it clears to a
// colour instead of drawing a sky.
struct CameraView {
    pf::Vec3 position{0, 1.15f, -3.6f};
    pf::Vec3 target{0, 0.6f, 0};
    float fieldOfView = 52;
    pf::Color background{0.88f, 0.79f, 0.7f, 1};
};

// The main camera of a room scene; by default looking at the pet from the door.
pf::GameObject& roomCamera(pf::Scene& scene, const CameraView& view = {});

}  // namespace scenes::prefabs
