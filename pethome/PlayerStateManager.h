#pragma once
// The pet's three needs (hunger, sleep, happiness) fall with real time from stored
// stamps; the manager derives one mood, hands it to the animator and shows the bubble.
#include "platform/core/world.h"

namespace pet {

class PlayerAniController;
class HideTittleBubble;

class PlayerStateManager : public pf::Component {
public:
    enum class EnumStatus : int32_t { Default, Happy, NoHappy, Hunger, Sleep };

    pf::Ref<PlayerAniController> playerController;
    EnumStatus _CurrentStatus = EnumStatus::Default;
    EnumStatus newStatus = EnumStatus::Default;
    int32_t happyReduceValue = 5;
    int32_t hungerReduceValue = 4;
    int32_t sleepReduceValue = 2;
    bool stateHunger = true;
    bool stateSleep = true;
    bool stateHappy = true;
    bool isHunger = false;
    bool isSleep = false;
    bool isHappy = false;
    bool isNoHappy = false;
    int32_t HappyRange = 50;
    int32_t HungerRange = 50;
    int32_t SleepRange = 50;
    pf::Ref<HideTittleBubble> thinkBubble;
    pf::Ref<pf::GameObject> thinkFollowObj;
    float passTime = 0;
    int32_t reduceValue = 0;

    void UpdateState();
    void ChangeState();

private:
    void awake() override;
    void update() override { UpdateState(); }
    // What a need's decay last read from the store, good while the store's version stays.
    struct NeedRead {
        uint64_t version = 0;  // no store has version 0
        bool noStamp = false;
        int64_t stamp = 0;
        int32_t value = 0;
    };
    // One need's decay step; returns its current value.
    int32_t Decay(NeedRead& read, const char* stampKey, int32_t rate, int32_t (*get)(), void (*set)(int32_t),
                  int64_t now);

    NeedRead hungerRead_, sleepRead_, happyRead_;
};

}  // namespace pet
