#pragma once
// The frisbee: the disc is thrown, the pet chases it over the navigation mesh, picks it up,
// brings it back to its idle spot and drops it.
#include <memory>
#include <string>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"

namespace pet {

class MoveItemDog;
class PlayerAniController;

// The flying disc.
class FrisBeeMove : public pf::Component {
public:
    pf::Ref<pf::Component> FrisBeeAni;  // the disc's spin
    pf::Ref<pf::Rigidbody> FrisBeeRigid;
    pf::Vec3 FrisBeePos{0};  // local start position
    pf::Vec3 FrisBeeForce{0};
    pf::Vec3 FrisBeeForce2{0};
    float force = 1;
    bool IsMove = false;

    void StartMove();
    void ShowWithGravity(pf::Transform& from);

    std::string dumpState() const override;

private:
    void awake() override;
    void onDisable() override;
    void onCollisionEnter(const pf::Collision& c) override;
    pf::Routine secondPush();
};

class MoveItemFrisBee : public pf::Component {
public:
    pf::Ref<pf::GameObject> PlayerPos;  // the pet's idle spot
    pf::Ref<pf::GameObject> Player;     // the pet; found by type when unset
    pf::Ref<FrisBeeMove> FrisBee;
    pf::Ref<pf::GameObject> MouthFrisBee;  // the object "MouthFrisBee" when unset
    float FrisBeeEndY = 0.5f;
    std::shared_ptr<pf::AudioClip> DogAudio, DogAudio2, MoveStartAudio;

    void StartMove();
    void Stop();

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void update() override;

    void play(const std::shared_ptr<pf::AudioClip>& clip) const;
    void agentOn(bool on);
    bool sendAgent(pf::Vec3 to);
    pf::Routine soundLater();
    pf::Routine pickUp();
    pf::Routine finish();

    pf::Ref<PlayerAniController> playerControl;
    pf::Ref<pf::Animator> PlayerAni;
    pf::Ref<pf::NavMeshAgent> PlayerAgent;
    pf::Ref<pf::Component> FrisMoveSet;
    pf::Vec3 SetPos{0};
    bool IsMove = false;
    bool IsFrisBeeBack = false;
    pf::Ref<MoveItemDog> moveControl_;
};

}  // namespace pet
