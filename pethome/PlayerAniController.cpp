/*
 * Turns pointer input and named action requests into animator parameters, sounds and numbered
 * events that other components listen to. update sorts presses and releases into touches, ground
 * or tree taps and swipes; action requests go through AnimalAniSet and the ad gate to
 * ActionAnimation. The pet has one holder at a time: takePet hands it over and releases the
 * previous holder, endPet gives it back, and watchAction does so for an action whose animation is
 * over. canClimb and isGrounded together hold back ground taps and actions while the pet is up a
 * tree. The small components at the end play a head sound and copy the events onto a second
 * animator.
 */
#include "pethome/PlayerAniController.h"

#include "pethome/PlayerMove.h"
#include "pethome/registration_internal.h"
#include "platform/core/assert.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

using AnimalsStates = RepeatStateMachine::AnimalsStates;

void registerPlayerAniControllerOperations() {
    static const pf::Methods<PlayerAniController> kMethods{
        "PlayerAniController",
        {{"SetListenState", &PlayerAniController::SetListenState},
         {"SetSpeakState", &PlayerAniController::SetSpeakState},
         {"SetThinkingState", &PlayerAniController::SetThinkingState},
         {"ClickAniButton", &PlayerAniController::ClickAniButton},
         {"AnimalAniSet", &PlayerAniController::AnimalAniSet},
         {"ActionAnimation", &PlayerAniController::ActionAnimation},
         {"ClickPartsAni", &PlayerAniController::ClickPartsAni},
         {"IdleAnimation", &PlayerAniController::IdleAnimation},
         {"EnterScreen", &PlayerAniController::EnterScreen},
         {"ResetPlayerStartPos", &PlayerAniController::ResetPlayerStartPos},
         {"ResetPlayerIdlePos", &PlayerAniController::ResetPlayerIdlePos},
         {"SetIntID", &PlayerAniController::SetIntID},
         {"SetStance", &PlayerAniController::SetStance},
         {"EyeOpen", &PlayerAniController::EyeOpen},
         {"EyeClose", &PlayerAniController::EyeClose},
         {"EnterSleep", &PlayerAniController::EnterSleep},
         {"ExitSleep", &PlayerAniController::ExitSleep},
         {"ClimbTree", &PlayerAniController::ClimbTree},
         {"PlayerExploreWorld", &PlayerAniController::PlayerExploreWorld},
         {"PlayerBackTalking", &PlayerAniController::PlayerBackTalking},
         {"DisableGravityAndCollision", &PlayerAniController::DisableGravityAndCollision},
         {"EnableGravityAndCollision", &PlayerAniController::EnableGravityAndCollision},
         {"AdsCall", &PlayerAniController::AdsCall}}};
    static const pf::Methods<PlayerSoundControl> kSoundMethods{"PlayerSoundControl",
                                                               {{"ClickHeadSound", &PlayerSoundControl::ClickHeadSound},
                                                                {"HeadSound", &PlayerSoundControl::HeadSound},
                                                                {"HeadStarSound", &PlayerSoundControl::HeadStarSound}}};
}

// ---- lifecycle

void PlayerAniController::awake() {
    playerAni = getComponent<pf::Animator>();
    repeatSet = getComponent<RepeatStateMachine>();
    toVoice(AnimalsStates::PlayAction);
    // Recorded before start runs the entrance, because ResetPlayerStartPos puts the pet back to
    // this pose.
    startPosition = transform().localPosition();
    startRatate = transform().localRotation();
    PlayerAgent = getComponent<pf::NavMeshAgent>();
    if (!playerMove) playerMove = getComponent<PlayerMove>();
    isGrounded = true;
}

void PlayerAniController::start() {
    // The swipe threshold in pixels shrinks as the screen gets wider: 1280 gives 30, 1920 gives
    // 20, 3840 gives 10.
    MoveDistance = 38400.0f / static_cast<float>(pf::screen().width);
    if (auto* a = playerAni.get()) a->setEnabled(true);
    EnterScreen();
    if (!ClickParticle)
        if (pf::GameObject* ring = world().find("ClickCircle")) ClickParticle = ring->get<pf::ParticleSystem>();
}

// ---- helpers

bool PlayerAniController::stateHasTag(const char* tag) const {
    auto* a = playerAni.get();
    // Without an animator this is false, so the guards built on it let a request through and the
    // later animator calls are skipped one by one.
    return a && a->getCurrentStateInfo(0).isTag(tag);
}

