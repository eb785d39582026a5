#pragma once
// The trampoline: the pet is dropped from above, the child slides the board under it, and
// every landing on the board springs it up again, until it falls to the floor.
#include <memory>
#include <string>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace pet {

class MoveItemDog;
class PlayerAniController;

class ItemTrampoline : public pf::Component {
public:
    pf::Ref<pf::GameObject> PlayerPos;  // where the pet is dropped from
    pf::Ref<pf::GameObject> trampolineTrans;
    pf::Ref<pf::GameObject> trampolineStartTrans;
    std::shared_ptr<pf::AudioClip> trampolineAudio, dropAudio;
    pf::Ref<MoveItemDog> MoveControl;
    // The home menu's hint (UIOutDoor::trampolineGuideObj); the scene hands it over, since the
    // menu sits above the pet home.
    pf::Ref<pf::GameObject> trampolineGuideObj;

    void StartMove();
    void Stop();
    void PlayerSpring();
    void hideGuide();

    bool isMoving() const { return IsMove; }
    std::string dumpState() const override;

private:
    void start() override;
    void fixedUpdate() override;
    pf::Routine arm();

    pf::Ref<pf::GameObject> Player;
    pf::Ref<pf::Animator> PlayerAni;
    pf::Ref<pf::Rigidbody> rig;
    bool IsMove = false;
    pf::Ref<PlayerAniController> playerControl;
    pf::Vec3 playerStartPos{0};
    bool running_ = false;  // from StartMove to Stop
    pf::RigidbodyConstraints savedConstraints_ = pf::RigidbodyConstraints::FreezeAll;
    bool savedGravity_ = true;
};

// The board: follows the pointer across while the child drags it.
class TrampolineDrag : public pf::Component {
public:
    pf::Ref<ItemTrampoline> trampoline;  // found by type when unset

    void OnDrag(pf::Vec2 pointer);

private:
    void start() override;
    void update() override;
    void onDisable() override { dragging_ = false; }
    bool dragging_ = false;
};

// The trigger zone on the board: a body on the layer "Player" landing on it springs the pet.
class TrampolineSpringZone : public pf::Component {
public:
    pf::Ref<ItemTrampoline> trampoline;

private:
    void onTriggerEnter(pf::Collider& other) override;
};

}  // namespace pet
