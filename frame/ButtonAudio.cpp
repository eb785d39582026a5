/*
 * Plays a button's sound through an operation bound by name.
 */
#include "frame/ButtonAudio.h"

#include "frame/registration_internal.h"

namespace pet {

void registerButtonAudioOperations() {
    static const pf::Methods<ButtonAudio> kMethods{"ButtonAudio", {{"PlayAudio", &ButtonAudio::PlayAudio}}};
}

void ButtonAudio::PlayAudio() {
    // Without a player the call does nothing.
    if (auto* a = audios.get()) a->play();
}

}  // namespace pet
