/*
 * Runs the props' shows as routines started by the pet controller's MoveComplete event. In
 * ActionProp a matching number leads from HandleMoveComplete, through delayedStart if the member
 * waits, to startShow, which launches separate routines for the clips, the end and the camera;
 * cancel stops them together and resetCamera restores the view. IsMove and pending_ tell whether a
 * show runs or waits. PlayTimeLine and MoveItemPath stand outside that family and keep their own
 * flags, which they must also clear when disabled, because a routine cut short does not reach its
 * last lines.
 */
#include "pethome/ActionProps.h"

#include <nlohmann/json.hpp>

#include "pethome/PlayerAniController.h"
#include "platform/log/log.h"
#include "platform/render/render.h"

namespace pet {

// ---- the shared show

void ActionProp::start() {
    if (!playerControl) playerControl = world().findObjectOfType<PlayerAniController>();
    if (auto* pet = playerControl.get()) pet->MoveComplete.add(this, &ActionProp::HandleMoveComplete);
    if (IsCameraMove)
        if (pf::Camera* cam = pf::Camera::main()) {
            // The pose the camera returns to is read once, here, and not again when a show begins.
            StartPos = cam->transform().position();
            StartRot = cam->transform().rotation();
        }
}

void ActionProp::onDestroy() {
    if (auto* pet = playerControl.get()) pet->MoveComplete.remove(this, &ActionProp::HandleMoveComplete);
}

void ActionProp::onDisable() {
    // Routines die with the disable; nothing of the show may stay up without them.
    if (running()) {
        cancel();
        resetCamera();
    }
}

void ActionProp::HandleMoveComplete(pf::Object*, int32_t name) {
    // Runs ahead of the comparisons, so CamereMove can react to a code even when no show is
    // running.
    beforeMatch(name);
    // With nothing running, -1 falls through to the branches below, where an item that is still
    // active gets hidden.
    if (name == -1 && running()) {
        cancel();
        resetCamera();
    } else if (name == CurrentAniType) {
        // A repeated code neither restarts nor prolongs the show; a start that is still waiting
        // counts as running too.
        if (running()) return;
        if (features_.delayed) {
            // Makes running() true during the wait, so another code can call the show off before
            // it is seen.
            pending_ = true;
            startRoutine(delayedStart());
        } else {
            startShow();
        }
    } else if (ChildItem && ChildItem->activeSelf()) {
        cancel();
        resetCamera();
    } else if (running()) {
        // Reached by shows without a visible item, such as a pure camera move or a start still
        // waiting.
        cancel();
        resetCamera();
    }
}

pf::Routine ActionProp::delayedStart() {
    co_await pf::waitSeconds(DelayStart);
    pending_ = false;
    startShow();
}

// Stopping the routines drops clips not yet due, the end timer and the camera trip in one go.
// Camera tweens are not routines, so callers that move the camera follow up with resetCamera.
void ActionProp::cancel() {
    IsMove = false;
    pending_ = false;
    stopAllRoutines();
    // A cue that already sounds is cut off with the show.
    if (auto* pet = playerControl.get())
        if (auto* player = pet->AudioSet.get(); player && player->isPlaying())
            for (auto& clip : Clips)
                if (clip && player->clip == clip) player->stop();
    if (auto* item = ChildItem.get()) item->setActive(false);
    reportState("idle");
}

void ActionProp::resetCamera() {
    if (!IsCameraMove || !features_.camera) return;
    pf::Camera* cam = pf::Camera::main();
    if (usesCameraAnimator()) {
        setCameraAnimation(false);
    } else if (cam) {
        // A tween left running would go on moving the camera away from the pose set below.
        pf::kits::killTweensOf(cam->transform());
    }
    if (cam) cam->transform().setPositionAndRotation(StartPos, StartRot);
}

void ActionProp::startShow() {
    IsMove = true;
    reportState("show");
    auto* pet = playerControl.get();
    // Each clip has its own routine, so its time counts from the start of the show, not from the
    // clip before. A clip without an entry gets 0: with three clips and times 0 and 1.5, the third
    // plays at once.
    if (features_.sounds)
        for (size_t i = 0; i < Clips.size(); ++i)
            startRoutine(clipAfter(Clips[i], i < ClipTime.size() ? ClipTime[i] : 0));
    if (auto* item = ChildItem.get()) {
        if (features_.placeAtPet && SetItemPos && pet)
            transform().setPositionAndRotation(pet->transform().position(), pet->transform().rotation());
        item->setActive(true);
        if (auto* a = ChildAni.get()) a->setTrigger("Play");
    }
    startRoutine(endAfter(MoveTime));
    if (features_.camera && IsCameraMove) startRoutine(cameraTrip());
}

// The clip is taken by value so that the routine shares ownership of it across the wait. The pet
// and its player are looked up afterwards, as either may be gone by then.
pf::Routine ActionProp::clipAfter(std::shared_ptr<pf::AudioClip> clip, float seconds) {
    co_await pf::waitSeconds(seconds);
    auto* pet = playerControl.get();
    auto* player = pet ? pet->AudioSet.get() : nullptr;
    if (!player || !clip) co_return;
    player->clip = clip;
    player->play();
}

pf::Routine ActionProp::endAfter(float seconds) {
    co_await pf::waitSeconds(seconds);
    if (auto* item = ChildItem.get()) item->setActive(false);
    IsMove = false;
    reportState("idle");
}

pf::Routine ActionProp::cameraTrip() {
    co_await pf::waitSeconds(DelayTime);
    pf::Camera* cam = pf::Camera::main();
    if (usesCameraAnimator()) {
        setCameraAnimation(true);
        // The animator's flag stays up past the end of the show, until resetCamera or code -2
        // lowers it.
        co_return;
    }
    if (!cam) co_return;
    if (auto* target = Movetarget.get()) {
        pf::kits::moveTo(cam->transform(), target->transform().position(), MoveCameraTime);
        pf::kits::rotateTo(cam->transform(), target->transform().rotation(), MoveCameraTime);
    } else {
        pf::log::warning("{}: no camera viewpoint set; the camera stays", typeName());
    }
    // This wait begins together with the outward move, not after it. With DelayBackTime 3 and
    // MoveCameraTime 1 the camera rests at the viewpoint for two seconds.
    co_await pf::waitSeconds(DelayBackTime);
    // Fetched again, since the main camera can change or vanish during the wait.
    cam = pf::Camera::main();
    if (!cam) co_return;
    pf::kits::moveTo(cam->transform(), StartPos, MoveCameraTime);
    // The tween may outlive this prop, so its callback holds a reference it can test instead of a
    // bare this.
    pf::Ref<ActionProp> self(this);
    pf::kits::rotateTo(cam->transform(), StartRot, MoveCameraTime).onComplete([self] {
        ActionProp* prop = self.get();
        if (!prop) return;
        if (auto* item = prop->ChildItem.get()) item->setActive(false);
        prop->IsMove = false;
    });
}

std::string ActionProp::dumpState() const {
    nlohmann::json j;
    j["CurrentAniType"] = CurrentAniType;
    j["IsMove"] = IsMove;
    j["pending"] = pending_;
    return j.dump();
}

// ---- members

void MoveItemInPlayer::start() {
    // The pet's children are searched before the prop's own. An item that is already set is used
    // as it stands and is not hidden here.
    if (!ChildItem && !itemName.empty()) {
        auto* pet = playerControl ? playerControl.get() : world().findObjectOfType<PlayerAniController>();
        pf::Transform* found = pet ? pet->transform().find(itemName) : nullptr;
        if (!found) found = transform().find(itemName);
        if (found) {
            ChildItem = found->gameObject();
            found->gameObject().setActive(false);
        } else {
            pf::log::warning("MoveItemInPlayer: no child named \"{}\"", itemName);
        }
    }
    ActionProp::start();
}

void CamereMove::start() {
    if (IsCameraAnim && !cameraAnimator)
        if (pf::Camera* cam = pf::Camera::main()) {
            pf::Animator* a = cam->getComponent<pf::Animator>();
            // usesCameraAnimator needs this reference; without it the camera would be moved by
            // tweens instead.
            cameraAnimator = a ? a : &cam->gameObject().add<pf::Animator>();
        }
    ActionProp::start();
}

void CamereMove::setCameraAnimation(bool on) {
    if (auto* a = cameraAnimator.get()) a->setBool("Action3", on);
}

void CamereMove::beforeMatch(int32_t code) {
    // Lowers the flag without ending the show; the handler then goes on to judge the same code by
    // its own branches.
    if (code == -2 && IsCameraMove && cameraAnimator) setCameraAnimation(false);
}

void IdleItems::start() {
    // The base goes first because it finds playerControl, which the subscription below needs.
    ActionProp::start();
    if (auto* pet = playerControl.get()) pet->ListenCall.add(this, &IdleItems::HandleListenCall);
}

void IdleItems::onDestroy() {
    if (auto* pet = playerControl.get()) pet->ListenCall.remove(this, &IdleItems::HandleListenCall);
    ActionProp::onDestroy();
}

void IdleItems::HandleListenCall(pf::Object*, int32_t name) {
    // No resetCamera is needed, as this member has the camera feature off.
    if (IsMove && (name == 0 || name == 2) && ChildItem && ChildItem->activeSelf()) cancel();
}

// ---- the timeline

void PlayTimeLine::awake() {
    if (!playerControl) playerControl = world().findObjectOfType<PlayerAniController>();
    if (auto* pet = playerControl.get()) pet->MoveComplete.add(this, &PlayTimeLine::HandleMoveComplete);
}

void PlayTimeLine::HandleMoveComplete(pf::Object*, int32_t name) {
    if (name != CurrentAniType || busy_) return;
    startRoutine(show());
}

pf::Routine PlayTimeLine::show() {
    co_await pf::waitSeconds(DelayStart);
    auto* director = playableDirector.get();
    auto* pet = playerControl.get();
    if (!director || !director->playableAsset || director->playableAsset->empty()) {
        // Nothing to play: the pet is not held busy for a show nobody sees.
        pf::log::warning("PlayTimeLine: no timeline to play for action {}", CurrentAniType);
        co_return;
    }
    if (pet) pet->isPlayTimeline = true;
    busy_ = true;
    director->resume();
    director->play();
    co_await pf::waitSeconds(MoveTime);
    if (auto* p = playerControl.get()) p->isPlayTimeline = false;
    busy_ = false;
}

void PlayTimeLine::onDisable() {
    // The routine dies with the disable and would leave the pet marked busy. The busy_ test keeps
    // this prop from clearing a mark it did not set.
    if (!busy_) return;
    if (auto* pet = playerControl.get()) pet->isPlayTimeline = false;
    busy_ = false;
}

std::string PlayTimeLine::dumpState() const {
    nlohmann::json j;
    j["CurrentAniType"] = CurrentAniType;
    j["playing"] = busy_;
    return j.dump();
}

// ---- the path walk

void MoveItemPath::start() {
    playerControl = world().findObjectOfType<PlayerAniController>();
    if (auto* pet = playerControl.get()) {
        PlayerAni = pet->playerAni;
        if (!tweenPath) tweenPath = pet->getComponent<pf::kits::PathMotion>();
        pet->MoveComplete.add(this, &MoveItemPath::HandleMoveComplete);
    }
}

void MoveItemPath::HandleMoveComplete(pf::Object*, int32_t name) {
    if (name != CurrentAniType || IsMove) return;
    auto* motion = tweenPath.get();
    if (!motion || !motion->path || motion->path->empty()) {
        pf::log::warning("MoveItemPath: no path to walk for action {}", CurrentAniType);
        return;
    }
    startRoutine(walk());
}

pf::Routine MoveItemPath::walk() {
    auto* pet = playerControl.get();
    auto* motion = tweenPath.get();
    if (!pet || !motion) co_return;
    pet->takePet(*this, "walk along the path");
    IsMove = true;
    reportState("walk");
    if (auto* a = PlayerAni.get()) a->setBool("Walk", true);
    pet->isMove = true;
    motion->restart();
    // Nothing reports the end of the motion here, so the routine waits for as long as the path
    // takes.
    co_await pf::waitSeconds(static_cast<float>(motion->pathDuration()));
    // Back to the pose in which it faces the child (its idle spot's turn).
    if (auto* p = playerControl.get()) {
        const pf::Vec3 idle = p->PlayerPos ? p->PlayerPos->transform().localEulerAngles() : pf::Vec3{0};
        pf::kits::localRotateTo(p->transform(), idle, 1);
    }
    // Matches the one-second turn above, so the pet is given back when it has finished turning.
    co_await pf::waitSeconds(1);
    endWalk();
    if (auto* p = playerControl.get()) p->endPet(*this);
}

void MoveItemPath::endWalk() {
    if (auto* a = PlayerAni.get()) a->setBool("Walk", false);
    if (auto* p = playerControl.get()) p->isMove = false;
    IsMove = false;
    reportState("idle");
}

// Breaks the walk off midway. The path motion and the turn are not routines, so each is stopped
// separately. Unlike the normal end in walk, this does not call endPet.
void MoveItemPath::releasePet() {
    if (!IsMove) return;
    stopAllRoutines();
    if (auto* motion = tweenPath.get()) motion->pause();
    if (auto* p = playerControl.get()) pf::kits::killTweensOf(p->transform());
    endWalk();
}

void MoveItemPath::onDisable() {
    if (!IsMove) return;
    if (auto* pet = playerControl.get()) {
        pet->isMove = false;
        // walk can no longer reach its own endPet, so the pet is handed back here.
        pet->endPet(*this);
    }
    IsMove = false;
}

std::string MoveItemPath::dumpState() const {
    nlohmann::json j;
    j["CurrentAniType"] = CurrentAniType;
    j["IsMove"] = IsMove;
    return j.dump();
}

}  // namespace pet
