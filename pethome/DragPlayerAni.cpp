#include "pethome/DragPlayerAni.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "pethome/PlayerAniController.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace pet {

using PlayerType = PlayerAniController::PlayerType;

// The controller has to be found first, since the pet and its animator are taken from it, and the
// particle is then searched under the pet. References already set are kept.
void DragPlayerAni::lookUp() {
    if (!PlayerControl) PlayerControl = world().findObjectOfType<PlayerAniController>();
    if (!Player)
        if (auto* pet = PlayerControl.get()) Player = pet->gameObject();
    if (!PlayerAni)
        if (auto* pet = PlayerControl.get()) PlayerAni = pet->playerAni;
    if (!SelectParticle)
        if (auto* pet = Player.get())
            if (pf::Transform* t = pet->transform().find("SelectParticle")) SelectParticle = t->gameObject();
}

void DragPlayerAni::onEnable() {
    lookUp();
    auto* pet = Player.get();
    pf::Camera* cam = pf::Camera::main();
    if (!pet || !cam) return;
    const pf::Vec3 p = pet->transform().position();
    screenSpace = cam->worldToScreenPoint(p);
    const pf::Vec3 pointer = pf::input().mousePosition();
    // The point of the pet under the finger; without one, the point at the pet's depth.
    pf::Vec3 grab = cam->screenToWorldPoint({pointer.x, pointer.y, screenSpace.z});
    pf::RaycastHit hit;
    if (pf::Physics::raycast(cam->screenPointToRay({pointer.x, pointer.y, 0}), hit, 800,
                             pf::Layers::mask({"PlayerAni"})) &&
        hit.collider->transform().isChildOf(pet->transform()))
        grab = hit.point;
    grabY_ = grab.y;
    offset = p - grab;
    startZ = p.z;
    startY = p.y;
    if (auto* a = PlayerAni.get()) a->setBool("Drag", true);
    if (auto* fx = SelectParticle.get()) fx->setActive(true);
    if (auto* c = PlayerControl.get()) {
        c->takePet(*this, "drag");
        c->IsDrag = true;
        if (c->CurrentPlayerType == PlayerType::RealDog) {
            pf::Vec3 local = pet->transform().localPosition();
            pet->transform().setLocalPosition({local.x, startY + 0.5f, local.z});
        }
    }
    reportState("drag");
}

bool DragPlayerAni::onGrabPlane(pf::Camera& cam, pf::Vec3 pointer, pf::Vec3& at) const {
    const pf::Ray ray = cam.screenPointToRay({pointer.x, pointer.y, 0});
    if (ray.direction.y < -1e-4f) {
        const float t = (grabY_ - ray.origin.y) / ray.direction.y;
        if (t > 0) {
            at = ray.at(t);
            return true;
        }
    }
    // At or above the plane's horizon: as far as the floor goes that way.
    pf::Vec3 across{ray.direction.x, 0, ray.direction.z};
    if (glm::dot(across, across) < 1e-8f) return false;
    at = ray.origin + glm::normalize(across) * 100.0f;
    at.y = grabY_;
    return true;
}

bool DragPlayerAni::allowed(pf::Camera& cam, pf::Vec3 feet) const {
    const pf::Screen& scr = pf::screen();
    const pf::Vec3 right = cam.transform().right();
    for (pf::Vec3 q : {feet - right * bodyHalfWidth, feet + right * bodyHalfWidth, feet + pf::Vec3{0, bodyHeight, 0}}) {
        const pf::Vec3 s = cam.worldToScreenPoint(q);
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > static_cast<float>(scr.width) ||
            s.y > static_cast<float>(scr.height))
            return false;
    }
    return true;
}

pf::Vec3 DragPlayerAni::onScreen(pf::Camera& cam, pf::Vec3 want) const {
    if (allowed(cam, want)) return want;
    // Halve the way back from `want` to where the pet stands (which is on screen) until the
    // whole pet shows: the pet stops at the edge of what the camera sees.
    const pf::Vec3 here = Player ? Player->transform().position() : want;
    const pf::Vec3 from{here.x, want.y, here.z};
    if (!allowed(cam, from)) return from;
    pf::Vec3 good = from, bad = want;
    for (int i = 0; i < 12; ++i) {
        const pf::Vec3 mid = (good + bad) * 0.5f;
        (allowed(cam, mid) ? good : bad) = mid;
    }
    return good;
}

void DragPlayerAni::update() {
    const pf::Input& in = pf::input();
    auto* pet = Player.get();
    pf::Camera* cam = pf::Camera::main();
    if (!pet || !cam || !in.getMouseButton(0)) return;
    pf::Vec3 w;
    if (!onGrabPlane(*cam, in.mousePosition(), w)) return;
    const pf::Vec3 here = pet->transform().position();
    addY = w.z + offset.z - startZ;
    // The floor under the pet: its height when the drag began (a lifted pet is 0.5 above it).
    pf::Vec3 target{std::clamp(w.x + offset.x, MinX, MaxX), startY, std::clamp(w.z + offset.z, MinZ, MaxZ)};
    target = onScreen(*cam, target);
    // Never into the furniture or the trees: the mesh the pet walks has them carved out.
    pf::Navigation& nav = pf::navigation();
    if (nav.hasMesh() && !nav.isOnMesh(target, 0.02f)) {
        const auto near = nav.samplePosition(target, 1);
        if (!near || near->x < MinX - 1e-4f || near->x > MaxX + 1e-4f || near->z < MinZ - 1e-4f ||
            near->z > MaxZ + 1e-4f || !allowed(*cam, {near->x, startY, near->z}))
            return;  // nowhere nearby to put it: it stays where it is
        target = {near->x, startY, near->z};
    }
    pet->transform().setPosition({target.x, here.y, target.z});
}

void DragPlayerAni::onDisable() {
    if (auto* a = PlayerAni.get()) a->setBool("Drag", false);
    if (auto* fx = SelectParticle.get()) fx->setActive(false);
    auto* c = PlayerControl.get();
    if (!c) return;
    c->IsDrag = false;
    c->endPet(*this);
    if (c->CurrentPlayerType == PlayerType::RealDog)
        if (auto* pet = Player.get()) {
            pf::Vec3 local = pet->transform().localPosition();
            pet->transform().setLocalPosition({local.x, startY, local.z});
        }
    reportState("idle");
}

std::string DragPlayerAni::dumpState() const {
    nlohmann::json j;
    j["dragging"] = enabled();
    return j.dump();
}

}  // namespace pet
