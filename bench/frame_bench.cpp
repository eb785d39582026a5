// Frame loop cost: 1,000 components through every pass; the home scene per frame with the
// microphone running; the voice machine alone. Peak memory of a 60 s home-scene run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench/bench_config.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"

namespace {

class Spinner : public pf::Component {
public:
    float angle = 0;
    void update() override { angle += pf::Time::deltaTime(); }
    void fixedUpdate() override { angle *= 0.999f; }
    void lateUpdate() override { angle -= 0.0001f; }
};

using bench::headlessConfig;

void BM_FrameLoop1000Components(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    reg.add("Bench", [](pf::Scene& s) {
        for (int i = 0; i < 100; ++i) {
            auto& go = s.create("Obj" + std::to_string(i));
            for (int k = 0; k < 10; ++k) go.add<Spinner>();
        }
    });
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("Bench");
    engine.stepFrames(2);
    for (auto _ : st) engine.frame(1.0f / 30);
    // How many times the loop would fit in one 33 ms frame.
    st.counters["headroom_x"] =
        benchmark::Counter(static_cast<double>(st.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoop1000Components);

void BM_HomeSceneFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);  // past the entry animation: the pet idles and the microphone runs
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    for (auto _ : st) engine.frame(1.0f / 30);
    // Goal: 1,000 times headroom on the 33 ms frame (at most 33 µs a frame).
    st.counters["headroom_x"] =
        benchmark::Counter(static_cast<double>(st.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HomeSceneFrame);

void BM_VoiceMachineUpdate(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);
    auto* voice = engine.world().findObjectOfType<pet::RepeatStateMachine>();
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    engine.audio().mix(1.0f / 30);
    for (auto _ : st) {
        voice->Idle_StateUpdate();
        benchmark::DoNotOptimize(voice->_AvgVol);
    }
}
BENCHMARK(BM_VoiceMachineUpdate);

// Peak resident memory after a minute of the home scene, in MB (a counter, not a time).
void BM_HomeSceneMinutePeakMemory(benchmark::State& st) {
    pf::log::setEcho(false);
    double peakMb = 0;
    for (auto _ : st) {
        pf::SceneRegistry reg;
        scenes::registerAll(reg);
        pf::Engine engine(headlessConfig(), reg);
        engine.scenes().loadNow("GameScene");
        engine.virtualMicrophone()->queueTone(300, 0.3f, 2);
        engine.virtualMicrophone()->queueSilence(3);
        engine.runSeconds(60);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    }
    st.counters["peak_rss_MB"] = peakMb;
}
BENCHMARK(BM_HomeSceneMinutePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
