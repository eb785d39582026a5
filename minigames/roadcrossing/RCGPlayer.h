#pragma once
// A playable character: hops one unit forward, back or sideways, scores new forward rows,
// rides platforms, dies on hazards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/anim/clip_player.h"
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
    // Played on the character's Animation (added at start when missing): the hop at the hop's
    // speed (a clip of 1 s covers one unit at speed 1), backwards when a move is cancelled;
    // the coin on a second layer at half weight; spawning; the victory.
    std::shared_ptr<const pf::AnimationClip> animationMove, animationCoin, animationSpawn, animationVictory;
    // When set, a hop plays its state "Jump" from the start instead of the move clip.
    pf::Ref<pf::Animator> animatorObject;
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
    // Glides onto the object over the next physics steps.
    void AttachAnimation(pf::GameObject* attachedObject);
    void Detach();

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void endHop(float row);
    void play(const std::vector<std::shared_ptr<pf::AudioClip>>& clips);
    // The clip's state on the character's Animation, added on first use; null without either.
    pf::AnimationState* clipState(const std::shared_ptr<const pf::AnimationClip>& clip);
    void playFromStart(const std::shared_ptr<const pf::AnimationClip>& clip);

    pf::Ref<pf::Animation> animation_;
    pf::Ref<pf::GameObject> glideTarget_;
};

}  // namespace pet::RoadCrossing
