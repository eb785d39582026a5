// What each voice chain costs: one second of 48 kHz stereo voice-like sound in the mixer's
// 512-frame blocks, for the whole band (second argument 0) and for the game's 5 kHz voice band
// (its 10 kHz microphone), where the chain runs at a fraction of the mix rate. The
// "cpu_per_audio_s" counter is seconds of CPU per second of audio (goal: at most 0.010);
// "x_bare_pitch" is the chain's cost over that of a chain holding only the preset's pitch
// shift (0 semitones for a preset without one) on the same band, timed in the same iterations
// so that a busy machine skews both alike (goal: at most 2). The silent case is what the nine
// idle groups cost every frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <variant>
#include <vector>

#include "frame/VoicePresets.h"
#include "platform/audio/voice_effects.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

// A buzzy 140 Hz voice with a slow glide and a little breath noise, on both channels.
std::vector<float> voiceLike() {
    std::vector<float> v(2 * kRate);
    uint32_t seed = 12345;
    double phase = 0;
    for (int i = 0; i < kRate; ++i) {
        const double hz = 140 + 30 * std::sin(2 * std::numbers::pi * 0.7 * i / kRate);
        phase += hz / kRate;
        double s = 0;
        for (int h = 1; h <= 12; ++h) s += std::sin(2 * std::numbers::pi * h * phase) / h;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / (1u << 24) - 0.5) * 0.02;
        v[2 * static_cast<size_t>(i)] = v[2 * static_cast<size_t>(i) + 1] = static_cast<float>(0.25 * s + noise);
    }
    return v;
}

// The pitch shift alone at the preset's interval.
pf::voice::Preset barePitch(const pf::voice::Preset& preset) {
    float semitones = 0;
    for (const auto& stage : preset.stages)
        if (const auto* p = std::get_if<pf::voice::PitchSpec>(&stage)) semitones += p->semitones;
    return {preset.name + " bare pitch", {pf::voice::PitchSpec{semitones}}};
}

double secondThrough(pf::AudioEffect& chain, std::vector<float>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int at = 0; at < kRate; at += kBlock)
        chain.process(work.data() + 2 * static_cast<size_t>(at), std::min(kBlock, kRate - at), 2, kRate);
    benchmark::DoNotOptimize(work.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_VoiceChainSecond(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const pf::voice::Preset& preset = pet::VoicePresets()[static_cast<size_t>(index)];
    pf::voice::ChainOptions options;
    options.bandHz = static_cast<int>(state.range(1));
    auto chain = pf::voice::makeChain(preset, options);
    auto bare = pf::voice::makeChain(barePitch(preset), options);
    const std::vector<float> input = voiceLike();
    std::vector<float> work(input.size());
    double chainSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        // Only the chain's second counts as the iteration's time; the copies are untimed, as
        // they would be all that a preset without effects measures.
        work = input;
        const double t = secondThrough(*chain, work);
        work = input;
        bareSeconds += secondThrough(*bare, work);
        chainSeconds += t;
        state.SetIterationTime(t);
    }
    state.SetLabel(preset.name + (options.bandHz > 0 ? ", voice band" : ", whole band"));
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_bare_pitch"] = bareSeconds > 0 ? chainSeconds / bareSeconds : 0;
}

void BM_VoiceChainSilentSecond(benchmark::State& state) {
    const pf::voice::Preset& preset = pet::VoicePresets()[static_cast<size_t>(state.range(0))];
    auto chain = pf::voice::makeChain(preset);
    const std::vector<float> silence(2 * kRate, 0.0f);
    std::vector<float> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = silence;
        state.ResumeTiming();
        if (chain)
            for (int at = 0; at < kRate; at += kBlock)
                chain->process(work.data() + 2 * static_cast<size_t>(at), std::min(kBlock, kRate - at), 2, kRate);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetLabel(preset.name);
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// From 1: the first voice ("Common") has no chain to time.
BENCHMARK(BM_VoiceChainSecond)
    ->ArgsProduct({benchmark::CreateDenseRange(1, static_cast<int>(pet::VoicePresets().size()) - 1, 1), {0, 5000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceChainSilentSecond)->Arg(8)->Unit(benchmark::kMicrosecond);
