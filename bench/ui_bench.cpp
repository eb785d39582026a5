// The pointer-over test runs in every button handler of a screen, so its cost over a full
// menu matters more than that of a single click.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"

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

}  // namespace