bool PlayerAniController::inTransition() const {
    auto* a = playerAni.get();
    return a && a->isInTransition(0);
}

void PlayerAniController::toVoice(AnimalsStates s) {
    if (auto* r = repeatSet.get()) r->currentState(s);
}

bool PlayerAniController::castFromCamera(pf::Camera& cam, pf::Vec2 screen, const char* layer,
                                         pf::RaycastHit& out) const {
    // The ray sees only the named layer, up to 800 units away; out is meant to be read only after
    // a true result.
    pf::Ray ray = cam.screenPointToRay({screen.x, screen.y, 0});
    return pf::Physics::raycast(ray, out, 800, pf::Layers::mask({layer}));
}

// ---- pointer

void PlayerAniController::update() {
    // Runs ahead of the early returns below, so an action's end is noticed even while pointer
    // input is ignored.
    if (holder_.get() == this) watchAction();
    // A moving pet ignores the pointer, except for these two kinds.
    if (isMove && CurrentPlayerType != PlayerType::Raccoon && CurrentPlayerType != PlayerType::Squirrel) return;
    const pf::Input& in = pf::input();
    const bool down = in.getMouseButtonDown(0);
    const bool up = in.getMouseButtonUp(0);
    if ((down || up) && PlayerPrefsKey::IsMouseOverUI()) {
        // Disarms the whole gesture: a press on the UI that is released over the ground does
        // nothing, and neither does a press on the ground released over the UI.
        isCanClick = false;
        return;
    }
    // Without a press or a release nothing below acts, so the over-UI test can wait for one.
    if (!down && !up) return;
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    pf::Vec2 pos{in.mousePosition().x, in.mousePosition().y};
    pf::Camera* cam = pf::Camera::main();
    if (down && cam) {
        // The press only arms the gesture and remembers where it began; whether it is a tap or a
        // swipe is decided on release.
        isCanClick = true;
        TouchBegin = pos;
        if (castFromCamera(*cam, pos, "PlayerAni", hit)) {
            const std::string& zone = hit.collider->gameObject().name;
            if (zone == "Head" || zone == "Head2")
                ClickPartsAni(1);
            else if (zone == "Belly")
                ClickPartsAni(2);
            else if (zone == "LeftFeet")
                ClickPartsAni(3);
            else if (zone == "RightFeet")
                ClickPartsAni(4);
            else if (zone == "Belly2")
                ClickPartsAni(8);
            // A press that starts on the pet never becomes a ground tap or a swipe.
            isCanClick = false;
        }
    }
    if (up && isCanClick) onRelease(cam, pos);
}

void PlayerAniController::onRelease(pf::Camera* cam, pf::Vec2 pos) {
    // Releases during the entrance or an animator blend are dropped.
    if (stateHasTag("EnterGame") || inTransition()) return;
    // A tap may wander by 1/160 of the screen width, 12 pixels at 1920. A swipe there needs more
    // than 20 pixels sideways, so a move of 15 is neither.
    const float tolerance = static_cast<float>(pf::screen().width) * 0.00625f;
    const bool isTap = glm::length(pos - TouchBegin) <= tolerance;
    const bool outdoor = CurrentScene == SceneType::OutDoor;
    pf::RaycastHit treeHit;
    // The layers are tried in the order tree, ground, item, and a hit on one keeps the later ones
    // from being tried. A release that matches none of the cases that return falls through to the
    // swipe test at the end.
    bool treeHits = cam && castFromCamera(*cam, pos, "Tree", treeHit);
    if (!treeHits) {
        pf::RaycastHit groundHit;
        if (cam && castFromCamera(*cam, pos, "MoveLand", groundHit)) {
            hit = groundHit;
            // While the pet is off the ground, a release over the ground is ignored, swipes
            // included. Once it stands again the leftover climb flag is cleared and the release
            // counts as usual.
            if (canClimb) {
                if (isGrounded)
                    canClimb = false;
                else
                    return;
            }
            // For this kind a release over the ground ends here, so it leads neither to a walk nor
            // to a swipe.
            if (CurrentPlayerType == PlayerType::Tiger) return;
            if (outdoor && groundHit.collider->gameObject().layer == pf::Layers::nameToLayer("MoveLand") && isTap) {
                // Set before the raise, because the event carries only the code -2 and not the
                // place.
                ClickPoint = groundHit.point;
                if (auto* ring = ClickParticle.get()) {
                    ring->transform().setPosition(groundHit.point + pf::Vec3{0, 0.1f, 0});
                    ring->play();
                }
                EyeOpen();
                MoveComplete.raise(this, -2);
                isCanClick = false;
                return;
            }
        } else {
            pf::RaycastHit itemHit;
            if (cam && castFromCamera(*cam, pos, "Item", itemHit) && outdoor) {
                hit = itemHit;
                const std::string& item = itemHit.collider->gameObject().name;
                if (item == "Bamboo")
                    AnimalAniSet("1");
                else if (item == "BambooShoots")
                    AnimalAniSet("2");
                else if (item == "Penguins")
                    AnimalAniSet("3");
            }
        }
    }
    if (treeHits && outdoor) {
        hit = treeHit;
        // canClimb blocks a second tap on the tree while a climb is under way.
        if (treeHit.collider->gameObject().layer == pf::Layers::nameToLayer("Tree") && !canClimb && isTap) {
            pf::log::info("ClickTree");
            canClimb = true;
            // The target is the tree's own position, not the spot on it that was hit.
            ClickPoint = treeHit.collider->transform().position();
            MoveComplete.raise(this, -3);
            isCanClick = false;
            return;
        }
    }
    if (isCanClick) {
        // Only sideways travel counts. From x 500 to 450 is -50, beyond a threshold of 20, so it
        // becomes touch 5, the left turn.
        float dx = pos.x - TouchBegin.x;
        if (dx < -MoveDistance)
            ClickPartsAni(5);
        else if (dx > MoveDistance)
            ClickPartsAni(6);
    }
}

