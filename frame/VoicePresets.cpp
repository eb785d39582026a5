#include "frame/VoicePresets.h"

namespace pet {
namespace {

using pf::voice::Io;
using pf::voice::LimitSpec;
using pf::voice::PitchSpec;
using pf::voice::PluginSpec;
using pf::voice::Preset;
using pf::voice::RingSpec;
using pf::voice::WetSpec;

// gverb's quietest dry level; the voice passes beside the reverb instead, at the chain's rate.
constexpr float kOff = -70;
// What the halls' reflections carry: their damping takes the highs out of the tail, so they run
// at a fraction of the voice's rate beside it. The bright plate of "Ghost" keeps 3 kHz (8 kHz;
// the octave above is 7 dB quieter for it); the dark halls 1.5 kHz (4 kHz; their tails lose 5
// to 6 dB between 1.6 and 3.2 kHz, the voices 2 to 3).
constexpr int kBrightHallBandHz = 3000, kDarkHallBandHz = 1500;

// Catches peaks 5 ms ahead, below the chain's soft clip; the input gain evens the voices'
// loudness out. At speaking levels it never engages, but it is what keeps a shouted voice clean.
// The engine's own: swh's lookahead limiter did the same for a fifth of a pitched chain's cost
// while the voice stayed below its limit, where this one only delays the voice.
LimitSpec limiter(float makeupDb) {
    return {makeupDb, -1, 0.1f, 0.005f};
}

std::vector<Preset> makePresets() {
    return {
        {"Common", {}},
        // A 40 Hz ring modulation and a metallic comb.
        {"Robot",
         {RingSpec{40},
          PluginSpec{"comb_1190.so", "comb", Io::Mono, {{"Band separation (Hz)", 150}, {"Feedback", 0.5f}}},
          limiter(5)}},
        // Down, rough and wavering.
        {"Zombie",
         {PitchSpec{-4},
          PluginSpec{"tap_sigmoid.so", "tap_sigmoid", Io::Mono, {{"Pre Gain [dB]", 9}, {"Post Gain [dB]", -12}}},
          PluginSpec{
              "tap_tremolo.so", "tap_tremolo", Io::Mono, {{"Frequency [Hz]", 3}, {"Depth [%]", 45}, {"Gain [dB]", 0}}},
          limiter(0)}},
        {"Child", {PitchSpec{5}, limiter(0)}},
        {"Deep", {PitchSpec{-5}, limiter(0)}},
        // Far down, in a large hall.
        {"Giant",
         {PitchSpec{-9},
          WetSpec{PluginSpec{"gverb_1216.so",
                             "gverb",
                             Io::Widen,
                             {{"Roomsize (m)", 30},
                              {"Reverb time (s)", 1.5f},
                              {"Damping", 0.6f},
                              {"Input bandwidth", 0.5f},
                              {"Dry signal level (dB)", kOff},
                              {"Early reflection level (dB)", -12},
                              {"Tail level (dB)", -18}}},
                  0, kDarkHallBandHz},
          limiter(0)}},
        {"Echo",
         {PluginSpec{"tap_echo.so",
                     "tap_stereo_echo",
                     Io::Stereo,
                     {{"L Delay [ms]", 300},
                      {"L Feedback [%]", 40},
                      {"R/Haas Delay [ms]", 300},
                      {"R/Haas Feedback [%]", 40},
                      {"L Echo Level [dB]", -3},
                      {"R Echo Level [dB]", -3},
                      {"Dry Level [dB]", 0},
                      {"Cross Mode", 0},
                      {"Haas Effect", 0},
                      {"Swap Outputs", 0}}},
          limiter(0)}},
        // A little up, warbling, swirling in a long wet plate.
        {"Ghost",
         {PitchSpec{3},
          PluginSpec{"tap_vibrato.so",
                     "tap_vibrato",
                     Io::Mono,
                     {{"Frequency [Hz]", 5}, {"Depth [%]", 3}, {"Dry Level [dB]", -90}, {"Wet Level [dB]", 0}}},
          WetSpec{PluginSpec{"gverb_1216.so",
                             "gverb",
                             Io::Widen,
                             {{"Roomsize (m)", 80},
                              {"Reverb time (s)", 3},
                              {"Damping", 0.3f},
                              {"Input bandwidth", 0.8f},
                              {"Dry signal level (dB)", kOff},
                              {"Early reflection level (dB)", -8},
                              {"Tail level (dB)", -6}}},
                  -4, kBrightHallBandHz},
          PluginSpec{"tap_chorusflanger.so",
                     "tap_chorusflanger",
                     Io::Stereo,
                     {{"Frequency [Hz]", 0.5f},
                      {"L/R Phase Shift [deg]", 90},
                      {"Depth [%]", 60},
                      {"Delay [ms]", 12},
                      {"Contour [Hz]", 100},
                      {"Dry Level [dB]", 0},
                      {"Wet Level [dB]", -3}}},
          limiter(0)}},
        // A big stone room with a wall that answers.
        {"Cave",
         {WetSpec{PluginSpec{"gverb_1216.so",
                             "gverb",
                             Io::Widen,
                             {{"Roomsize (m)", 60},
                              {"Reverb time (s)", 3},
                              {"Damping", 0.5f},
                              {"Input bandwidth", 0.6f},
                              {"Dry signal level (dB)", kOff},
                              {"Early reflection level (dB)", -6},
                              {"Tail level (dB)", -12}}},
                  0, kDarkHallBandHz},
          PluginSpec{"tap_echo.so",
                     "tap_stereo_echo",
                     Io::Stereo,
                     {{"L Delay [ms]", 150},
                      {"L Feedback [%]", 25},
                      {"R/Haas Delay [ms]", 170},
                      {"R/Haas Feedback [%]", 25},
                      {"L Echo Level [dB]", -8},
                      {"R Echo Level [dB]", -8},
                      {"Dry Level [dB]", 0},
                      {"Cross Mode", 0},
                      {"Haas Effect", 0},
                      {"Swap Outputs", 0}}},
          limiter(0)}},
        {"Chipmunk", {PitchSpec{10}, limiter(0)}},
    };
}

}  // namespace

const std::vector<Preset>& VoicePresets() {
    static const std::vector<Preset> presets = makePresets();
    return presets;
}

}  // namespace pet
