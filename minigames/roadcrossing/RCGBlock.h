#pragma once
// Anything the character can touch: hazards, coins, power-ups, platforms, walls. Each touch
// sends its touch functions by name to the toucher or to an object found by tag.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minigames/roadcrossing/Types.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pf {
class Collider;
}

namespace pet::RoadCrossing {

class RCGBlock : public pf::Component {
public:
    std::string touchTargetTag = "Player";
    std::vector<Types::TouchFunction> touchFunctions;
    int32_t removeAfterTouches = 0;
    bool isRemovable = false;
    // Played from its start on every touch, on the block's Animation (added at start when missing).
    std::shared_ptr<const pf::AnimationClip> hitAnimation;
    std::shared_ptr<pf::AudioClip> soundHit;
    std::string soundSourceTag = "GameController";
    pf::Ref<pf::GameObject> deathEffect;

    int32_t touches() const { return touches_; }

private:
    void start() override;
    void onTriggerEnter(pf::Collider& other) override;
    int32_t touches_ = 0;
};

}  // namespace pet::RoadCrossing
