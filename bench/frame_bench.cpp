// Frame loop cost: 1,000 components through every pass, 10,000 with no per-frame hook; the home
// scene per frame idle with the microphone running and while the pet speaks; the voice machine
// alone; 1,000 idle animators and clip players, with and without another world's beside them. Peak memory of a recorded
// 60 s home-scene run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_config.h"
#include "homemenu/UIMixer.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/anim/anim.h"
#include "platform/anim/clip_player.h"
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

class Idle : public pf::Component {
public:
    int value = 0;
};

// Frames of a scene of `objects` objects with ten components of type C each.
template <class C>
void frameLoop(benchmark::State& st, int objects) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    reg.add("Bench", [objects](pf::Scene& s) {
        for (int i = 0; i < objects; ++i) {
            auto& go = s.create("Obj" + std::to_string(i));
            for (int k = 0; k < 10; ++k) go.add<C>();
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

void BM_FrameLoop1000Components(benchmark::State& st) {
    frameLoop<Spinner>(st, 100);
}
BENCHMARK(BM_FrameLoop1000Components);

// Components that only hold data cost nothing per frame (goal: at most 30 µs for 10,000).
void BM_FrameLoop10000IdleComponents(benchmark::State& st) {
    frameLoop<Idle>(st, 1000);
}
BENCHMARK(BM_FrameLoop10000IdleComponents);

// An animator and a clip player on each of 1,000 objects, nothing playing; the argument is how
// many more of each another live world holds, which this world's step must not visit.
void BM_FrameLoopIdleAnimators(benchmark::State& st) {
    pf::log::setEcho(false);
    const int others = static_cast<int>(st.range(0));
    // Made first, so the engine's world is the current one.
    pf::World other;
    pf::AnimatorSystem otherSystem{other};
    other.setService(&otherSystem);
    for (int i = 0; i < others; ++i) {
        auto& go = other.create("Other" + std::to_string(i));
        go.add<pf::Animator>();
        go.add<pf::Animation>();
    }
    pf::SceneRegistry reg;
    reg.add("Bench", [](pf::Scene& s) {
        for (int i = 0; i < 1000; ++i) {
            auto& go = s.create("Obj" + std::to_string(i));
            go.add<pf::Animator>();
            go.add<pf::Animation>();
        }
    });
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("Bench");
    engine.stepFrames(2);
    for (auto _ : st) engine.frame(1.0f / 30);
    st.counters["headroom_x"] =
        benchmark::Counter(static_cast<double>(st.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoopIdleAnimators)->Arg(0)->Arg(1000);

void BM_HomeSceneFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);  // past the entry animation: the pet idles and the microphone runs
    // Below the listening threshold, so every timed frame is an idle one.
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    for (auto _ : st) engine.frame(1.0f / 30);
    // Goal: 1,000 times headroom on the 33 ms frame (at most 33 µs a frame).
    st.counters["headroom_x"] =
        benchmark::Counter(static_cast<double>(st.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HomeSceneFrame);

// Fast-forward: a simulated minute of the idle home scene as fast as the CPU allows (goal: an
// hour in at most 0.5 s, so a minute in at most 8.3 ms).
void BM_HomeSceneSimulatedMinute(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    for (auto _ : st) engine.runSeconds(60);
    st.counters["hour_s"] =
        benchmark::Counter(1.0 / 60, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HomeSceneSimulatedMinute)->Unit(benchmark::kMillisecond);

// Only frames in which the pet repeats what it heard are timed; between its turns it is made
// to hear a phrase again, untimed. The argument is the voice effect (the selector's index),
// chosen as the home menu's selector does (goal: at most 33 µs a frame for every effect).
void BM_HomeSceneSpeakingFrame(benchmark::State& st) {
    using States = pet::RepeatStateMachine::AnimalsStates;
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    const std::string effect(pet::UIMixer::MixerNames[static_cast<size_t>(st.range(0))]);
    auto* selector = engine.world().findObjectOfType<pet::UIMixer>();
    if (!selector) {
        st.SkipWithError("the home scene has no voice-effect selector");
        return;
    }
    engine.runSeconds(4);
    selector->ChangedToggle(effect);
    st.SetLabel(effect);
    auto* voice = engine.world().findObjectOfType<pet::RepeatStateMachine>();
    auto* mic = engine.virtualMicrophone();
    auto speaking = [&] { return voice->currentState() == States::Speak; };
    auto untilSpeaking = [&] {
        for (int turn = 0; turn < 3 && !speaking(); ++turn) {
            mic->queueTone(300, 0.3f, 1.5f);
            mic->queueSilence(4);
            for (int f = 0; f < 30 * 8 && !speaking(); ++f) engine.frame(1.0f / 30);
        }
        return speaking();
    };
    int64_t turns = 0;
    for (auto _ : st) {
        if (!speaking()) {
            st.PauseTiming();
            const bool ok = untilSpeaking();
            ++turns;
            st.ResumeTiming();
            if (!ok) {
                st.SkipWithError("the pet never started speaking");
                break;
            }
        }
        engine.frame(1.0f / 30);
    }
    st.counters["turns"] = static_cast<double>(turns);
    st.counters["headroom_x"] =
        benchmark::Counter(static_cast<double>(st.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HomeSceneSpeakingFrame)->DenseRange(0, static_cast<int>(pet::UIMixer::MixerNames.size()) - 1);

void BM_VoiceMachineUpdate(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);
    auto* voice = engine.world().findObjectOfType<pet::RepeatStateMachine>();
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    for (auto _ : st) {
        // A new stretch of microphone sound for every update, as in a frame.
        st.PauseTiming();
        engine.audio().mix(1.0f / 30);
        st.ResumeTiming();
        voice->Idle_StateUpdate();
        benchmark::DoNotOptimize(voice->_AvgVol);
    }
}
BENCHMARK(BM_VoiceMachineUpdate);

// Kernel figures from /proc/self/status, in MB.
double statusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return -1;
}

// Peak resident memory of a minute of the home scene with the mix recorded, in MB (counters,
// not times). The high-water mark is reset first, so earlier benchmarks do not show in it.
void BM_HomeSceneMinutePeakMemory(benchmark::State& st) {
    pf::log::setEcho(false);
    double peakMb = 0, startMb = 0;
    for (auto _ : st) {
        std::ofstream("/proc/self/clear_refs") << "5";
        startMb = statusMb("VmRSS");
        pf::SceneRegistry reg;
        scenes::registerAll(reg);
        pf::EngineConfig cfg = headlessConfig();
        cfg.recordAudio = true;
        pf::Engine engine(cfg, reg);
        engine.scenes().loadNow("GameScene");
        engine.virtualMicrophone()->queueTone(300, 0.3f, 2);
        engine.virtualMicrophone()->queueSilence(3);
        engine.runSeconds(60);
        peakMb = statusMb("VmHWM");
    }
    st.counters["peak_rss_MB"] = peakMb;
    st.counters["growth_MB"] = peakMb - startMb;
}
BENCHMARK(BM_HomeSceneMinutePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
