// The collection's costs: browsing one item in the dress-up list (a piece switched, a material
// slot replaced, the price and buttons refreshed), putting a whole outfit on, and loading the
// home scene with its surroundings, variant skin and wardrobe.
#include <benchmark/benchmark.h>

#include "bench/bench_config.h"
#include "collection/SelectPlayer.h"
#include "collection/Swapper.h"
#include "platform/log/log.h"
#include "scenes/BuildList.h"

namespace {

using bench::headlessConfig;

struct DressScene {
    pf::SceneRegistry reg;
    std::unique_ptr<pf::Engine> engine;
    pet::Swapper* swapper = nullptr;
    DressScene() {
        pf::log::setEcho(false);
        scenes::registerAll(reg);
        engine = std::make_unique<pf::Engine>(headlessConfig(), reg);
        engine->scenes().loadNow("DressScene");
        engine->runSeconds(1);
        auto* screen = engine->world().findObjectOfType<pet::SelectPlayer>();
        swapper = screen->playerSwappers[0].get();
        screen->ClickClothes("0");
    }
};

void BM_DressUpBrowseItem(benchmark::State& st) {
    DressScene s;
    for (auto _ : st) s.swapper->ChangeNext();
}
BENCHMARK(BM_DressUpBrowseItem);

void BM_DressUpApplyOutfit(benchmark::State& st) {
    DressScene s;
    for (auto _ : st) s.swapper->Begin();
}
BENCHMARK(BM_DressUpApplyOutfit);

// The whole home scene made again, as when the child comes back from the store.
void BM_HomeSceneLoad(benchmark::State& st) {
    pf::log::setEcho(false);
    pf::SceneRegistry reg;
    scenes::registerAll(reg);
    pf::Engine engine(headlessConfig(), reg);
    for (auto _ : st) {
        engine.scenes().loadNow("GameScene");
        engine.frame(1.0f / 30);  // the surroundings come at the first start
    }
}
BENCHMARK(BM_HomeSceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
