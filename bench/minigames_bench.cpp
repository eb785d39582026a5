// The road-crossing game on a long run: the character carried forward lane by lane until
// `lanes` lanes were made, then the cost of one frame while it goes on advancing, with the
// objects in the scene, all objects (the pool's idle copies too) and the resident memory.
// Lanes behind the camera go back to the pool: frame cost, scene objects and memory stay flat
// from 100 lanes to 1,000; the pool grows only until it holds the longest run of one lane kind.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_config.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"

namespace {

namespace rc = pet::RoadCrossing;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Objects in the scene (active) and all of them, the pool's idle copies included.
std::pair<int, int> objectCounts(pf::World& world) {
    int active = 0, all = 0;
    for (auto& o : world.objects()) {
        if (o->isDestroyed()) continue;
        ++all;
        active += o->activeInHierarchy() ? 1 : 0;
    }
    return {active, all};
}

struct Run {
    pf::Engine& engine;
    rc::RCGGameController* gc = nullptr;
    pf::GameObject* player = nullptr;
    int frame = 0;

    // One frame; every fifth moves the character one lane on (the game's own hop is not used,
    // so that nothing on the way can stop it).
    void step() {
        if (++frame % 5 == 0) {
            pf::Vec3 p = player->transform().position();
            player->transform().setPosition({p.x + 1, p.y, 0});
        }
        engine.frame(1.0f / 30);
    }
};

void BM_RoadCrossingFrameAfterLanes(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(bench::headlessConfig(), reg);
    engine.scenes().loadNow("RoadCrossing");
    engine.stepFrames(2);
    Run run{engine};
    run.gc = engine.world().findObjectOfType<rc::RCGGameController>();
    run.gc->Unpause();
    run.gc->deathLineSpeed = 0;
    run.player = run.gc->playerObjects[0].get();
    run.player->get<rc::RCGPlayer>()->setEnabled(false);
    run.player->get<pf::Collider>()->setEnabled(false);
    const int lanes = static_cast<int>(st.range(0));
    while (run.gc->lanesCreated < lanes) run.step();
    auto [activeBefore, allBefore] = objectCounts(engine.world());
    double rssBefore = residentMegabytes();
    for (auto _ : st) run.step();
    auto [activeAfter, allAfter] = objectCounts(engine.world());
    st.counters["lanes_at_start"] = lanes;
    st.counters["lanes_made"] = run.gc->lanesCreated;
    st.counters["live_lanes"] = run.gc->liveLanes();
    st.counters["scene_objects"] = activeBefore;
    st.counters["scene_objects_growth"] = activeAfter - activeBefore;
    st.counters["all_objects"] = allBefore;
    st.counters["all_objects_growth"] = allAfter - allBefore;
    st.counters["rss_mb"] = rssBefore;
    st.counters["rss_growth_mb"] = residentMegabytes() - rssBefore;
}
// 2,500 frames measured: 500 more lanes after the first `lanes`.
BENCHMARK(BM_RoadCrossingFrameAfterLanes)->Arg(100)->Arg(1000)->Iterations(2500)->Unit(benchmark::kMicrosecond);

}  // namespace
