#pragma once
// The home rooms' surroundings: what stands behind and around the pet, built from the engine's
// primitives with plain materials, and the room's light.
#include "platform/scene/scene.h"

namespace scenes::prefabs {

// The living room: wooden floor, two walls with a window, a rug under the pet, a sofa, a plant,
// a lamp and the toy basket, lit by a warm sun through the window.
pf::GameObject& livingRoom(pf::Scene& scene);

// The main camera of a room scene, looking at the pet from the door; the room fills the view, so
// it clears to the room's colour instead of drawing a sky.
pf::GameObject& roomCamera(pf::Scene& scene);

}  // namespace scenes::prefabs
