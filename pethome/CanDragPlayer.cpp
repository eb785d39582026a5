/*
 * Handles the drag button, the toys' buttons and progress bar, and a ball offer paid for by
 * watching a video. A press merely marks the button as held and shows the guiding hand; update
 * then enables DragPlayerAni once the pointer is over the pet, and release disables it again.
 * IsDrag links these steps. The offer runs separately, from ClickButton through the ad manager to
 * OnVideoAdsShowComplete, with the HaveBuyBall preference as its lasting record.
 */
#include "pethome/CanDragPlayer.h"

#include <nlohmann/json.hpp>

#include "pethome/DragPlayerAni.h"
#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerCanDragPlayerOperations() {
    static const pf::Methods<CanDragPlayer> kMethods{"CanDragPlayer",
                                                     {{"ShowButton", &CanDragPlayer::ShowButton},
                                                      {"HideButton", &CanDragPlayer::HideButton},
                                                      {"ShowProgerss", &CanDragPlayer::ShowProgerss},
                                                      {"HideProgerss", &CanDragPlayer::HideProgerss},
                                                      {"SetProgress", &CanDragPlayer::SetProgress},
                                                      {"ClickButton", &CanDragPlayer::ClickButton}}};
}

void CanDragPlayer::onEnable() {
    // Brings back buttons that a toy had hidden before this component was disabled.
    ShowButton("");
    if (auto* guide = TouchGuide.get(); guide && guide->activeSelf()) guide->setActive(false);
}

void CanDragPlayer::start() {
    if (!UICamera)
        if (pf::GameObject* go = world().find("UI Root/Camera")) UICamera = go->get<pf::Camera>();
    if (auto* b = Button.get()) {
        b->onPress.add(this, &CanDragPlayer::press);
        b->onRelease.add(this, &CanDragPlayer::release);
        // Read before a press can move the hand; press and resetGuide both return it to this spot.
        if (auto* guide = TouchGuide.get()) GuideStartPos = guide->transform().localPosition();
    }
    if (!DragPlayerSet) DragPlayerSet = world().findObjectOfType<DragPlayerAni>();
    // The offer stands until a video has been watched to the end.
    if (auto* point = ButtonPoint.get())
        point->setActive(pf::prefs().getInt(keys::HaveBuyBall, keys::HaveBuyBallDefault) == 0);
}

// Casts a ray from the main camera through the pointer, up to 800 units and against the PlayerAni
// layer alone. The collider must also belong to the pet's hierarchy, so another body on that layer
// does not count.
bool CanDragPlayer::petUnderPointer() const {
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return false;
    const pf::Vec3 p = pf::input().mousePosition();
    pf::RaycastHit hit;
    if (!pf::Physics::raycast(cam->screenPointToRay({p.x, p.y, 0}), hit, 800, pf::Layers::mask({"PlayerAni"})))
        return false;
    auto* drag = DragPlayerSet.get();
    pf::GameObject* pet = drag && drag->Player ? drag->Player.get() : nullptr;
    // DragPlayerAni looks up its Player when it is enabled, so the field may still be unset before
    // the first drag.
    if (!pet)
        if (auto* c = world().findObjectOfType<PlayerAniController>()) pet = &c->gameObject();
    return pet && hit.collider->transform().isChildOf(pet->transform());
}

void CanDragPlayer::press() {
    auto* guide = TouchGuide.get();
    pf::Camera* cam = pf::Camera::main();
    pf::Camera* ui = UICamera.get();
    auto* drag = DragPlayerSet.get();
    pf::GameObject* pet = drag && drag->Player ? drag->Player.get() : nullptr;
    if (!pet)
        if (auto* c = world().findObjectOfType<PlayerAniController>()) pet = &c->gameObject();
    if (guide && cam && ui && pet) {
        // The main camera sees the pet and the UI camera sees the hand, so the target passes
        // through screen pixels: one camera projects it, the other turns it back into a world
        // position.
        const pf::Vec3 screen = cam->worldToScreenPoint(pet->transform().position());
        pf::Vec3 to = ui->screenToWorldPoint({screen.x, screen.y, 0});
        // The hand stays in the kit's own plane.
        to.z = guide->transform().position().z;
        guideMove_.kill();
        // The loop restarts from where the tween began. Without this, a new press during a sweep
        // would make that midway point the start.
        guide->transform().setLocalPosition(GuideStartPos);
        guideMove_ = pf::kits::moveTo(guide->transform(), to, 1.5).setLoops(-1, pf::kits::LoopType::Restart);
        guide->setActive(true);
    }
    IsDrag = true;
    reportState("held");
}

