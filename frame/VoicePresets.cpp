#include "frame/VoicePresets.h"

namespace pet {
namespace {

using pf::voice::Io;
using pf::voice::LimitSpec;
using pf::voice::PitchSpec;
using pf::voice::PluginSpec;
using pf::voice::Preset;
using pf::voice::RingSpec;
using pf::voice::RoomSpec;
using pf::voice::SweepSpec;

// What the rooms' reflections carry: their damping takes the highs out of the tail, so they run
// at a fraction of the voice's rate beside it. The bright plate of "Ghost" keeps 3 kHz (at 8 kHz),
// the dark halls 1.5 kHz (at 4 kHz); above that their tails fall away, the voice does not.
constexpr int kBrightHallBandHz = 3000, kDarkHallBandHz = 1500;

// Catches peaks 5 ms ahead, below the chain's soft clip; the input gain evens the voices'
// loudness out (the long rooms' tails pile up on a steady voice, so theirs is lower). At speaking
// levels it never engages, but it is what keeps a shouted voice clean.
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
          RoomSpec{.sizeMeters = 30,
                   .seconds = 1.5f,
                   .highSeconds = 1.4f,
                   .highHz = 1500,
                   .earlyDb = -7,
                   .tailDb = -11,
                   .bandHz = kDarkHallBandHz},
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
         {PitchSpec{3}, SweepSpec{.hz = 5, .delayMs = 1.5f, .depthMs = 0.95f, .dryDb = -90},
          RoomSpec{.sizeMeters = 80,
                   .seconds = 3,
                   .highSeconds = 3,
                   .highHz = 3000,
                   .earlyDb = -2,
                   .tailDb = -1,
                   .dryDb = -4,
                   .swirl = SweepSpec{.hz = 0.5f, .delayMs = 12, .depthMs = 7.2f, .phaseDeg = 90, .wetDb = -3},
                   .bandHz = kBrightHallBandHz},
          limiter(-4.5f)}},
        // A big stone room with a wall that answers.
        {"Cave",
         {RoomSpec{.sizeMeters = 60,
                   .seconds = 3,
                   .highSeconds = 2.8f,
                   .highHz = 1500,
                   .earlyDb = -1,
                   .tailDb = -6,
                   .bandHz = kDarkHallBandHz},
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
          limiter(-4.5f)}},
        {"Chipmunk", {PitchSpec{10}, limiter(0)}},
    };
}

}  // namespace

const std::vector<Preset>& VoicePresets() {
    static const std::vector<Preset> presets = makePresets();
    return presets;
}

}  // namespace pet
