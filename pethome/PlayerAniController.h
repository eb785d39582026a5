#pragma once
// The pet's controller: turns touches, swipes and action requests into animation and
// sound, shows the voice machine's listening and speaking poses, and announces what it
// does through integer-coded events that toys, props and companion animals follow.
#include <functional>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace pet {

// A forward declaration is enough because only a Ref is held here. PlayerMove.h does the same for
// PlayerAniController, which keeps the two headers from including each other.
class PlayerMove;

// What has the pet to itself for a while (a toy, a walk, a drag, a big action). The pet
// controller keeps one at a time; a holder is a component that implements this.
class PetHolder {
public:
    // Another took the pet: stop at once and leave the pet where it is.
    virtual void releasePet() = 0;
    // The child asked to leave (the back key): end as the thing itself ends, and say whether
    // there was anything to end.
    virtual bool endOnBack() { return false; }

protected:
    ~PetHolder() = default;
};

class PlayerAniController : public pf::Component, public IVideoAdsShowListener, public PetHolder {
public:
    // Values follow the order of the list, from Husky at 0 to Penguin at 21. Inserting an entry in
    // the middle renumbers those after it and changes the meaning of any number already stored, so
    // new animals belong at the end.
    enum class PlayerType : int32_t {
        Husky,
        RealDog,
        BigCats,
        Rabbits,
        Koala,
        Kids,
        Lion,
        Eagle,
        Wolf,
        Tiger,
        Horse,
        Cat,
        Goat,
        Fox,
        Bull,
        Bear,
        Elephant,
        Deer,
        Raccoon,
        Squirrel,
        Panda,
        Penguin
    };
    enum class SceneType : int32_t { OutDoor, KitchenRoom, LivingRoom, BedRoom };

    // (sender, name): the delegate the four events carry.
    using EventHandler = pf::CodeEvent;

    PlayerType CurrentPlayerType = PlayerType::Husky;
    SceneType CurrentScene = SceneType::LivingRoom;
    std::vector<std::shared_ptr<pf::AudioClip>> BigActions;
    std::vector<std::shared_ptr<pf::AudioClip>> TouchActions;
    // May be unset; PlayerMove tests it before stopping it at the start of a walk.
    pf::Ref<pf::AudioSource> AudioSet;
    pf::Ref<pf::SkinnedMeshRenderer> BlendShapes;
    pf::Ref<pf::GameObject> PlayerPos;
    pf::Ref<pf::Animator> playerAni;
    bool isMove = false;
    bool IsDrag = false;
    // PlayerMove uses only x and z and compares them with its current target in each frame of a
    // running walk, so writing a new point mid-walk redirects the pet at once.
    pf::Vec3 ClickPoint{0};
    pf::Ref<pf::ParticleSystem> ClickParticle;
    pf::Ref<PlayerMove> playerMove;  // on its own object when unset
    pf::Ref<RepeatStateMachine> repeatSet;
    pf::Ref<pf::Rigidbody> playerRigidbody;
    pf::Ref<pf::Component> animalScript;
    bool isGrounded = true;
    bool canClimb = false;
    bool isPlayTimeline = false;
    pf::Ref<pf::GameObject> treeTrans;

    pf::Vec3 startPosition{0};
    pf::Quat startRatate{1, 0, 0, 0};
    pf::Vec2 TouchBegin{0};
    bool isCanClick = true;
    float MoveDistance = 80;
    pf::Ref<pf::NavMeshAgent> PlayerAgent;
    int32_t ActionNumber = 1;
    pf::RaycastHit hit;
    int32_t IDInt = 0;

    // PandaPlayer declares matching handlers, taking a sender and an integer, for three of these
    // events; it has none for MovePrologue.
    EventHandler MoveComplete{"MoveComplete"};
    EventHandler MovePrologue{"MovePrologue"};
    EventHandler ListenCall{"ListenCall"};
    EventHandler TouchCall{"TouchCall"};

