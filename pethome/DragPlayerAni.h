#pragma once
// Moves the pet while it is dragged: the point of the pet the finger took stays under the
// finger, over the floor the child can see (inside the scene's rectangle, on screen, and off
// whatever the pet walks round).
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
    float DragY = 4;  // kept for the scenes that set it; the drag follows the finger's ray instead
    // Ours: how much of the pet stays on screen, in metres about its feet: half its width and
    // its height.
    float bodyHalfWidth = 0.35f;
    float bodyHeight = 0.95f;

    std::string dumpState() const override;

private:
    void onEnable() override;
    void update() override;
    void onDisable() override;
    void releasePet() override { setEnabled(false); }
    void lookUp();
    // Where the pointer's ray meets the plane of the grabbed point; false above its horizon.
    bool onGrabPlane(pf::Camera& cam, pf::Vec3 pointer, pf::Vec3& at) const;
    // The floor point nearest `want` at which the whole pet is on screen.
    pf::Vec3 onScreen(pf::Camera& cam, pf::Vec3 want) const;
    bool allowed(pf::Camera& cam, pf::Vec3 feet) const;

    pf::Vec3 screenSpace{0};
    pf::Vec3 offset{0};
    float startZ = 0, startY = 0, addY = 0;
    float grabY_ = 0;  // height of the plane in which the grabbed point moves
};

}  // namespace pet
