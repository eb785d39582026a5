// A home-scene frame with a toy in play: the husky fetching the frisbee, so that the agent walks
// the navigation mesh, the disc flies through the physics and the toy, the dispatcher and the
// tweens all run. Between fetches a new throw starts, untimed. The idle home frame of the same
// engine is timed first, so `vs_idle_x` is the ratio (goal: at most 2).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_config.h"
#include "pethome/MoveItemDog.h"
#include "pethome/PlayerAniController.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"

namespace {

void BM_HomeSceneToyFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(bench::headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);
    engine.virtualMicrophone()->queueNoise(0.01f, 1e6f);
    auto* pet = engine.world().findObjectOfType<pet::PlayerAniController>();
    auto* toys = engine.world().findObjectOfType<pet::MoveItemDog>();
    if (!pet || !toys) {
        st.SkipWithError("no pet or no toys in the home scene");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kIdleFrames = 1500;
    for (int i = 0; i < 300; ++i) engine.frame(1.0f / 30);  // warm, as the idle benchmark is
    const auto idleStart = Clock::now();
    for (int i = 0; i < kIdleFrames; ++i) engine.frame(1.0f / 30);
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count() / kIdleFrames;

    int64_t throws = 0, timed = 0;
    double toySeconds = 0;
    for (auto _ : st) {
        if (!toys->playing()) {
            st.PauseTiming();
            pet->AnimalAniSet("12");
            ++throws;
            engine.frame(1.0f / 30);
            st.ResumeTiming();
            if (!toys->playing()) {
                st.SkipWithError("the frisbee did not start");
                break;
            }
        }
        const auto frameStart = Clock::now();
        engine.frame(1.0f / 30);
        toySeconds += std::chrono::duration<double>(Clock::now() - frameStart).count();
        ++timed;
    }
    st.counters["throws"] = static_cast<double>(throws);
    st.counters["idle_us"] = idleSeconds * 1e6;
    if (timed > 0 && idleSeconds > 0) st.counters["vs_idle_x"] = toySeconds / static_cast<double>(timed) / idleSeconds;
}
BENCHMARK(BM_HomeSceneToyFrame);

}  // namespace