// ---- touches and actions

int32_t PlayerAniController::GetCurrentPartsType() const {
    auto* a = playerAni.get();
    if (!a) return 0;
    auto info = a->getCurrentStateInfo(0);
    // The order matches the touch numbers of ClickPartsAni: "touchFeet1" at index 2 returns 3.
    // Touches 7 and 8 have no entry, so they are not recognised as already playing.
    static const char* kNames[] = {"touchHead", "touchBelly", "touchFeet1", "touchFeet2", "turnLeft", "turnRight"};
    for (int i = 0; i < 6; ++i)
        if (info.isName(kNames[i])) return i + 1;
    return 0;
}

int32_t PlayerAniController::GetCurrentAniType() const {
    auto* a = playerAni.get();
    if (!a) return 0;
    auto info = a->getCurrentStateInfo(0);
    // Only actions 1 to 5 are recognised; during any other one the result is 0, so a repeated
    // request for it counts as new.
    for (int i = 1; i <= 5; ++i)
        if (info.isName("action" + std::to_string(i))) return i;
    return 0;
}

void PlayerAniController::ClickPartsAni(int32_t type) {
    // A touch does not interrupt a big action or the entrance.
    if (stateHasTag("BigAction") || stateHasTag("EnterGame")) return;
    if (auto* a = playerAni.get()) a->setInteger("TouchType", type);
    toVoice(AnimalsStates::PlayAction);
    ResetPlayerIdlePos();
    // The trigger is needed only to enter the touch states; from one touch to another the new
    // TouchType set above is enough.
    if (!stateHasTag("PartsAni"))
        if (auto* a = playerAni.get()) a->setTrigger("EnterTouch");
    // Repeating the touch that is already playing does not restart its sound or turn, but
    // MoveComplete is still raised below.
    if (type != GetCurrentPartsType()) {
        if (!TouchActions.empty()) {
            // Touch 7 takes the last clip whatever the list's length, the others the clip at type
            // - 1. For type 0 the cast wraps to a huge index, which the range test below rejects
            // along with numbers that have no clip.
            size_t index = type == 7 ? TouchActions.size() - 1 : static_cast<size_t>(type - 1);
            if (type >= 1 && index < TouchActions.size()) PlayAudio(TouchActions[index], true);
        }
        if ((CurrentPlayerType == PlayerType::Fox || CurrentPlayerType == PlayerType::Cat) && (type == 5 || type == 6))
            spin(type == 5 ? 360.0f : -360.0f);
        TouchCall.raise(this, type);
    }
    // Shifted by 5 to stay clear of the big actions 1 to 5, which use the same event: the head
    // touch 1 arrives as 6, touch 8 as 13.
    MoveComplete.raise(this, type + 5);
}

