#pragma once
// The run's seed. A given --seed is taken as it is; a headless run without one takes 1, so that
// a script repeats exactly; the desktop takes one from the clock, so that each launch deals
// another puzzle and another road, and says which, so that a session can be replayed with it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace petapp {

struct SeedChoice {
    uint64_t seed = 1;
    bool fromClock = false;
};

inline constexpr uint64_t kHeadlessSeed = 1;

// `now` is read only when the seed comes from the clock.
SeedChoice chooseSeed(std::optional<uint64_t> given, bool headless,
                      const std::function<std::chrono::system_clock::time_point()>& now);

}  // namespace petapp
