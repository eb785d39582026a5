#pragma once
// The home pet's walker: walks the pet over the navigation mesh to the point of the last
// accepted ground or tree tap, and tells the toy dispatcher when it has arrived.
#include <string>

#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"

namespace pet {

class MoveItemDog;
class PlayerAniController;

class PlayerMove : public pf::Component {
public:
    float arriveDistance = 0.1f;  // squared, across
    bool IsMove = false;
    pf::Vec3 TargetPoint{0};
    pf::Ref<PlayerAniController> PlayerControl;  // on its own object when unset
    pf::Ref<pf::Animator> PlayerAni;             // on its own object when unset
    pf::Ref<pf::NavMeshAgent> PlayerAgent;       // on its own object when unset
    pf::Ref<MoveItemDog> MoveControl;            // found in the scene when unset
    float agentSpeed = 0;
    float agentAngulerSpeed = 0;
    // Declared and never used.
    float wanderDistance = 20;
    float wanderRate = 2;
    float Strength = 0;

    void StartMove();
    void Stop();
    pf::Vec3 Target();

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void update() override;

    bool failed_ = false;  // the walk could not start; it ends on the next frame
};

}  // namespace pet