void PlayerAniController::ClickAniButton(std::string name) {
    AnimalAniSet(std::move(name));
}

void PlayerAniController::AnimalAniSet(std::string name) {
    // The engine's own text-to-int conversion, so a button's "+3 " means what a binding's would.
    int32_t n = 0;
    if (!pf::argTo(pf::Arg(name), n)) {
        pf::log::error("PlayerAniController: AnimalAniSet: \"{}\" is not an action number", name);
        return;
    }
    // Kept in a member because an ad may come first, and its callbacks do not carry the number of
    // the action to run.
    ActionNumber = n;
    if (stateHasTag("EnterGame") || inTransition() || isPlayTimeline) return;
    actionThroughAdGate();
}

void PlayerAniController::actionThroughAdGate() {
    int32_t& shown = PlayerPrefsKey::GameSceneAdsShowNum;
    int32_t& maximum = PlayerPrefsKey::GameSceneAdsShowNumMax;
    // These requests skip the gate and are not counted. Once maximum has reached 20, no request
    // leads to an ad here.
    if ((ActionNumber == 4 && CurrentPlayerType == PlayerType::Goat) || maximum >= 20) {
        ActionAnimation();
        return;
    }
    // Example with maximum 3 and shown 0: three requests run and raise shown to 3, and the fourth
    // asks for an ad.
    if (shown < maximum) {
        ActionAnimation();
    } else {
        MobileAdsManager* ads = MobileAdsManager::Instance;
        bool adShown = false;
        if (ads && ads->IsInterstitialReady()) {
            // Subscribed before the ad opens so that its closing is heard; the action waits for
            // that call.
            ads->InterstitialClosed.add(this, &PlayerAniController::AdsCall);
            ads->ShowInterstitialAds("");
            adShown = true;
        } else if (ads && ads->isDefaultAdReady()) {
            ads->ShowVideoAds(static_cast<IVideoAdsShowListener*>(this));
            adShown = true;
        } else {
            // No ad to show: the action runs and the next request asks again.
            ActionAnimation();
        }
        if (adShown) {
            shown = 0;
            // The gap widens with each ad shown: by 1 up to a maximum of 5, then by 2, so 5
            // becomes 6 and 6 becomes 8. Without an ad both counters are left alone here.
            maximum = maximum + 1 + (maximum > 5 ? 1 : 0);
        }
    }
    // Counts the request that showed an ad as well, so shown is 1 after it, not 0.
    ++shown;
}

void PlayerAniController::AdsCall() {
    if (MobileAdsManager* ads = MobileAdsManager::Instance)
        ads->InterstitialClosed.remove(this, &PlayerAniController::AdsCall);
    ActionAnimation();
}

void PlayerAniController::OnVideoAdsShowComplete(const std::string&, pf::ads::ShowCompletionState state) {
    // Only a video watched to the end earns the action. In any state the ad is used up, so its
    // ready flag is cleared and another is loaded.
    if (state == pf::ads::ShowCompletionState::COMPLETED) ActionAnimation();
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        ads->_DefaultAdReady = false;
        ads->LoadVideoAd();
    }
}

void PlayerAniController::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                                const std::string& message) {
    pf::log::info("Error showing Ad Unit " + adUnitId + ": " + std::string(pf::ads::errorName(error)) + " - " +
                  message);
    // The child asked for the action; an ad that cannot show must not swallow it.
    ActionAnimation();
}

void PlayerAniController::OnVideoAdsShowStart(const std::string&) {}
void PlayerAniController::OnVideoAdsShowClick(const std::string&) {}

