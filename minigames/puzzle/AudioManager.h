#pragma once
// The puzzle's sounds: one music source and one effects source, their volumes from the
// puzzle menu's settings.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace pet {

class AudioManager : public pf::Component {
public:
    float MusicVolume = 1;
    float SFXVolume = 1;
    pf::Ref<pf::AudioSource> musicSource;
    pf::Ref<pf::AudioSource> sfxSource;

    void PlaySFXSound(std::shared_ptr<pf::AudioClip> clip);
    void PlayMusic(std::shared_ptr<pf::AudioClip> clip);
    void ToggleSFX(bool on);
    void ToggleMusic(bool on);

private:
    void awake() override;
};

}  // namespace pet
