#pragma once
// Plays one clip of a list, picked at random, through the sound source of a tagged object.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGPlaySound : public pf::Component {
public:
    std::vector<std::shared_ptr<pf::AudioClip>> audioList;
    std::string audioSourceTag;
    bool playOnStart = false;

    void PlaySound();

private:
    void start() override;
};

}  // namespace pet::RoadCrossing