void PlayerAniController::ActionAnimation() {
    // Taken first: the toy or walk it stops gives the voice machine back, and this action
    // then holds it in PlayAction.
    const bool toy =
        CurrentPlayerType == PlayerType::Husky && (ActionNumber == 11 || ActionNumber == 12 || ActionNumber == 15);
    // The same big action asked again while it plays changes nothing (below); its walk goes on.
    if (ActionNumber != -2 && !toy && !(canClimb && !isGrounded) && ActionNumber != GetCurrentAniType()) {
        // Taking the pet makes the previous holder let go. The climb code, the husky's toys, a
        // request made up in the tree and a repeat of the playing action do not take it.
        takePet(*this, "action " + std::to_string(ActionNumber));
        // Restarts the bookkeeping of watchAction, so that a previous action's animation is not
        // mistaken for this one's.
        actionSeen_ = false;
        actionWait_ = 0;
    }
    toVoice(AnimalsStates::PlayAction);
    if (ActionNumber == -2) {
        pf::log::info("=====ActionAnimation=============ActionNumber = " + std::to_string(ActionNumber));
        if (!canClimb) ClimbTree();
        return;
    }
    if (canClimb) {
        if (!isGrounded) return;
        canClimb = false;
    }
    // The walker and the agent are stopped before the reset to the idle spot, since an active
    // agent would go on steering the pet. Whoever walks it next has to enable the agent and
    // restore its turning speed.
    if (auto* walker = playerMove.get(); walker && walker->IsMove) walker->Stop();
    if (auto* agent = PlayerAgent.get()) {
        agent->angularSpeed = 0;
        agent->setEnabled(false);
    }
    ResetPlayerIdlePos();
    EyeOpen();
    // The husky's toys (the trampoline too, at home): no animation, the toy plays them.
    if (toy) {
        MoveComplete.raise(this, ActionNumber);
        return;
    }
    if (!stateHasTag("BigAction"))
        if (auto* a = playerAni.get()) a->setTrigger("EnterAction");
    // The action that is already playing keeps its sound and is not announced to the listeners
    // again.
    if (ActionNumber == GetCurrentAniType()) return;
    if (auto* a = playerAni.get()) a->setInteger("ActionType", ActionNumber);
    // Action 3 plays BigActions[2]; numbers above 5, or beyond the end of the list, have no sound
    // here.
    if (ActionNumber >= 1 && ActionNumber <= 5 && static_cast<size_t>(ActionNumber) <= BigActions.size())
        PlayAudio(BigActions[static_cast<size_t>(ActionNumber - 1)], true);
    // Action 14 sets the sleep value to 100, action 13 adds 30 to the hunger value, so 40 becomes
    // 70. Both store the current time as well.
    if (ActionNumber == 14) {
        PlayerPrefsKey::writeTicksNow(keys::SleepTime);
        PlayerPrefsKey::SleepValue(100);
    } else if (ActionNumber == 13) {
        PlayerPrefsKey::writeTicksNow(keys::HungerEatTime);
        PlayerPrefsKey::HungerValue(PlayerPrefsKey::HungerValue() + 30);
    }
    // A listener may take the pet during this raise, for instance to walk it as part of the
    // action. The flag tells takePet that the action goes on, so its pose is not cut off.
    raisingAction_ = true;
    MoveComplete.raise(this, ActionNumber);
    raisingAction_ = false;
}

// ---- who has the pet

void PlayerAniController::takePet(pf::Component& holder, std::string what) {
    // The cast further down finds releasePet only on a PetHolder; any other component would lose
    // the pet without being told.
    PF_ASSERT(dynamic_cast<PetHolder*>(&holder), "a pet holder implements PetHolder");
    pf::Component* old = holder_.get();
    const std::string oldName = holderName_;
    const bool goesOn = old == this && raisingAction_;
    holder_ = holder;
    holderName_ = std::move(what);
    // Nothing has to be released when the pet was free, when the same holder takes it again under
    // a new name, or when a listener joins the running action.
    if (!old || old == &holder || goesOn) return;
    pf::log::info("PlayerAniController: {} takes the pet from {}", holderName_, oldName);
    // Released after the hand-over, so that its own end (endPet) finds the new holder.
    if (auto* h = dynamic_cast<PetHolder*>(old)) h->releasePet();
    // A toy, a walk or a drag ends the pose of a big action; another action follows the
    // animator's own rule for a big action that plays (its pose stays).
    if (&holder != this) stopAction();
}

void PlayerAniController::endPet(const pf::Component& holder) {
    // Only the current holder can give the pet back. A component that has already been replaced
    // may still call this at its own end without taking the pet from its successor.
    if (holder_.get() != &holder) return;
    holder_.reset();
    holderName_.clear();
}

bool PlayerAniController::endHeldOnBack() {
    // With no holder the cast yields null and the result is false.
    auto* h = dynamic_cast<PetHolder*>(holder_.get());
    return h && h->endOnBack();
}

void PlayerAniController::releasePet() {
    // Whoever took the pet ends the pose (takePet); the action has nothing else running.
}

