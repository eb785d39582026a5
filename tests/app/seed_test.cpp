// The run's seed: the one given, 1 for a headless run without one, and the clock's on the
// desktop, where each launch deals another game and the seed is told so that it can be replayed.
#include "app/seed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::system_clock;
using petapp::chooseSeed;

Clock::time_point at(int64_t micros) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(micros)));
}

TEST(SeedTest, GivenThenHeadlessOneThenTheDesktopClock) {
    struct Case {
        const char* name;
        std::optional<uint64_t> given;
        bool headless;
        uint64_t seed;
        bool fromClock;
    };
    const int64_t now = 1'767'225'600'123'456;  // a launch's clock in microseconds
    const Case cases[] = {
        {"given, headless", 7, true, 7, false},
        {"given, desktop", 42, false, 42, false},
        {"given 0", 0, false, 0, false},
        {"headless without one", std::nullopt, true, 1, false},
        {"desktop without one", std::nullopt, false, 600'123'456, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        auto choice = chooseSeed(c.given, c.headless, [&] {
            ++reads;
            return at(now);
        });
        EXPECT_EQ(choice.seed, c.seed);
        EXPECT_EQ(choice.fromClock, c.fromClock);
        EXPECT_EQ(reads, c.fromClock ? 1 : 0) << "the clock is read only for a seed of its own";
    }
}

TEST(SeedTest, DesktopLaunchesAMomentApartDealDifferentGames) {
    const int64_t first = 1'767'225'600'000'000;
    uint64_t a = chooseSeed(std::nullopt, false, [&] { return at(first); }).seed;
    uint64_t b = chooseSeed(std::nullopt, false, [&] { return at(first + 1); }).seed;
    uint64_t c = chooseSeed(std::nullopt, false, [&] { return at(first + 86'400'000'000); }).seed;
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
}

}  // namespace
