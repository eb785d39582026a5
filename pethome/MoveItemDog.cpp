#include "pethome/MoveItemDog.h"

#include <nlohmann/json.hpp>

#include "pethome/CanDragPlayer.h"
#include "pethome/ItemTrampoline.h"
#include "pethome/MoveItemBall.h"
#include "pethome/MoveItemFrisBee.h"
#include "pethome/PlayerAniController.h"
#include "pethome/PlayerMove.h"
#include "pethome/registration_internal.h"
#include "platform/log/log.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

using PlayerType = PlayerAniController::PlayerType;
using AnimalsStates = RepeatStateMachine::AnimalsStates;

void registerMoveItemDogOperations() {
    static const pf::Methods<MoveItemDog> kMethods{"MoveItemDog",
                                                   {{"MoveItemEnd", &MoveItemDog::MoveItemEnd},
                                                    {"HideProgress", &MoveItemDog::HideProgress},
                                                    {"HideSpecialButton", &MoveItemDog::HideSpecialButton},
                                                    {"SetProgress", &MoveItemDog::SetProgress}}};
}

void MoveItemDog::awake() {
    if (!playerControl) playerControl = world().findObjectOfType<PlayerAniController>();
}

void MoveItemDog::onEnable() {
    if (!DragSet) DragSet = world().findObjectOfType<CanDragPlayer>();
}

// Runs after awake, which fills in a missing playerControl; if no pet was found, no codes arrive
// here.
void MoveItemDog::start() {
    if (auto* pet = playerControl.get()) pet->MoveComplete.add(this, &MoveItemDog::HandleMoveComplete);
}

void MoveItemDog::onDestroy() {
    // When the pet goes in the same unload its events went with it.
    if (auto* pet = playerControl.get()) pet->MoveComplete.remove(this, &MoveItemDog::HandleMoveComplete);
}

void MoveItemDog::toVoice(int32_t state) {
    if (auto* pet = playerControl.get())
        if (auto* voice = pet->repeatSet.get()) voice->currentState(static_cast<AnimalsStates>(state));
}

void MoveItemDog::HandleMoveComplete(pf::Object*, int32_t name) {
    if (auto* item = itemObj.get()) item->setActive(false);
    auto* pet = playerControl.get();
    if (!pet) return;
    const PlayerType kind = pet->CurrentPlayerType;
    const bool huskyLike = kind == PlayerType::Husky || kind == PlayerType::Koala;
    if (!huskyLike) {
        switch (name) {
            case 1:
            case 5:
            case 15:
                startToy(name);
                break;
            case 2:
                if (auto* item = itemObj.get()) {
                    MoveType = 2;
                    item->setActive(true);
                    hideItemLater(kind == PlayerType::Cat ? 4.0f : 2.5f);
                }
                break;
            case -2:
            case -3:
                walk(name);
                break;
            default:
                break;
        }
        return;
    }
    // The trampoline is theirs too: the home scene gives every pet its button.
    if (name == -2)
        walk(name);
    else if (name == 11 || name == 12 || name == 15)
        startToy(name);
}

void MoveItemDog::startToy(int32_t code) {
    auto* pet = playerControl.get();
    const bool huskyLike = pet->CurrentPlayerType == PlayerType::Husky || pet->CurrentPlayerType == PlayerType::Koala;
    // The same toy asked again starts it over (the frisbee button stays on screen for a new
    // throw); another toy waits until this one has ended.
    const int32_t type = code == 11 ? 1 : code;
    if (playing_ && type != MoveType) {
        pf::log::warning("MoveItemDog: code {} ignored while toy {} plays", code, MoveType);
        return;
    }
    bool started = false;
    if (type == 1) {
        if (auto* ball = BallControl.get()) {
            begin(1, "ball");
            ball->StartMove();
            pet->isMove = true;
            if (auto* drag = DragSet.get()) {
                drag->HideButton("Item1");
                drag->ShowProgerss();
            }
            started = true;
        }
    } else if (type == 5 || type == 12) {
        if (auto* frisbee = FrisBeeControl.get()) {
            begin(type, "frisbee");
            frisbee->StartMove();
            pet->isMove = true;
            if (auto* drag = DragSet.get()) drag->HideButton(type == 12 ? "Item12" : "Item5");
            started = true;
        }
    } else if (type == 15) {
        if (auto* trampoline = trampolineControl.get()) {
            begin(15, "trampoline");
            trampoline->StartMove();
            pet->isMove = true;
            if (auto* drag = DragSet.get()) drag->HideButton("Item13");
            started = true;
        }
    }
    if (huskyLike && started)
        if (auto* think = ThinkObj.get()) {
            think->setActive(false);
            thinkHidden_ = true;
        }
    if (pet->CurrentPlayerType == PlayerType::Husky && started) {
        PlayerPrefsKey::writeTicksNow(keys::HappyTime);
        PlayerPrefsKey::HappyValue(PlayerPrefsKey::HappyValue() + 40);
    }
    if (!started) {
        // Without the toy nothing ends a game, so the voice machine is not held in Stop.
        pf::log::warning("MoveItemDog: code {} has no toy in this scene", code);
        if (huskyLike) pet->ResetPlayerIdlePos();
        return;
    }
    toVoice(static_cast<int32_t>(AnimalsStates::Stop));
    // The trampoline has just put the pet at its drop height; the idle spot would take it
    // back to the floor, where the game ends at once.
    if (type != 15) pet->ResetPlayerIdlePos();
}