// A held action ends when its animation does, or when it never gets one.
void PlayerAniController::watchAction() {
    auto* a = playerAni.get();
    // The blend into a big action counts too, since the current state does not carry the tag until
    // the blend is over.
    const bool inAction =
        a && (stateHasTag("BigAction") || (inTransition() && a->getNextStateInfo(0).isTag("BigAction")));
    if (inAction) {
        actionSeen_ = true;
        return;
    }
    actionWait_ += pf::Time::deltaTime();
    // Once the animation has been seen, the first frame without it ends the hold. If it does not
    // show up within half a second, the hold ends as well, so the pet is not kept by an action
    // that never started.
    if (actionSeen_ || actionWait_ > 0.5f) endPet(*this);
}

void PlayerAniController::stopAction() {
    if (auto* a = playerAni.get()) {
        // A trigger the animator has not used yet would otherwise start the action after it was
        // stopped.
        a->resetTrigger("EnterAction");
        if (stateHasTag("BigAction") || (inTransition() && a->getNextStateInfo(0).isTag("BigAction"))) a->play("Idle");
    }
    // Only the sound of a big action is cut; a touch or toy clip on the same source plays on.
    if (auto* s = AudioSet.get(); s && s->isPlaying())
        for (const auto& clip : BigActions)
            if (clip && s->clip == clip) s->stop();
    // The ramp must stop before the weight is set to 0, or its next step would close the shape
    // again.
    stopRoutine(blend_);
    if (closedShape_ >= 0)
        if (auto* m = BlendShapes.get()) m->setBlendShapeWeight(closedShape_, 0);
    closedShape_ = -1;
}

void PlayerAniController::IdleAnimation(int32_t type) {
    MoveComplete.raise(this, type);
}

void PlayerAniController::EnterScreen() {
    MoveComplete.raise(this, -1);
    EyeOpen();
    // The reset comes before MovePrologue is raised, whose listener places the pet for its walk
    // in; afterwards it would undo that.
    ResetPlayerStartPos();
    if (auto* a = playerAni.get()) a->setTrigger("EnterGame");
    MovePrologue.raise(this, 0);
    // The greeting is the seventh clip, so a shorter list stays silent, as does the kitchen.
    if (CurrentScene != SceneType::KitchenRoom && TouchActions.size() > 6) PlayAudio(TouchActions[6], true);
    toVoice(AnimalsStates::PlayAction);
}

// ---- poses

void PlayerAniController::SetListenState(bool IsListen) {
    if (auto* a = playerAni.get()) a->setBool("Listen", IsListen);
    // ListenCall packs two switches into one number: 0 and 1 are listening on and off, 2 and 3
    // speaking on and off. PandaPlayer::onListenCall unpacks them.
    ListenCall.raise(this, IsListen ? 0 : 1);
}

void PlayerAniController::SetSpeakState(bool IsTalk) {
    if (auto* a = playerAni.get()) a->setBool("Speak", IsTalk);
    ListenCall.raise(this, IsTalk ? 2 : 3);
}

void PlayerAniController::SetThinkingState(bool IsThinking) {
    if (auto* a = playerAni.get()) a->setBool("Thinking", IsThinking);
}

bool PlayerAniController::IsCanSpeak() const {
    // Speech waits for any clip on the pet's source and for a timeline to end, and then needs an
    // idle or talking state.
    if (auto* s = AudioSet.get(); s && s->isPlaying()) return false;
    if (isPlayTimeline) return false;
    return stateHasTag("Idle") || stateHasTag("Talk");
}

void PlayerAniController::PlayAudio(std::shared_ptr<pf::AudioClip> clip, bool Repeat) {
    if (!clip) return;
    pf::AudioSource* s = AudioSet.get();
    if (!s) return;
    // With Repeat the same clip starts again from the beginning; without it, a running one is left
    // alone. A different clip replaces the current one in both cases.
    if (!Repeat && s->isPlaying() && s->clip == clip) return;
    s->clip = std::move(clip);
    s->play();
}

void PlayerAniController::SetIntID(int32_t value) {
    IDInt = value;
    if (auto* a = playerAni.get()) a->setInteger("IDInt", value);
}

void PlayerAniController::SetStance(int32_t value) {
    if (auto* a = playerAni.get()) a->setInteger("Stance", value);
}

