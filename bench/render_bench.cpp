// Drawing cost: the home scene drawn off-screen every frame at the desktop window's default
// size and at the phone's full size (run with LP_NUM_THREADS=2 for a 2-core machine), with
// draw calls per frame, multisampled as the game draws and without; start to the first drawn
// frame, headless.
#include <benchmark/benchmark.h>

#include "bench/bench_config.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"

namespace {

pf::EngineConfig drawingConfig(int width, int height, int samples = 4) {
    pf::EngineConfig cfg = bench::headlessConfig(width, height);
    cfg.renderEveryFrame = true;
    cfg.renderSamples = samples;
    return cfg;
}

void BM_HomeSceneDrawnFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(
        drawingConfig(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), static_cast<int>(st.range(2))),
        reg);
    engine.scenes().loadNow("GameScene");
    engine.runSeconds(4);  // past the entry animation
    if (!engine.renderer().available()) {
        st.SkipWithError("no graphics context");
        return;
    }
    for (auto _ : st) engine.frame(1.0f / 30);
    st.counters["draw_calls"] = engine.renderer().drawCalls();
}
// The third argument is the samples a pixel: 4 as the game draws, 1 for the cost of multisampling.
BENCHMARK(BM_HomeSceneDrawnFrame)
    ->Args({540, 960, 4})
    ->Args({1080, 1920, 4})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Engine made, home scene loaded, one frame drawn (the context is made then, lazily). The
// process's first EGL display set-up is paid in the first iteration only.
void BM_StartToFirstDrawnFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    for (auto _ : st) {
        pf::Engine engine(drawingConfig(540, 960), reg);
        engine.scenes().loadNow("GameScene");
        engine.frame(1.0f / 30);
        benchmark::DoNotOptimize(engine.renderer().drawCalls());
    }
}
BENCHMARK(BM_StartToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
