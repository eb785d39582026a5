/*
 * Holds one player's playback state in `now_` and leaves the sound to the world's audio system:
 * play and playOneShot set up what should sound, and the system's mix advances the positions and
 * drops whatever has ended. Only an attached source is mixed, so enabling and starting attach it,
 * and disabling halts it before detaching.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {

// Repeated calls are harmless, as the system skips a source it already holds.
void AudioSource::attach() {
    if (auto* system = world().service<AudioSystem>()) system->attach(*this);
}

void AudioSource::onEnable() {
    attach();
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    halt(true);
    if (auto* system = world().service<AudioSystem>()) system->detach(*this);
}

void AudioSource::halt(bool traceIt) {
    bool wasSounding = now_.clip || !now_.oneShots.empty();
    now_.clip.reset();
    now_.oneShots.clear();
    now_.paused = false;
    now_.position = 0;
    if (traceIt && wasSounding) log::trace("audio {} stop", gameObject().name);
}

// A clip already playing or paused restarts from its beginning. One-shots are kept, and resume if
// they were paused.
void AudioSource::play() {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        log::warning("audio: {} cannot play while disabled", gameObject().name);
        return;
    }
    // A position set while stopped is where playback begins; otherwise the start.
    double from = (!now_.clip && !now_.paused && now_.position < clip->samples()) ? now_.position : 0.0;
    now_.clip = clip;
    now_.paused = false;
    now_.position = from;
    attach();
    log::trace("audio {} play {}", gameObject().name, clip->name);
}

void AudioSource::stop() {
    halt(true);
}

void AudioSource::pause() {
    if (now_.clip || !now_.oneShots.empty()) now_.paused = true;
}

void AudioSource::unPause() {
    now_.paused = false;
}

bool AudioSource::isPlaying() const {
    if (now_.paused) return false;
    // After `clip` is swapped the old one no longer counts as playing, even before the next mix
    // halts it.
    return (now_.clip && now_.clip == clip) || !now_.oneShots.empty();
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        log::warning("audio: {} cannot play while disabled", gameObject().name);
        return;
    }
    log::trace("audio {} play {}", gameObject().name, oneShot->name);
    // The pause flag is left alone, so a one-shot added to a paused player waits for unPause or
    // play.
    now_.oneShots.push_back({std::move(oneShot), 0.0, volumeScale});
    attach();
}

float AudioSource::time() const {
    if (!clip) return 0;
    return static_cast<float>(now_.position / clip->frequency());
}

void AudioSource::setTime(float seconds) {
    if (!clip) return;
    // NaN becomes 0 as well, since std::max returns its first argument when the comparison fails.
    // At 44100 Hz, 0.5 s gives frame 22050.
    setTimeSamples(static_cast<int>(std::floor(std::max(0.0f, seconds) * static_cast<float>(clip->frequency()))));
}

int AudioSource::timeSamples() const {
    return clip ? static_cast<int>(now_.position) : 0;
}

void AudioSource::setTimeSamples(int frames) {
    if (!clip) return;
    // The last frame is the furthest start: in a clip of 100 frames, 100 becomes 99.
    now_.position = std::clamp(frames, 0, clip->samples() - 1);
}

std::string AudioSource::dumpState() const {
    std::string s = "clip=" + (clip ? clip->name : std::string("none"));
    if (isPlaying()) s += " playing";
    if (now_.paused) s += " paused";
    if (loop) s += " loop";
    if (mute) s += " mute";
    return s;
}

}  // namespace pf