void CanDragPlayer::resetGuide() {
    auto* guide = TouchGuide.get();
    if (!guide || !guide->activeSelf()) return;
    // Killed first, or the endless loop would pull the hand away from its rest position again.
    guideMove_.kill();
    guide->transform().setLocalPosition(GuideStartPos);
    guide->setActive(false);
}

// Reached from the button, from update and from a lost focus. Testing IsDrag keeps a second call
// from reporting the release twice.
void CanDragPlayer::release() {
    if (auto* drag = DragPlayerSet.get()) drag->setEnabled(false);
    resetGuide();
    if (IsDrag) reportState("released");
    IsDrag = false;
}

void CanDragPlayer::update() {
    if (!IsDrag) return;
    // A release the button never heard of (outside the window, or lost with the focus) ends
    // the drag all the same.
    if (!pf::input().getMouseButton(0) && !pf::input().getMouseButtonUp(0)) {
        // The frame in which the mouse goes up is passed over, leaving it to the button's own
        // event.
        release();
        return;
    }
    auto* drag = DragPlayerSet.get();
    // The ray is needed just to begin: once the drag is enabled, the pointer may slip off the pet
    // without ending it.
    if (drag && !drag->enabled() && petUnderPointer()) {
        drag->setEnabled(true);
        resetGuide();
    }
}

void CanDragPlayer::onApplicationFocus(bool focused) {
    if (!focused && IsDrag) release();
}

// The argument is ignored; the whole row comes back.
void CanDragPlayer::ShowButton(std::string) {
    for (auto& b : ActionButtons)
        if (auto* go = b.get()) go->setActive(true);
}

// Item12 leaves index 6 alone visible and Item5 index 4, switching that button on if it was
// hidden. Item5_1 hides index 4 and leaves the others as they are. Any other value hides the row.
void CanDragPlayer::HideButton(std::string Type) {
    for (size_t i = 0; i < ActionButtons.size(); ++i) {
        auto* go = ActionButtons[i].get();
        if (!go) continue;
        if (Type == "Item12")
            go->setActive(i == 6);
        else if (Type == "Item5")
            go->setActive(i == 4);
        else if (Type == "Item5_1") {
            if (i == 4) go->setActive(false);
        } else
            go->setActive(false);
    }
}

void CanDragPlayer::ShowProgerss() {
    if (auto* p = Progress.get()) {
        p->gameObject().setActive(true);
        // Starts full, so the value left by an earlier use is not shown.
        p->setValue(1);
    }
}

void CanDragPlayer::HideProgerss() {
    if (auto* p = Progress.get(); p && p->gameObject().activeSelf()) p->gameObject().setActive(false);
}

void CanDragPlayer::SetProgress(float value) {
    if (auto* p = Progress.get()) p->setValue(value);
}

void CanDragPlayer::ClickButton() {
    MobileAdsManager* ads = MobileAdsManager::Instance;
    auto* point = ButtonPoint.get();
    // Without a manager or a loaded ad the click does nothing, and the offer stays for a later
    // try.
    if (pf::prefs().getInt(keys::HaveBuyBall, keys::HaveBuyBallDefault) == 0 && ads && ads->isRewardedAdReady() &&
        point && point->activeSelf())
        ads->ShowVideoRewardAds(this);
}

void CanDragPlayer::OnVideoAdsShowComplete(const std::string&, pf::ads::ShowCompletionState state) {
    // A video that was not watched to the end leaves the preference and the marker unchanged.
    if (state == pf::ads::ShowCompletionState::COMPLETED) {
        pf::prefs().setInt(keys::HaveBuyBall, 1);
        if (auto* point = ButtonPoint.get()) point->setActive(false);
    }
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        // Whatever the outcome, the ad has been used. Lowering the flag makes ClickButton refuse
        // until it is raised again.
        ads->_RewardAdReady = false;
        ads->LoadVideoRewardAd();
    }
}

void CanDragPlayer::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                          const std::string& message) {
    pf::log::info("Error showing Ad Unit " + adUnitId + ": " + std::string(pf::ads::errorName(error)) + " - " +
                  message);
}

void CanDragPlayer::OnVideoAdsShowStart(const std::string&) {}
void CanDragPlayer::OnVideoAdsShowClick(const std::string&) {}

std::string CanDragPlayer::dumpState() const {
    nlohmann::json j;
    j["IsDrag"] = IsDrag;
    nlohmann::json shown = nlohmann::json::array();
    // An unset entry is written as false rather than skipped, so positions still match
    // ActionButtons.
    for (auto& b : ActionButtons) shown.push_back(b && b->activeSelf());
    j["ActionButtons"] = shown;
    return j.dump();
}

}  // namespace pet
