// The answer cache's fuzzy lookup over 50 cached questions of chat length: the bit-parallel
// ratio against the plain edit-distance table (the same answers), and the cache component itself;
// and loading a stored cache, whose cost must grow with its size, not with the size squared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_config.h"
#include "companion/CircularDictionary.h"
#include "platform/kits/fuzzy.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"
#include "scenes/BuildList.h"

namespace {

// 50 questions of 30 to 90 letters, and a question that matches none of them, so every
// lookup scores all 50 (the cost of a miss, which is what sends a message to the service).
struct Questions {
    std::vector<std::string> keys;
    std::string miss = "Could you please tell me a funny story about a cat who learns to swim?";
    Questions() {
        static const char* kWords[] = {"what", "is",  "your", "favourite", "food", "why",  "the",   "sky",
                                       "blue", "can", "you",  "sing",      "a",    "song", "about", "dogs",
                                       "how",  "old", "are",  "tell",      "me",   "joke", "do",    "like"};
        std::mt19937 rng(3);
        while (keys.size() < 50) {
            std::string s;
            size_t target = std::uniform_int_distribution<size_t>(30, 90)(rng);
            while (s.size() < target) s += std::string(kWords[rng() % 24]) + " ";
            s.back() = '?';
            keys.push_back(s);
        }
    }
};
const Questions& questions() {
    static Questions q;
    return q;
}

int lookupBitParallel(const Questions& q) {
    pf::fuzzy::Matcher m(q.miss);
    int best = 0;
    for (const auto& k : q.keys) best = std::max(best, m.ratio(k));
    return best;
}

int lookupPlain(const Questions& q) {
    int best = 0;
    for (const auto& k : q.keys) best = std::max(best, pf::fuzzy::ratioPlain(q.miss, k));
    return best;
}

void BM_FuzzyLookup50BitParallel(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lookupBitParallel(questions()));
}
BENCHMARK(BM_FuzzyLookup50BitParallel);

void BM_FuzzyLookup50PlainDP(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lookupPlain(questions()));
}
BENCHMARK(BM_FuzzyLookup50PlainDP);

// Both in one run: the speed-up as a counter, and an error if any score differs.
void BM_FuzzyLookup50Speedup(benchmark::State& state) {
    const Questions& q = questions();
    for (const auto& k : q.keys)
        if (pf::fuzzy::ratio(q.miss, k) != pf::fuzzy::ratioPlain(q.miss, k)) state.SkipWithError("scores differ");
    using Clock = std::chrono::steady_clock;
    Clock::duration fast{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(lookupBitParallel(q));
        auto t1 = Clock::now();
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(lookupPlain(q));
        auto t2 = Clock::now();
        fast += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["speedup"] = std::chrono::duration<double>(plain) / std::chrono::duration<double>(fast);
}
BENCHMARK(BM_FuzzyLookup50Speedup);

void BM_CacheHasFuzzyStringMiss(benchmark::State& state) {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    pf::Engine engine(bench::headlessConfig(), registry);
    auto& cache = engine.world().create("ChatControl").add<pet::CircularDictionary>();
    for (size_t i = 0; i < questions().keys.size(); ++i) cache.Add(questions().keys[i], "answer " + std::to_string(i));
    for (auto _ : state) benchmark::DoNotOptimize(cache.HasFuzzyString(questions().miss));
}
BENCHMARK(BM_CacheHasFuzzyStringMiss);

// A stored cache of N pairs loaded at start; the per-pair time stays flat as N grows.
void BM_CacheLoad(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    pf::Engine engine(bench::headlessConfig(), registry);
    pf::Prefs& prefs = pf::prefs();
    for (int32_t i = 0; i < n; ++i) {
        prefs.setString(pet::keys::ChatKey(i), "question " + std::to_string(i) + "?");
        prefs.setString(pet::keys::ChatValue(i), "answer " + std::to_string(i));
    }
    for (auto _ : state) {
        pf::GameObject& go = engine.world().create("ChatControl");
        auto& cache = go.add<pet::CircularDictionary>();
        cache.Capacity = n;
        cache.load();
        if (cache.Count() != n) state.SkipWithError("not every pair was loaded");
        state.PauseTiming();
        engine.world().destroy(go);
        engine.stepFrames(1);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CacheLoad)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