void PlayerAniController::ResetPlayerIdlePos() {
    // Three kinds stay where they are, and Kids only turns away from a wall; the others go back to
    // the idle spot.
    switch (CurrentPlayerType) {
        case PlayerType::Wolf:
        case PlayerType::Raccoon:
        case PlayerType::Squirrel:
            return;
        case PlayerType::Kids:
            AdjustDirection();
            return;
        case PlayerType::Cat:
        case PlayerType::Fox:
            // A spin still running would go on adding to the rotation set below and leave the pet
            // crooked.
            stopRoutine(spin_);
            [[fallthrough]];
        default:
            if (auto* spot = PlayerPos.get()) {
                transform().setPosition(spot->transform().position());
                transform().setLocalRotation(spot->transform().localRotation());
            }
    }
}

void PlayerAniController::ResetPlayerStartPos() {
    // Unlike the idle reset, this one moves Raccoon and Squirrel too; only Wolf and Kids keep
    // their place.
    if (CurrentPlayerType == PlayerType::Wolf) return;
    if (CurrentPlayerType == PlayerType::Kids) {
        AdjustDirection();
        return;
    }
    transform().setLocalPosition(startPosition);
    transform().setLocalRotation(startRatate);
}

void PlayerAniController::AdjustDirection() {
    pf::Transform* target = transform().find("CameraTarget");
    pf::Vec3 p = transform().position();
    // The ray starts at the height of "CameraTarget", or at the pet's own height without one. If
    // the nearest hit within 5 units has "Wall" in its tag, the pet turns around on the spot.
    pf::Vec3 origin{p.x, target ? target->position().y : p.y, p.z};
    pf::RaycastHit wall;
    if (pf::Physics::raycast({origin, transform().forward()}, wall, 5) &&
        wall.collider->gameObject().tag.find("Wall") != std::string::npos)
        transform().setLocalRotation(transform().localRotation() * pf::math::angleAxis(180, pf::math::kUp));
}

void PlayerAniController::spin(float degrees) {
    // Two spins at once would add up and end away from a full turn.
    stopRoutine(spin_);
    spin_ = startRoutine(spinRoutine(degrees));
}

pf::Routine PlayerAniController::spinRoutine(float degrees) {
    // One full turn over 4 s at constant speed, added to the local rotation.
    float turned = 0;
    const float duration = 4;
    while (std::fabs(turned) < std::fabs(degrees)) {
        co_await pf::nextFrame();
        float step = degrees / duration * pf::Time::deltaTime();
        // Trims the last step so that the sum is exact: at 357 of 360 degrees a step of 4.5
        // becomes 3. It works for negative turns too.
        if (std::fabs(turned + step) > std::fabs(degrees)) step = degrees - turned;
        turned += step;
        transform().setLocalRotation(transform().localRotation() * pf::math::angleAxis(step, pf::math::kUp));
    }
}

void PlayerAniController::EyeOpen() {
    if (CurrentPlayerType != PlayerType::Koala) return;
    // Only the Koala uses shape 4 for its eyes; 0 is open, 100 closed.
    if (auto* m = BlendShapes.get(); m && m->getBlendShapeWeight(4) != 0) m->setBlendShapeWeight(4, 0);
}

void PlayerAniController::EyeClose() {
    if (CurrentPlayerType != PlayerType::Koala) return;
    if (auto* m = BlendShapes.get(); m && m->getBlendShapeWeight(4) != 100) m->setBlendShapeWeight(4, 100);
}

void PlayerAniController::EnterSleep(int32_t index) {
    auto* m = BlendShapes.get();
    if (index < 0 || !m || m->getBlendShapeWeight(index) == 100) return;
    // Remembered so that stopAction can open the shape again if the action is cut short.
    closedShape_ = index;
    stopRoutine(blend_);
    blend_ = startRoutine(blendRamp(index, 100));
}

void PlayerAniController::ExitSleep(int32_t index) {
    auto* m = BlendShapes.get();
    if (index < 0 || !m || m->getBlendShapeWeight(index) == 0) return;
    if (closedShape_ == index) closedShape_ = -1;
    stopRoutine(blend_);
    blend_ = startRoutine(blendRamp(index, 0));
}

