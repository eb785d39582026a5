/*
 * Plays a random clip, at start or on request, and stays silent when the list, the tag, the tagged
 * object or its audio source is missing.
 */
#include "minigames/roadcrossing/RCGPlaySound.h"

#include "minigames/roadcrossing/registration_internal.h"

namespace pet::RoadCrossing {

void registerRCGPlaySoundOperations() {
    static const pf::Methods<RCGPlaySound> kMethods{"RCGPlaySound", {{"PlaySound", &RCGPlaySound::PlaySound}}};
}

void RCGPlaySound::start() {
    if (playOnStart) PlaySound();
}

void RCGPlaySound::PlaySound() {
    if (audioList.empty() || audioSourceTag.empty()) return;
    pf::GameObject* holder = world().findWithTag(audioSourceTag);
    auto* source = holder ? holder->get<pf::AudioSource>() : nullptr;
    if (!source) return;
    // The upper bound is exclusive: three clips give index 0, 1 or 2.
    const auto& clip = audioList[static_cast<size_t>(world().random().range(0, static_cast<int>(audioList.size())))];
    if (clip) source->playOneShot(clip);
}

}  // namespace pet::RoadCrossing
