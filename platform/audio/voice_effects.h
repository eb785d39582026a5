#pragma once
// Voices as mixer groups with effect chains. Pitch comes from SoundTouch; echo, distortion and
// tremolo from LADSPA plugins (swh-plugins, tap-plugins) hosted in-process; ring modulation,
// rooms, swept delays and the lookahead limiter are our own. A chain treats what reaches it as one
// voice: it sums the channels to mono, runs its stages, spreads it to stereo and clips it
// softly below 1. When its input turns to exact silence it lets its tail ring out and then,
// within a few seconds, falls to exact silence and resets itself; while idle it costs nothing.
// Which voices there are, and their stages and settings, is the game's: it registers its
// presets at start-up.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/audio/audio.h"

namespace pf::voice {

// Where a plugin stage sits: on the mono voice, from mono to stereo, or on the stereo pair.
enum class Io { Mono, Widen, Stereo };

struct Control {
    std::string port;  // the plugin's port name, exactly
    float value = 0;
};

// A LADSPA plugin by file and label. Missing, it passes the voice through.
struct PluginSpec {
    std::string file;
    std::string label;
    Io io = Io::Mono;
    std::vector<Control> controls;
};

// A plugin that makes its effect alone (a reverb with its own dry level off), with the stage's
// input passed beside it at `dryDb` and added to what it makes (on both sides when it widens).
// `bandHz` is the highest frequency the effect needs (a damped reverb's tail); given one, a mono
// or widening plugin runs at the lowest whole fraction of the chain's rate that carries it and
// costs that much less, while the voice beside it keeps the chain's band.
struct WetSpec {
    PluginSpec plugin;
    float dryDb = 0;
    int bandHz = 0;
};

// A tempo-preserving pitch shift.
struct PitchSpec {
    float semitones = 0;
};

// Ring modulation: the mono voice times a sine carrier at `hz` (starting at 0), which leaves
// only the sidebands at each of the voice's frequencies plus and minus `hz`. It sounds the same
// at any rate that carries the voice.
struct RingSpec {
    float hz = 0;
};

// A delay swept by a sine: `delayMs` ± `depthMs` at `hz`, the swept copy at `wetDb` beside
// the voice at `dryDb` (-90 or below: none). On the mono voice it is a vibrato (the dry voice
// off); on the stereo pair each side sweeps its own copy, the right `phaseDeg` behind the left
// (a chorus). The sine starts at 0 with the voice, as the ring's carrier does.
struct SweepSpec {
    Io io = Io::Mono;  // Mono or Stereo
    float hz = 1;
    float delayMs = 10;
    float depthMs = 5;
    float phaseDeg = 0;
    float dryDb = 0;
    float wetDb = 0;
};

// A reverb of the engine's own, from the mono voice to stereo: early reflections, then a tail of
// eight delay lines about a room `sizeMeters` across that mix into each other on every pass.
// The tail falls by 60 dB in `seconds` at low frequencies and in `highSeconds` at `highHz`.
// Beside a steady voice the early reflections stand at `earlyDb` and the tail at `tailDb` (its
// low frequencies; the higher ones lose more). The voice passes beside it at `dryDb`. Given a
// band, the room runs at the lowest whole fraction of the chain's rate that carries it, as a
// WetSpec does; a `swirl` (a sweep, on both sides whatever its `io`) moves what the room makes
// there, before it comes up. Where plugin reverbs cost 50 ns a sample, it costs a tenth of that.
struct RoomSpec {
    float sizeMeters = 30;
    float seconds = 1.5f;
    float highSeconds = 0.5f;
    float highHz = 2000;
    float earlyDb = -12;
    float tailDb = -18;
    float dryDb = 0;
    std::optional<SweepSpec> swirl = std::nullopt;
    int bandHz = 0;
};

// A lookahead peak limiter: the voice (both sides as one once it is stereo) is raised by
// `gainDb`, and nothing leaves above `limitDb`. The gain falls over `lookaheadSeconds` before a
// peak arrives, so it never jumps, and comes back with `releaseSeconds`. The voice leaves it
// `lookaheadSeconds` late; below the limit it is only delayed and scaled, which costs next to
// nothing.
struct LimitSpec {
    float gainDb = 0;
    float limitDb = -1;
    float releaseSeconds = 0.1f;
    float lookaheadSeconds = 0.005f;
};

using StageSpec = std::variant<PitchSpec, PluginSpec, WetSpec, RingSpec, LimitSpec, RoomSpec, SweepSpec>;

// A named voice. One without stages is the dry voice and has no chain at all.
struct Preset {
    std::string name;
    std::vector<StageSpec> stages;
};

struct ChainOptions {
    std::string pluginPath;  // LADSPA search path, ':'-separated; "" = $LADSPA_PATH or the standard directories
    // The highest frequency the voices sent to the chain hold (a microphone at F Hz holds F/2);
    // 0 = anything up to the mix rate's half. Given a band, a chain runs its stages at the
    // lowest whole fraction of the mix rate that still carries it, moved by the chain's pitch
    // shifts, and costs that much less; the voice keeps its band.
    int bandHz = 0;
};

// The chain of `preset`; nullptr for one without stages. A missing plugin logs one error
// naming it and the preset, and its stage passes the voice through; the rest still works.
std::unique_ptr<AudioEffect> makeChain(const Preset& preset, const ChainOptions& options = {});

// Replaces the registered presets (their order is the order of their groups). A table with
// an empty or repeated name is refused with an error and the one before stays.
bool registerPresets(std::vector<Preset> presets);
const std::vector<Preset>& presets();

// The index of a preset name (exact, case-sensitive); 0 for any other name.
int effectIndex(std::string_view name);

// The chain of registered preset `index`; nullptr for a dry preset and for a bad index
// (with an error line).
std::unique_ptr<AudioEffect> makeChain(int index, const ChainOptions& options = {});

// Makes sure the mixer has a group per registered preset, named after it, each with its
// chain, and returns their indices in preset order. A dry preset is a group of its own with
// an empty chain (so it sounds exactly like "Master"). Idempotent: groups found by name are
// reused, and a chain is added only to a group that has no voice chain yet.
std::vector<int> installGroups(AudioMixer& mixer, const ChainOptions& options = {});

}  // namespace pf::voice