// Moves the weight by 30 every 0.1 s: 30, 60, 90, 100 when closing, 70, 40, 10, 0 when opening.
// The loop ends on an exact match, which the clamping gives for 0 and 100, so target must be one
// of those two.
pf::Routine PlayerAniController::blendRamp(int32_t index, float target) {
    co_await pf::nextFrame();
    auto* m = BlendShapes.get();
    if (!m) co_return;
    float w = m->getBlendShapeWeight(index);
    while (w != target) {
        co_await pf::waitSeconds(0.1f);
        // Fetched again after the wait, because the mesh may be gone by then.
        m = BlendShapes.get();
        if (!m) co_return;
        w = target > w ? std::min(w + 30, 100.0f) : std::max(w - 30, 0.0f);
        m->setBlendShapeWeight(index, w);
    }
}

// ---- climbing and modes

void PlayerAniController::ClimbTree() {
    // Set before the raise, so listeners of -3 and later input already see a climb under way.
    // Without treeTrans, ClickPoint keeps its last value.
    canClimb = true;
    if (auto* t = treeTrans.get()) ClickPoint = t->transform().localPosition();
    MoveComplete.raise(this, -3);
    isCanClick = false;
}

void PlayerAniController::PlayerExploreWorld() {
    // Controller, body constraints and animalScript change together, and PlayerBackTalking sets
    // all three the other way. Here the body may slide along the ground but neither rise nor turn.
    if (auto* a = playerAni.get()) a->setController(pf::AnimatorController::loadResource("Animals Canine"));
    if (auto* b = playerRigidbody.get())
        b->constraints = pf::RigidbodyConstraints::FreezePositionY | pf::RigidbodyConstraints::FreezeRotation;
    if (auto* s = animalScript.get()) s->setEnabled(true);
}

void PlayerAniController::PlayerBackTalking() {
    if (auto* a = playerAni.get()) a->setController(pf::AnimatorController::loadResource("PlayerAnimator"));
    if (auto* b = playerRigidbody.get()) b->constraints = pf::RigidbodyConstraints::FreezeAll;
    if (auto* s = animalScript.get()) s->setEnabled(false);
}

void PlayerAniController::DisableGravityAndCollision() {
    // Only gravity is switched; the colliders stay as they are.
    if (auto* b = playerRigidbody.get()) b->useGravity = false;
}

void PlayerAniController::EnableGravityAndCollision(float) {
    if (auto* b = playerRigidbody.get()) b->useGravity = true;
}

// ---- companions

void PlayerSoundControl::start() {
    if (!PlayerControl) PlayerControl = getComponent<PlayerAniController>();
}

void PlayerSoundControl::ClickHeadSound() {
    auto* p = PlayerControl.get();
    if (!p) return;
    // The voice machine is put in PlayAction before the clip starts, as for a touch.
    if (auto* r = p->repeatSet.get()) r->currentState(AnimalsStates::PlayAction);
    p->PlayAudio(ClickHeadAudio, true);
}

void PandaPlayer::awake() {
    if (!playerControl) playerControl = world().findObjectOfType<PlayerAniController>();
}

void PandaPlayer::start() {
    auto* p = playerControl.get();
    if (!p) return;
    p->MoveComplete.add(this, &PandaPlayer::onMoveComplete);
    p->TouchCall.add(this, &PandaPlayer::onTouchCall);
    p->ListenCall.add(this, &PandaPlayer::onListenCall);
}

void PandaPlayer::onMoveComplete(pf::Object*, int32_t name) {
    auto* a = PlayerAni.get();
    // Lets only the big actions through; touches arrive here as 6 and above, and the movement
    // codes are negative.
    if (!a || name < 1 || name > 5) return;
    bool busy = a->getCurrentStateInfo(0).isTag("BigAction") ||
                (a->isInTransition(0) && a->getNextStateInfo(0).isTag("BigAction"));
    // Follows the controller's own rule: the trigger is for entering, and during a big action the
    // new number is enough.
    if (!busy) a->setTrigger("EnterAction");
    a->setInteger("ActionType", name);
}

void PandaPlayer::onTouchCall(pf::Object*, int32_t name) {
    auto* a = PlayerAni.get();
    // Touch 8 is outside the range, so the second animator does not react to it.
    if (!a || name < 1 || name > 7) return;
    a->setInteger("TouchType", name);
    a->setTrigger("EnterTouch");
}

void PandaPlayer::onListenCall(pf::Object*, int32_t name) {
    auto* a = PlayerAni.get();
    if (!a) return;
    if (name == 0 || name == 1) a->setBool("Listen", name == 0);
    if (name == 2 || name == 3) a->setBool("Speak", name == 2);
}

}  // namespace pet
