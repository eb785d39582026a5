/*
 * Keeps the mixer's groups in a list whose index is the number sources route by, and gives each
 * group ownership of its effects.
 */
#include "platform/audio/audio.h"
#include "platform/log/log.h"

namespace pf {

AudioMixer::AudioMixer() {
    // Takes index 0, which the mix falls back to when a source names a group that does not exist.
    addGroup("Master");
}

int AudioMixer::addGroup(std::string name) {
    groups_.push_back(Group{std::move(name), 1.0f, {}});
    return groupCount() - 1;
}

int AudioMixer::findGroup(std::string_view name) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return static_cast<int>(i);
    return -1;
}

AudioEffect* AudioMixer::addEffect(int groupIndex, std::unique_ptr<AudioEffect> effect) {
    if (groupIndex < 0 || groupIndex >= groupCount()) {
        log::error("audio: no mixer group {} to add an effect to", groupIndex);
        return nullptr;
    }
    if (!effect) {
        log::error("audio: no effect given for mixer group {}", groupIndex);
        return nullptr;
    }
    // Read before the move below empties `effect`.
    AudioEffect* raw = effect.get();
    groups_[static_cast<size_t>(groupIndex)].effects.push_back(std::move(effect));
    return raw;
}

}  // namespace pf
