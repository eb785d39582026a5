#include "pethome/DragPlayerAni.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "pethome/PlayerAniController.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace pet {

using PlayerType = PlayerAniController::PlayerType;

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
    offset = p - cam->screenToWorldPoint({pointer.x, pointer.y, screenSpace.z});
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

void DragPlayerAni::update() {
    const pf::Input& in = pf::input();
    auto* pet = Player.get();
    pf::Camera* cam = pf::Camera::main();
    if (!pet || !cam || !in.getMouseButton(0)) return;
    const pf::Vec3 pointer = in.mousePosition();
    const pf::Vec3 w = cam->screenToWorldPoint({pointer.x, pointer.y, screenSpace.z});
    addY = w.y - offset.y - startY;
    const pf::Vec3 here = pet->transform().position();
    const pf::Vec3 target{std::clamp(w.x - offset.x, MinX, MaxX), here.y,
                          std::clamp(startZ + addY * DragY, MinZ, MaxZ)};
    pet->transform().setPosition(pf::math::lerp(here, target, std::clamp(3 * pf::Time::deltaTime(), 0.0f, 1.0f)));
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
