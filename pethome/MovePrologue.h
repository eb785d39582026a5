#pragma once
// The entrance walk: when the pet enters the screen it walks in to its idle spot and turns to
// its final pose.
#include "platform/core/world.h"

namespace pet {

class PlayerAniController;

class MovePrologue : public pf::Component {
public:
    pf::Ref<PlayerAniController> playerControl;  // found by type when unset
    pf::Vec3 startPos{0};                        // local position the entrance starts from
    pf::Vec3 endRotate{0};                       // Euler angles of the final pose
    float moveTime = 3;                          // recomputed at each entrance

    void HandleMovePrologue(pf::Object* sender, int32_t name);

private:
    void awake() override;
    pf::Routine finalTurn(float after, float turn);
};

}  // namespace pet