// The same walk code again restarts the walk, so a new ground tap can redirect it, while -3 during
// a -2 walk is refused. Unlike a toy, a walk leaves the buttons and the voice machine as they are.
void MoveItemDog::walk(int32_t code) {
    if (playing_ && MoveType != code) {
        pf::log::warning("MoveItemDog: walk {} ignored while toy {} plays", code, MoveType);
        return;
    }
    if (!playerMoveControl) playerMoveControl = world().findObjectOfType<PlayerMove>();
    auto* walker = playerMoveControl.get();
    if (!walker) return;
    begin(code, "walk");
    walker->StartMove();
    playerControl->isMove = true;
}

void MoveItemDog::begin(int32_t type, const char* label) {
    // Whatever had the pet (a walk along a path, a big action, a drag) stops before the toy
    // moves it.
    if (auto* pet = playerControl.get()) pet->takePet(*this, label);
    MoveType = type;
    playing_ = true;
    reportState(label);
}

// An earlier timer is cancelled first; otherwise a second code 2 arriving 2 s after the first
// would lose its prop after only half a second.
void MoveItemDog::hideItemLater(float seconds) {
    stopRoutine(itemTimer_);
    itemTimer_ = startRoutine(hideItemAfter(seconds));
}

pf::Routine MoveItemDog::hideItemAfter(float seconds) {
    co_await pf::waitSeconds(seconds);
    if (auto* item = itemObj.get()) item->setActive(false);
}

void MoveItemDog::MoveItemEnd() {
    auto* pet = playerControl.get();
    switch (MoveType) {
        case 1:
        case 12:
            if (auto* drag = DragSet.get()) drag->ShowButton("");
            if (auto* think = ThinkObj.get()) think->setActive(true);
            if (pet) pet->isMove = false;
            break;
        case 5:
        case 15:
            if (auto* drag = DragSet.get()) drag->ShowButton("");
            // The husky's trampoline hid the bubble as its ball and frisbee do.
            if (auto* think = ThinkObj.get(); think && thinkHidden_) think->setActive(true);
            if (pet) pet->isMove = false;
            break;
        case -2:
        case -3:
            if (pet) pet->isMove = false;
            break;
        default:
            break;
    }
    if (playing_) reportState("idle");
    playing_ = false;
    thinkHidden_ = false;
    if (pet) pet->endPet(*this);
    toVoice(static_cast<int32_t>(AnimalsStates::Idle));
    if (auto* drag = DragSet.get()) drag->HideProgerss();
}

void MoveItemDog::onDisable() {
    // The voice machine may have gone first in a scene unload; an idle entry would start the
    // microphone again after it.
    if (auto* pet = playerControl.get())
        if (auto* voice = pet->repeatSet.get(); voice && voice->isActiveAndEnabled())
            voice->currentState(AnimalsStates::Idle);
    stopToy();
}

void MoveItemDog::releasePet() {
    stopToy();
}

bool MoveItemDog::endOnBack() {
    if (!playing_) return false;
    pf::log::info("MoveItemDog: the back key ends toy {}", MoveType);
    // The ball ends as a miss does: the pet goes home happy.
    if (auto* ball = BallControl.get(); ball && MoveType == 1)
        ball->endAsMiss();
    else
        stopToy();
    return true;
}

void MoveItemDog::stopToy() {
    if (!playing_) return;
    switch (MoveType) {
        case 1:
            if (auto* ball = BallControl.get()) ball->Stop();
            break;
        case 5:
        case 12:
            if (auto* frisbee = FrisBeeControl.get()) frisbee->Stop();
            break;
        case -2:
        case -3:
            if (auto* walker = playerMoveControl.get()) walker->Stop();
            break;
        case 15:
            if (auto* trampoline = trampolineControl.get()) trampoline->Stop();
            break;
        default:
            break;
    }
    // A toy that is gone cannot report its end.
    if (playing_) MoveItemEnd();
}

void MoveItemDog::HideProgress() {
    if (auto* drag = DragSet.get()) drag->HideProgerss();
}

void MoveItemDog::HideSpecialButton(std::string Type) {
    if (auto* drag = DragSet.get()) drag->HideButton(std::move(Type));
}

void MoveItemDog::SetProgress(float value) {
    if (auto* drag = DragSet.get()) drag->SetProgress(value);
}

std::string MoveItemDog::dumpState() const {
    nlohmann::json j;
    j["MoveType"] = MoveType;
    j["playing"] = playing_;
    return j.dump();
}

}  // namespace pet
