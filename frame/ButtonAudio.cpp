/*
 * Plays the assigned sound, or does nothing when none is set.
 */
#include "frame/ButtonAudio.h"

namespace pet {

static const pf::Methods<ButtonAudio> kMethods{"ButtonAudio", {{"PlayAudio", &ButtonAudio::PlayAudio}}};

void ButtonAudio::PlayAudio() {
    if (auto* a = audios.get()) a->play();
}

}  // namespace pet
