#pragma once
// Background music on the object's own player, looping, halted while the game is paused.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pet {

class PlayMusic : public pf::Component {
public:
    std::shared_ptr<pf::AudioClip> BackgroundMusic;

private:
    void start() override;
    void update() override;

    pf::Ref<pf::AudioSource> player_;
};

}  // namespace pet
