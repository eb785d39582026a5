#pragma once
// A button's sound.
#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pet {

class ButtonAudio : public pf::Component {
public:
    pf::Ref<pf::AudioSource> audios;

    void PlayAudio();
};

}  // namespace pet
