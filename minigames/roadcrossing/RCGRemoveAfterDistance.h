#pragma once
// Takes its object out of the game once it is far enough behind the camera (along the forward
// axis, x).
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGRemoveAfterDistance : public pf::Component {
public:
    // Taken from the object tagged "MainCamera" when the scene sets none.
    pf::Ref<pf::GameObject> cameraObject;
    float distance = 20;

private:
    void start() override;
    void update() override;
};

}  // namespace pet::RoadCrossing
