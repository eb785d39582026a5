#pragma once
// The toy dispatcher: starts the toy or walk that the pet's MoveComplete code asks for, hides
// the action buttons and holds the voice machine in Stop meanwhile, and brings both back
// when the toy reports its end.
#include <cstdint>
#include <string>

#include "pethome/PlayerAniController.h"
#include "platform/core/world.h"

namespace pet {

class CanDragPlayer;
class ItemTrampoline;
class MoveItemBall;
class MoveItemFrisBee;
class PlayerMove;

class MoveItemDog : public pf::Component, public PetHolder {
public:
    pf::Ref<PlayerAniController> playerControl;  // found by type when unset
    pf::Ref<MoveItemFrisBee> FrisBeeControl;
    pf::Ref<pf::GameObject> itemObj;  // the extra prop of code 2
    pf::Ref<MoveItemBall> BallControl;
    pf::Ref<PlayerMove> playerMoveControl;  // found by type on the first walk when unset
    pf::Ref<ItemTrampoline> trampolineControl;
    pf::Ref<CanDragPlayer> DragSet;  // found by type when enabled, when unset
    pf::Ref<pf::GameObject> ThinkObj;

    void HandleMoveComplete(pf::Object* sender, int32_t name);
    void MoveItemEnd();
    // Forwarded to the button and progress panel.
    void HideProgress();
    void HideSpecialButton(std::string Type);
    void SetProgress(float value);

    int32_t moveType() const { return MoveType; }
    // A toy or walk started and has not ended yet.
    bool playing() const { return playing_; }

    std::string dumpState() const override;

private:
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;
    void releasePet() override;
    bool endOnBack() override;

    void startToy(int32_t code);
    void walk(int32_t code);
    void begin(int32_t type, const char* label);
    void stopToy();
    void toVoice(int32_t state);
    void hideItemLater(float seconds);
    pf::Routine hideItemAfter(float seconds);

    int32_t MoveType = 0;
    bool playing_ = false;
    bool thinkHidden_ = false;  // this toy hid the thought bubble
    pf::RoutineHandle itemTimer_;
};

}  // namespace pet