    void SetListenState(bool IsListen);
    void SetSpeakState(bool IsTalk);
    void SetThinkingState(bool IsThinking);
    bool IsCanSpeak() const;
    void ClickAniButton(std::string name);
    void AnimalAniSet(std::string name);
    void ActionAnimation();
    void ClickPartsAni(int32_t type);
    void IdleAnimation(int32_t type);
    void EnterScreen();
    void ResetPlayerStartPos();
    void ResetPlayerIdlePos();
    void PlayAudio(std::shared_ptr<pf::AudioClip> clip, bool Repeat);
    // Accepts callers that pass a third number and sends them down the two-argument path. The clip
    // arrives by value and is moved on, which avoids another reference count change.
    void PlayAudio(std::shared_ptr<pf::AudioClip> clip, bool Repeat, int32_t /*ignored*/) {
        PlayAudio(std::move(clip), Repeat);
    }
    // PlayerStateManager passes its status as a number, from 0 for Default to 4 for Sleep. It may
    // pass the same number repeatedly, so this has to tolerate repeats.
    void SetIntID(int32_t value);
    void SetStance(int32_t value);
    void EyeOpen();
    void EyeClose();
    void EnterSleep(int32_t index);
    void ExitSleep(int32_t index);
    void ClimbTree();
    void PlayerExploreWorld();
    void PlayerBackTalking();
    void DisableGravityAndCollision();
    void EnableGravityAndCollision(float normalizedTime);
    void AdjustDirection();
    int32_t GetCurrentPartsType() const;
    int32_t GetCurrentAniType() const;

    // Who has the pet. A toy, a walk, a drag and a big action each hold it until they end;
    // taking it releases the one that held it first, so no two of them move or pose the pet
    // at once. A holder taking it in answer to the action's own MoveComplete (the paw walk,
    // a toy started by its action number) goes on with the action instead of stopping it.
    // `holder` implements PetHolder.
    void takePet(pf::Component& holder, std::string what);
    // The holder ended by itself; nothing when it no longer holds the pet.
    void endPet(const pf::Component& holder);
    bool hasPet(const pf::Component& holder) const { return holder_.get() == &holder; }
    const std::string& petHolder() const { return holderName_; }  // "" when nobody holds it
    // The back key: the holder ends the way it ends by itself (a ball game as a miss). False
    // when nothing that the back key ends holds the pet.
    bool endHeldOnBack();
    // Ends a big action at once: back to the idle pose, its sound stopped, its eyes open.
    void stopAction();

    // The ad gate between actions: an ad is due every few requests, the gap widening.
    void AdsCall();
    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

private:
    void awake() override;
    void start() override;
    void update() override;

    void releasePet() override;
    void watchAction();
    void actionThroughAdGate();
    bool stateHasTag(const char* tag) const;
    bool inTransition() const;
    void toVoice(RepeatStateMachine::AnimalsStates s);
    bool castFromCamera(pf::Camera& cam, pf::Vec2 screen, const char* layer, pf::RaycastHit& out) const;
    void onRelease(pf::Camera* cam, pf::Vec2 pos);
    void spin(float degrees);
    pf::Routine spinRoutine(float degrees);
    pf::Routine blendRamp(int32_t index, float target);

    pf::RoutineHandle spin_;
    pf::RoutineHandle blend_;
    int32_t closedShape_ = -1;  // the blend shape a sleep closed and has not opened yet
    pf::Ref<pf::Component> holder_;
    std::string holderName_;
    bool raisingAction_ = false;  // the action's own MoveComplete is being raised
    bool actionSeen_ = false;     // the animator has entered the held big action
    float actionWait_ = 0;        // seconds the held action has waited for its animation
};

// Plays the head-touch sound (called by the pet's animation clips).
class PlayerSoundControl : public pf::Component {
public:
    pf::Ref<PlayerAniController> PlayerControl;
    std::shared_ptr<pf::AudioClip> ClickHeadAudio;
    std::shared_ptr<pf::AudioClip> HeadAudio1;
    std::shared_ptr<pf::AudioClip> HeadStarAudio;

    void ClickHeadSound();
    // The empty body lets a call by this name succeed without making a sound.
    void HeadSound(int32_t) {}
    void HeadStarSound() {}

private:
    void start() override;
};

// Makes a second animal mirror the pet's actions, touches and poses.
class PandaPlayer : public pf::Component {
public:
    pf::Ref<PlayerAniController> playerControl;
    pf::Ref<pf::Animator> PlayerAni;

private:
    void awake() override;
    void start() override;
    void onMoveComplete(pf::Object* sender, int32_t name);
    void onTouchCall(pf::Object* sender, int32_t name);
    void onListenCall(pf::Object* sender, int32_t name);
};

}  // namespace pet
