#pragma once
// A playable character: hops one unit forward, back or sideways, scores new forward rows,
// rides platforms, dies on hazards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/math/math.h"

namespace pet::RoadCrossing {

class RCGPlayer : public pf::Component {
public:
    int32_t moveProgress = 0;
    int32_t moveScore = 1;
    pf::Ref<pf::GameObject> gameController;
    float speed = 2.8f;
    static inline float speedMultiplier = 1;
    bool isMoving = false;
    pf::Vec3 previousPosition{0};
    static inline pf::Vec3 targetPosition{0};
    pf::Ref<pf::GameObject> moveLimits;
    float moveDelay = 0;
    std::string nextMove = "stop";
    std::string currentMove;
    float moveHeight = 0;
    std::vector<pf::Ref<pf::GameObject>> deathEffect;
    bool isInvulnerable = false;
    pf::Ref<pf::GameObject> attachedToObject;
    bool isVictorious = false;
    std::vector<std::shared_ptr<pf::AudioClip>> soundMove, soundCoin;
    std::string soundSourceTag = "GameController";

    void Move(std::string moveDirection);
    void CancelMove(float moveDelayTime);
    void ChangeHeight(pf::GameObject* targetObject);
    void AddCoin(int32_t addValue);
    void Die(int32_t deathType);
    void Spawn();
    void Victory();
    void SetPlayerSpeed(float setValue);
    void AttachToThis(pf::GameObject* attachedObject);
    void Detach();

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void endHop();
    void play(const std::vector<std::shared_ptr<pf::AudioClip>>& clips);
};

}  // namespace pet::RoadCrossing
