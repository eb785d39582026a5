#pragma once
// The ten voices of the home menu's effect selector, in the order of its toggles and mixer
// groups. "Common" is the unprocessed voice; every other one ends in the same limiter.
#include <vector>

#include "platform/audio/voice_effects.h"

namespace pet {

const std::vector<pf::voice::Preset>& VoicePresets();

}  // namespace pet
