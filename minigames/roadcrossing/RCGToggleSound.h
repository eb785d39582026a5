#pragma once
// The sound on/off button: keeps its state as a float under a key and dims itself while off.
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGToggleSound : public pf::Component {
public:
    pf::Ref<pf::AudioSource> soundObject;
    std::string playerPref = "SoundVolume";
    float currentState = 1;

    void SetSound();
    void ToggleSound();
    void StartSound();

private:
    void awake() override;
    // The stored state is heard and shown from the start, without being written again.
    void start() override;
    void apply();
};

}  // namespace pet::RoadCrossing
