// What the needs logic pays per frame: cached reads, unchanged writes (skipped) and real commits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/prefs/prefs.h"

namespace {

struct TempStore {
    TempStore() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/prefs-bench-XXXXXX";
        dir = mkdtemp(pattern);
        prefs = std::make_unique<pf::Prefs>(pf::Prefs::fileIn(dir));
        for (int i = 0; i < 200; ++i) prefs->setInt("StateDog_" + std::to_string(i), i % 3);
        prefs->setInt("HungerValue", 80);
        prefs->setString("HungerEatTime", "638400000000000000");
    }
    ~TempStore() {
        // The store must go before its directory does; left to member destruction, it would
        // outlive the files.
        prefs.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<pf::Prefs> prefs;
};

void BM_PrefsReadCached(benchmark::State& state) {
    TempStore store;
    // One iteration makes two reads, an int and a string, so the reported time covers the pair.
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.prefs->getInt("HungerValue", 80));
        benchmark::DoNotOptimize(store.prefs->getString("HungerEatTime"));
    }
}
BENCHMARK(BM_PrefsReadCached);

void BM_PrefsWriteUnchanged(benchmark::State& state) {
    TempStore store;
    // The constructor already stored 80, so even the first write changes nothing.
    for (auto _ : state) store.prefs->setInt("HungerValue", 80);
}
BENCHMARK(BM_PrefsWriteUnchanged);

void BM_PrefsWriteCommitted(benchmark::State& state) {
    TempStore store;
    int32_t v = 0;
    // Counts up from 1 over the stored 80, so each value differs from the one before it; 80 itself
    // follows 79.
    for (auto _ : state) store.prefs->setInt("HungerValue", ++v);
}
BENCHMARK(BM_PrefsWriteCommitted);

}  // namespace
