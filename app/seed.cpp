#include "app/seed.h"

namespace petapp {

namespace {
// Microseconds of the clock kept to nine digits: short enough to type back as --seed, and
// launches a microsecond apart still differ.
constexpr uint64_t kClockSeedRange = 1'000'000'000;
}  // namespace

SeedChoice chooseSeed(std::optional<uint64_t> given, bool headless,
                      const std::function<std::chrono::system_clock::time_point()>& now) {
    if (given) return {*given, false};
    if (headless || !now) return {kHeadlessSeed, false};
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count();
    return {static_cast<uint64_t>(micros) % kClockSeedRange, true};
}

}  // namespace petapp
