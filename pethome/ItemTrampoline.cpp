/*
 * Runs a game in which the pet's body falls under gravity and is thrown up again whenever the
 * board's trigger zone meets it. StartMove frees the body and lifts the pet, and arm switches on
 * the height check a second later. From then on fixedUpdate waits for the pet to sink to its
 * starting height and calls Stop, which restores the body and reports the end to MoveItemDog.
 * TrampolineDrag slides the board with the pointer, and TrampolineSpringZone turns a contact into
 * PlayerSpring.
 */
#include "pethome/ItemTrampoline.h"

#include <nlohmann/json.hpp>

#include "ads/MobileAdsManager.h"
#include "pethome/MoveItemDog.h"
#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "progress/PlayerPrefsKey.h"

namespace pet {

void registerItemTrampolineOperations() {
    static const pf::Methods<ItemTrampoline> kMethods{"ItemTrampoline",
                                                      {{"StartMove", &ItemTrampoline::StartMove},
                                                       {"Stop", &ItemTrampoline::Stop},
                                                       {"PlayerSpring", &ItemTrampoline::PlayerSpring}}};
}

void ItemTrampoline::start() {
    playerControl = world().findObjectOfType<PlayerAniController>();
    if (auto* pet = playerControl.get()) {
        Player = pet->gameObject();
        PlayerAni = pet->playerAni;
        rig = pet->playerRigidbody ? pet->playerRigidbody : pf::Ref<pf::Rigidbody>(pet->getComponent<pf::Rigidbody>());
        // Read once: fixedUpdate takes this height as the floor that ends the game, so the pet has
        // to be standing at rest when start runs.
        playerStartPos = pet->transform().position();
    }
    if (!MoveControl) MoveControl = world().findObjectOfType<MoveItemDog>();
}

void ItemTrampoline::hideGuide() {
    if (auto* guide = trampolineGuideObj.get()) guide->setActive(false);
}

void ItemTrampoline::StartMove() {
    stopAllRoutines();
    if (auto* guide = trampolineGuideObj.get()) guide->setActive(true);
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->HideBannerAds();
    if (auto* board = trampolineTrans.get()) {
        board->setActive(true);
        if (auto* at = trampolineStartTrans.get()) board->transform().setPosition(at->transform().position());
    }
    if (auto* pet = Player.get(); pet && PlayerPos) pet->transform().setPosition(PlayerPos->transform().position());
    if (auto* body = rig.get()) {
        // A restart during a game must not save again: it would store the freed body's settings,
        // and Stop would then restore those instead of the frozen ones.
        if (!running_) {
            savedConstraints_ = body->constraints;
            savedGravity_ = body->useGravity;
        }
        // The home pet's body is frozen in place; it has to fall and spring to play.
        body->constraints = pf::RigidbodyConstraints::FreezeRotation;
        body->useGravity = true;
        // Speed left from an earlier fall would carry over into this drop.
        body->setVelocity(pf::Vec3{0});
    }
    running_ = true;
    startRoutine(arm());
}

pf::Routine ItemTrampoline::arm() {
    // The height check stays off for this second. Stop ends the routine, so it cannot set IsMove
    // after the game.
    co_await pf::waitSeconds(1);
    IsMove = true;
}

void ItemTrampoline::PlayerSpring() {
    if (!running_) return;
    auto* body = rig.get();
    if (!body) return;
    const int k = world().random().range(-15, 15);
    // The push adds to the speed the body already has, whatever its mass. The sideways part is a
    // tenth of k, turned round: k = 10 gives -1 across and k = -15 gives 1.5.
    body->addForce(pf::Vec3{0, 6, 0} + pf::Vec3{-0.1f * static_cast<float>(k), 0, 0}, pf::ForceMode::VelocityChange);
    if (auto* a = PlayerAni.get()) a->setTrigger("Spring");
    if (auto* pet = playerControl.get()) pet->PlayAudio(trampolineAudio, false);
}

void ItemTrampoline::fixedUpdate() {
    if (!IsMove) return;
    auto* pet = Player.get();
    if (!pet) return;
    if (pet->transform().position().y <= playerStartPos.y) {
        pf::log::info("-----------drop--------");
        // Stop clears IsMove, so this branch runs once per fall.
        Stop();
        if (auto* a = PlayerAni.get()) a->setTrigger("Drop");
        if (auto* p = playerControl.get()) p->PlayAudio(dropAudio, false);
    }
}

void ItemTrampoline::Stop() {
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->ShowBannerAds(7);
    IsMove = false;
    stopAllRoutines();
    if (auto* board = trampolineTrans.get()) board->setActive(false);
    // Without a StartMove before it, Stop would write the default saved values over the body's
    // real settings.
    if (running_)
        if (auto* body = rig.get()) {
            body->setVelocity(pf::Vec3{0});
            body->constraints = savedConstraints_;
            body->useGravity = savedGravity_;
        }
    running_ = false;
    // This clears the controller's playing state, after which a different toy may start.
    if (auto* dog = MoveControl.get()) dog->MoveItemEnd();
    hideGuide();
}

std::string ItemTrampoline::dumpState() const {
    nlohmann::json j;
    j["IsMove"] = IsMove;
    j["running"] = running_;
    return j.dump();
}

// ---- the board

void TrampolineDrag::start() {
    if (!trampoline) trampoline = world().findObjectOfType<ItemTrampoline>();
}

void TrampolineDrag::update() {
    const pf::Input& in = pf::input();
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return;
    const pf::Vec2 p(in.mousePosition());
    if (in.getMouseButtonDown(0) && !PlayerPrefsKey::IsMouseOverUI() && !PlayerPrefsKey::IsPointerOverScreenUI()) {
        pf::RaycastHit hit;
        // Only a press that hits the board or one of its children starts a drag. After that the
        // flag alone counts, so the pointer may run ahead of the board without losing it.
        dragging_ = pf::Physics::raycast(cam->screenPointToRay({p.x, p.y, 0}), hit, 800, pf::kAllLayers) &&
                    hit.collider->gameObject().transform().isChildOf(transform());
    }
    if (dragging_ && in.getMouseButton(0)) OnDrag(p);
    if (!in.getMouseButton(0)) dragging_ = false;
}

void TrampolineDrag::OnDrag(pf::Vec2 pointer) {
    // The board may be dragged in the frame it was shown, before its own start.
    if (!trampoline) trampoline = world().findObjectOfType<ItemTrampoline>();
    if (auto* t = trampoline.get()) t->hideGuide();
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return;
    const pf::Vec3 here = transform().position();
    // The pointer has no depth of its own; using the board's distance from the camera makes the
    // board keep pace with it. Only x is taken from the result, so height and z stay as they were.
    const float depth = cam->worldToScreenPoint(here).z;
    const pf::Vec3 w = cam->screenToWorldPoint({pointer.x, pointer.y, depth});
    transform().setPosition({w.x, here.y, here.z});
}

void TrampolineSpringZone::onTriggerEnter(pf::Collider& other) {
    if (other.gameObject().layer != pf::Layers::nameToLayer("Player")) return;
    if (auto* t = trampoline.get()) t->PlayerSpring();
}

}  // namespace pet
