// What the frame loop pays for audio: mixing one second with 8 players (mixed clip rates,
// pitches, a looping one and a one-shot layer), reported as seconds of audio per second of CPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"

namespace {

// Writes the same sine, peaking at 0.1, to each channel of a frame; 2 s of stereo at 48000 Hz is
// 96000 frames and 192000 floats.
std::shared_ptr<pf::AudioClip> tone(float hz, int frequency, int channels, float seconds) {
    const int frames = static_cast<int>(seconds * static_cast<float>(frequency));
    std::vector<float> v(static_cast<size_t>(frames * channels));
    size_t at = 0;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[at++] = 0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * f / frequency));
    return pf::AudioClip::fromSamples("tone", std::move(v), channels, frequency);
}

class Gain final : public pf::AudioEffect {
public:
    void process(float* d, int frames, int channels, int) override {
        // Samples are interleaved, so one flat pass over frames * channels covers every channel in
        // place.
        for (int i = 0; i < frames * channels; ++i) d[i] *= 0.9f;
    }
};

// The argument is the frame rate: one iteration makes that many mix calls of 1/rate seconds, so it
// always covers one second of audio, and the two counters rely on that.
void BM_MixEightPlayers(benchmark::State& state) {
    const float frame = 1.0f / static_cast<float>(state.range(0));
    pf::AudioSystem audio;
    pf::World world;
    world.setService(&audio);
    audio.mixer().addEffect(audio.mixer().addGroup("Robot"), std::make_unique<Gain>());
    const int rates[] = {48000, 44100, 22050, 10000, 16000, 48000, 24000, 32000};
    std::vector<pf::AudioSource*> players;
    for (int i = 0; i < 8; ++i) {
        auto& p = world.create("Player" + std::to_string(i)).add<pf::AudioSource>();
        // Odd players get stereo clips and output group 1, even ones mono clips and group 0.
        p.clip = tone(220.0f * static_cast<float>(i + 1), rates[i], i % 2 ? 2 : 1, 2.0f);
        // Clips last 2 s but the players are shared by all iterations; without looping, later
        // iterations would mix silence.
        p.loop = true;
        p.pitch = i == 3 ? 1.25f : 1.0f;
        p.outputGroup = i % 2;
        p.play();
        players.push_back(&p);
    }
    auto click = tone(1000, 48000, 1, 0.05f);
    const auto framesPerSecond = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int f = 0; f < framesPerSecond; ++f) {
            // At 60 frames a second this fires six times, on players 0, 2, 4, 6, 0 and 2; at 30 it
            // fires three times, on 0, 2 and 4.
            if (f % 10 == 0) players[f % 8]->playOneShot(click, 0.5f);
            audio.mix(frame);
        }
    }
    // Iterations stand for seconds of audio, so their rate is audio seconds per CPU second; the
    // second counter is its inverse.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixEightPlayers)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_OutputSpectrum(benchmark::State& state) {
    pf::AudioSystem audio;
    // Runs one mix before the timed loop, so only the spectrum call is measured. No source is
    // playing, so the cost is that of a silent output.
    audio.mix(0.1f);
    float bins[64];
    for (auto _ : state) {
        audio.getOutputSpectrum(bins, 0);
        benchmark::DoNotOptimize(bins);
    }
}
BENCHMARK(BM_OutputSpectrum);

}  // namespace

// The virtual microphone's frame: advancing the clock and reading a frame's samples, with a
// queue of range(0) short items waiting. Flat in the queue's length.
void BM_VirtualMicrophoneFrameWithAQueue(benchmark::State& state) {
    pf::VirtualCapture mic;
    for (int64_t i = 0; i < state.range(0); ++i) mic.queueNoise(0.1f, 0.5f);
    mic.open("Virtual Microphone", 16000);
    std::vector<float> out(16000 / 30);
    for (auto _ : state) {
        mic.advance(1.0f / 30);
        mic.read("Virtual Microphone", out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
        // Keep the queue as long as it was.
        if (mic.queuedSeconds() < 0.5 * static_cast<double>(state.range(0)) - 1) mic.queueNoise(0.1f, 0.5f);
    }
}
BENCHMARK(BM_VirtualMicrophoneFrameWithAQueue)->Arg(10)->Arg(100000);
