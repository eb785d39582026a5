// Navigation and tweens: baking the home scene's floor, one frame of 1, 10 and 50 walking agents,
// one frame of 1,000 running tweens.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_config.h"
#include "platform/kits/tween.h"
#include "platform/log/log.h"
#include "platform/nav/nav.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"
#include "scenes/Registration.h"

namespace {

using bench::headlessConfig;

// The home scene as it loads, baked from its walkable colliders (goal: at most 50 ms).
void BM_NavMeshBakeHomeFloor(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    engine.scenes().loadNow("GameScene");
    // What the scene's own surface bakes (its obstacles too), or else its "MoveLand" ground.
    pf::NavMeshBuildSettings settings;
    settings.walkableMask = pf::Layers::mask({"MoveLand"});
    if (auto* surface = engine.world().findObjectOfType<pf::NavMeshSurface>()) settings = surface->settings;
    bool ok = true;
    for (auto _ : st) ok = engine.navigation().bake(settings) && ok;
    if (!ok || engine.navigation().polygonCount() == 0) st.SkipWithError("the home floor did not bake");
    st.counters["polygons"] = engine.navigation().polygonCount();
}
BENCHMARK(BM_NavMeshBakeHomeFloor)->Unit(benchmark::kMillisecond);

// One frame of the crowd: `n` agents on a 20 x 20 floor, each sent to a new point when it arrives.
void BM_NavAgentsWalkingFrame(benchmark::State& st) {
    pf::log::setEcho(false);
    scenes::registerGame();
    pf::World world;
    pf::Navigation nav;
    nav.attach(world);
    auto& floor = world.create("Floor");
    floor.layer = pf::Layers::nameToLayer("MoveLand");
    floor.transform().setPosition({0, -0.05f, 0});
    floor.add<pf::BoxCollider>().size = {20, 0.1f, 20};
    pf::NavMeshBuildSettings settings;
    settings.walkableMask = pf::Layers::mask({"MoveLand"});
    if (!nav.bake(settings)) {
        st.SkipWithError("no mesh");
        return;
    }
    const int n = static_cast<int>(st.range(0));
    std::vector<pf::NavMeshAgent*> agents;
    pf::Random rng(7);
    auto somewhere = [&] { return pf::Vec3{rng.range(-9.0f, 9.0f), 0, rng.range(-9.0f, 9.0f)}; };
    for (int i = 0; i < n; ++i) {
        auto& go = world.create("Agent" + std::to_string(i));
        go.transform().setPosition(somewhere());
        agents.push_back(&go.add<pf::NavMeshAgent>());
        agents.back()->setDestination(somewhere());
    }
    int64_t resent = 0;
    for (auto _ : st) {
        nav.update(1.0f / 30);
        st.PauseTiming();
        for (auto* a : agents)
            if (!a->pathPending() && a->remainingDistance() < 0.2f) {
                a->setDestination(somewhere());
                ++resent;
            }
        st.ResumeTiming();
    }
    st.counters["agents"] = n;
    st.counters["per_agent_us"] = benchmark::Counter(static_cast<double>(st.iterations()) * n,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["resent"] = static_cast<double>(resent);
    nav.detach();
}
BENCHMARK(BM_NavAgentsWalkingFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// One frame of 1,000 endless yoyo moves, each on its own object.
void BM_Tweens1000Running(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::World world;
    pf::kits::TweenSystem tweens;
    tweens.attach(world);
    for (int i = 0; i < 1000; ++i) {
        auto& go = world.create("T" + std::to_string(i));
        pf::kits::moveTo(go.transform(), {static_cast<float>(i % 7), 1, static_cast<float>(i % 11)}, 1 + (i % 5))
            .setEase(pf::kits::Ease::InOutQuad)
            .setLoops(-1, pf::kits::LoopType::Yoyo);
    }
    for (auto _ : st) {
        world.clock().beginFrame(1.0 / 30, 1.0 / 30);
        tweens.update(world.clock().deltaTime(), world.clock().unscaledDeltaTime());
    }
    if (tweens.count() != 1000) st.SkipWithError("tweens ended");
    st.counters["per_tween_ns"] = benchmark::Counter(static_cast<double>(st.iterations()) * 1000,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    tweens.detach();
}
BENCHMARK(BM_Tweens1000Running)->Unit(benchmark::kMicrosecond);

}  // namespace
