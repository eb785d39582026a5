#pragma once
// Moves the pet while it is dragged: it follows the held pointer across at the pet's depth on
// screen, and moving the pointer up the screen pushes it away from the camera.
#include <string>

#include "pethome/PlayerAniController.h"
#include "platform/anim/anim.h"
#include "platform/core/world.h"

namespace pet {

class DragPlayerAni : public pf::Component, public PetHolder {
public:
    pf::Ref<pf::GameObject> Player;  // looked up when unset
    pf::Ref<pf::Animator> PlayerAni;
    pf::Ref<PlayerAniController> PlayerControl;
    pf::Ref<pf::GameObject> SelectParticle;  // the pet's child "SelectParticle" when unset
    float MinX = -1, MaxX = 1, MinZ = -1, MaxZ = 1;
    float DragY = 4;

    std::string dumpState() const override;

private:
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void releasePet() override { setEnabled(false); }
    void lookUp();

    pf::Vec3 screenSpace{0};
    pf::Vec3 offset{0};
    float startZ = 0, startY = 0, addY = 0;
};

}  // namespace pet
