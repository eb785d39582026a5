/*
 * Plays the puzzle's music and effects through two separate sources. awake() reads both volumes
 * from the preferences once and applies them, so a volume saved later is not picked up here. An
 * unset source or clip makes a call do nothing.
 */
#include "minigames/puzzle/AudioManager.h"

#include "minigames/puzzle/registration_internal.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerAudioManagerOperations() {
    static const pf::Methods<AudioManager> kMethods{
        "AudioManager", {{"ToggleSFX", &AudioManager::ToggleSFX}, {"ToggleMusic", &AudioManager::ToggleMusic}}};
}

void AudioManager::awake() {
    SFXVolume = pf::prefs().getFloat(keys::PuzzleSoundVolume, keys::PuzzleSoundVolumeDefault);
    MusicVolume = pf::prefs().getFloat(keys::PuzzleMusicVolume, keys::PuzzleMusicVolumeDefault);
    if (auto* s = sfxSource.get()) s->volume = SFXVolume;
    if (auto* s = musicSource.get()) s->volume = MusicVolume;
}

void AudioManager::PlaySFXSound(std::shared_ptr<pf::AudioClip> clip) {
    if (!clip) return;
    if (auto* s = sfxSource.get()) s->playOneShot(std::move(clip));
}

void AudioManager::PlayMusic(std::shared_ptr<pf::AudioClip> clip) {
    if (!clip) return;
    if (auto* s = musicSource.get()) {
        s->clip = std::move(clip);
        s->play();
    }
}

// Muting leaves the volume untouched, so switching back on restores the saved loudness. The
// parameter means audible, hence the negation.
void AudioManager::ToggleSFX(bool on) {
    if (auto* s = sfxSource.get()) s->mute = !on;
}

void AudioManager::ToggleMusic(bool on) {
    if (auto* s = musicSource.get()) s->mute = !on;
}

}  // namespace pet
