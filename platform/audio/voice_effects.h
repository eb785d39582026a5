#pragma once
// The ten voices the pet can repeat in, as mixer groups with effect chains. Pitch comes from
// SoundTouch; echo, reverb, chorus, ring modulation, distortion and limiting from LADSPA
// plugins (swh-plugins, tap-plugins) hosted in-process. A chain treats what reaches it as one
// voice: it sums the channels to mono, shapes it, spreads it to stereo and limits it below 1.
// When its input turns to exact silence it lets its tail ring out and then, within a few
// seconds, falls to exact silence and resets itself; while idle it costs nothing.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio.h"

namespace pf::voice {

constexpr int kEffectCount = 10;
constexpr std::array<const char*, kEffectCount> kEffectNames = {"Common", "Robot", "Zombie", "Child", "Deep",
                                                                "Giant",  "Echo",  "Ghost",  "Cave",  "Chipmunk"};

// The index of an effect name (exact, case-sensitive); 0 ("Common") for any other name.
int effectIndex(std::string_view name);

struct ChainOptions {
    std::string pluginPath;  // LADSPA search path, ':'-separated; "" = $LADSPA_PATH or the standard directories
};

// The chain of effect `index`. "Common" (0) has none and returns nullptr, as does a bad index
// (with an error line). A missing plugin logs one error naming it and its stage passes the
// voice through; the rest of the chain still works.
std::unique_ptr<AudioEffect> makeChain(int index, const ChainOptions& options = {});

// Makes sure the mixer has the ten groups, named as in kEffectNames, each with its chain, and
// returns their indices in effect order. "Common" is a group of its own with an empty chain
// (so it sounds exactly like "Master"). Idempotent: groups found by name are reused, and a
// chain is added only to a group that has none of these chains yet.
std::array<int, kEffectCount> installGroups(AudioMixer& mixer, const ChainOptions& options = {});

}  // namespace pf::voice
