#pragma once
// The action props: small shows staged beside the pet while it performs one action (a prop
// shown for a while, sounds on cue, the camera swooping to a viewpoint and back, a timeline,
// a walk along a path). They only listen to the pet controller's events; each is bound to one
// action number and cancelled by the entrance code -1 and by any other code of that event.
#include <memory>
#include <string>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/kits/path.h"
#include "platform/kits/tween.h"
#include "platform/timeline/timeline.h"

namespace pet {

// What the members of the family share: the fields, the handler and the show. Each member
// says in its constructor which parts of the show it has.
class ActionProp : public pf::Component {
public:
    pf::Ref<PlayerAniController> playerControl;  // found by type when unset
    int32_t CurrentAniType = 4;
    float MoveTime = 10;
    float DelayStart = 0;
    pf::Ref<pf::GameObject> ChildItem;
    pf::Ref<pf::Animator> ChildAni;
    bool SetItemPos = false;
    std::vector<std::shared_ptr<pf::AudioClip>> Clips;
    std::vector<float> ClipTime;  // seconds before each clip plays
    bool IsCameraMove = false;
    pf::Ref<pf::GameObject> Movetarget;
    float DelayTime = 0, MoveCameraTime = 1, DelayBackTime = 1;
    pf::Vec3 StartPos{0};
    pf::Quat StartRot{1, 0, 0, 0};

    void HandleMoveComplete(pf::Object* sender, int32_t name);
    bool running() const { return IsMove || pending_; }

    std::string dumpState() const override;

protected:
    struct Features {
        bool delayed = false;     // starts after DelayStart
        bool sounds = true;       // plays Clips on cue
        bool placeAtPet = false;  // SetItemPos applies
        bool camera = true;       // IsCameraMove applies
    };
    explicit ActionProp(Features f) : features_(f) {}
    ActionProp(const ActionProp&) = default;

    void start() override;
    void onDestroy() override;
    void onDisable() override;

    void cancel();
    void resetCamera();
    void startShow();
    // The camera animator's variant of CamereMove.
    virtual bool usesCameraAnimator() const { return false; }
    virtual void setCameraAnimation(bool) {}
    virtual void beforeMatch(int32_t) {}

    bool IsMove = false;

private:
    pf::Routine delayedStart();
    pf::Routine clipAfter(std::shared_ptr<pf::AudioClip> clip, float seconds);
    pf::Routine endAfter(float seconds);
    pf::Routine cameraTrip();

    Features features_;
    bool pending_ = false;  // a delayed start is waiting
};

// Shown at once, with its sounds and an optional camera swoop.
class MoveItems2 : public ActionProp {
public:
    MoveItems2() : ActionProp({.delayed = false, .sounds = true, .placeAtPet = false, .camera = true}) {}
};

// Shown after DelayStart at the pet's place.
class MoveItems3 : public ActionProp {
public:
    MoveItems3() : ActionProp({.delayed = true, .sounds = true, .placeAtPet = true, .camera = true}) {}
};

// Like MoveItems3; its prop is a child found by `itemName` (and hidden at start) when unset.
class MoveItemInPlayer : public ActionProp {
public:
    std::string itemName;
    MoveItemInPlayer() : ActionProp({.delayed = true, .sounds = true, .placeAtPet = true, .camera = true}) {}

private:
    void start() override;
};

// A camera move, by motion or by the camera's own animator (bool "Action3").
class CamereMove : public ActionProp {
public:
    bool IsCameraAnim = false;
    pf::Ref<pf::Animator> cameraAnimator;
    CamereMove() : ActionProp({.delayed = false, .sounds = true, .placeAtPet = false, .camera = true}) {}

private:
    void start() override;
    bool usesCameraAnimator() const override { return IsCameraAnim && cameraAnimator; }
    void setCameraAnimation(bool on) override;
    void beforeMatch(int32_t code) override;
};

// Shown after DelayStart at the pet's place; the pet starting to listen or speak cancels it.
class IdleItems : public ActionProp {
public:
    IdleItems() : ActionProp({.delayed = true, .sounds = false, .placeAtPet = true, .camera = false}) {}
    void HandleListenCall(pf::Object* sender, int32_t name);

private:
    void start() override;
    void onDestroy() override;
};

// Plays a timeline and marks the pet busy for MoveTime.
class PlayTimeLine : public pf::Component {
public:
    pf::Ref<PlayerAniController> playerControl;
    pf::Ref<pf::PlayableDirector> playableDirector;
    int32_t CurrentAniType = 4;
    float MoveTime = 10;
    float DelayStart = 0;

    void HandleMoveComplete(pf::Object* sender, int32_t name);
    std::string dumpState() const override;

private:
    void awake() override;
    void onDisable() override;
    pf::Routine show();
    bool busy_ = false;  // this prop set the pet's isPlayTimeline
};

// Walks the pet along a path and turns it back to face the child; it holds the pet meanwhile.
class MoveItemPath : public pf::Component, public PetHolder {
public:
    int32_t CurrentAniType = 2;
    pf::Ref<pf::kits::PathMotion> tweenPath;  // taken from the pet at start when unset

    void HandleMoveComplete(pf::Object* sender, int32_t name);
    std::string dumpState() const override;

private:
    void start() override;
    void onDisable() override;
    void releasePet() override;
    void endWalk();
    pf::Routine walk();

    pf::Ref<PlayerAniController> playerControl;
    pf::Ref<pf::Animator> PlayerAni;
    bool IsMove = false;
};

}  // namespace pet
