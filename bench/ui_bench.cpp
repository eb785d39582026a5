// The pointer-over test runs in every button handler of a screen, so its cost over a full
// menu matters more than that of a single click. Painting the home scene's UI runs every drawn
// frame; its quads per frame bound what the renderer has to batch.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_config.h"
#include "homemenu/UIMixer.h"
#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/draw2d.h"
#include "platform/runtime/engine.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui.h"
#include "scenes/BuildList.h"

namespace {

void BM_PointerOverScreenUi(benchmark::State& state) {
    pf::Screen screen;
    pf::Input input;
    pf::World world;
    world.setService(&screen);
    world.setService(&input);
    pf::ui::EventSystem events(world);
    world.setService(&events);

    pf::GameObject& root = world.create("Canvas");
    root.add<pf::ui::Canvas>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        pf::GameObject& panel = world.create("Panel " + std::to_string(i), &root);
        auto& r = panel.add<pf::ui::UIRect>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.anchoredPosition = {static_cast<float>(i % 10) * 100, static_cast<float>(i / 10) * 100};
        pf::GameObject& b = world.create("Button", &panel);
        b.add<pf::ui::UIRect>().sizeDelta = {80, 80};
        b.add<pf::ui::Image>();
        b.add<pf::ui::Button>();
    }
    input.move(5000, 5000);  // over nothing: every widget is tested
    input.beginFrame();
    for (auto _ : state) benchmark::DoNotOptimize(events.isPointerOverGameObject());
    state.SetComplexityN(n);
}
BENCHMARK(BM_PointerOverScreenUi)->Arg(20)->Arg(100)->Arg(400)->Complexity();

// The home scene as it stands after start-up, the voice panel open so its ten toggles count.
void BM_PaintHomeSceneUi(benchmark::State& state) {
    pf::log::setEcho(false);
    pf::EngineConfig cfg = bench::headlessConfig();
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(cfg, reg);
    engine.scenes().loadNow("GameScene");
    engine.stepFrames(30);
    if (auto* mixer = engine.world().findObjectOfType<pet::UIMixer>(); mixer && state.range(0)) mixer->ShowPanel();
    engine.stepFrames(30);

    pf::DrawList2D list;
    size_t textured = 0, breaks = 0;
    for (auto _ : state) {
        list.clear();
        pf::ui::paintOverlay(engine.world(), list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    // Texture or clip changes between neighbours: the draw calls a batching renderer needs.
    for (size_t i = 0; i < list.quads.size(); ++i) {
        const pf::DrawQuad& q = list.quads[i];
        textured += q.texture != nullptr;
        if (i == 0) continue;
        const pf::DrawQuad& p = list.quads[i - 1];
        breaks += p.texture != q.texture || p.clipped != q.clipped || (q.clipped && !(p.clip == q.clip));
    }
    state.counters["quads"] = static_cast<double>(list.quads.size());
    state.counters["textured"] = static_cast<double>(textured);
    state.counters["batches"] = static_cast<double>(list.quads.empty() ? 0 : breaks + 1);
}
BENCHMARK(BM_PaintHomeSceneUi)->ArgName("voicePanel")->Arg(0)->Arg(1);

}  // namespace
