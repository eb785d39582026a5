// The clocks over long runs: frames are counted, not summed in float, the device date follows
// game time to the tick, and durations no clock can run are refused.
#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/headless.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Neighbouring cases mark the limits: 29 February is taken in the leap year 2024 but not in 2023,
// year 1 passes but year 0 does not, and seven fraction digits pass but eight do not.
TEST(TimeTest, DateTextsOutsideTheCalendarOrTheFormatAreRefused) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"2024-02-29T12:30:05", true},      {"0001-01-01T00:00:00", true},   {"9999-12-31T23:59:59.9999999", true},
        {"0000-01-01T00:00:00", false},     {"-001-01-01T00:00:00", false},  {"2023-02-29T00:00:00", false},
        {"2024-01-01T00:00:00junk", false}, {"2024-01-01T00:00:00.", false}, {"2024-01-01T00:00:00.12345678", false},
        {"2024-1-01T00:00:00", false},      {" 2024-01-01T00:00:00", false}, {"+2024-01-01T00:00:00", false},
        {"2024-01-01T24:00:00", false},
    };
    for (const Case& c : cases) {
        pf::DateTime d;
        EXPECT_EQ(pf::DateTime::parse(c.text, d), c.ok) << c.text;
    }
}

TEST(TimeTest, ADayOfFramesMovesTheDeviceDateByExactlyADay) {
    pf::GameClock clock;
    const int64_t start = pf::DateTime{2026, 12, 23, 9, 0, 0, 0}.ticks();
    pf::VirtualLocalClock date(start);
    // 86400 s at 30 frames a second are 2,592,000 frames. A thirtieth of a second has no exact
    // binary value, so plain summing of the frame time would drift, and the exact tick comparison
    // below would show it.
    const int64_t frames = 86400LL * 30;
    for (int64_t i = 0; i < frames; ++i) {
        clock.beginFrame(clock.targetFrameSeconds(), clock.targetFrameSeconds());
        date.advanceFrame(clock.targetFrameSeconds());
    }
    EXPECT_EQ(date.nowTicks() - start, 86400 * pf::kTicksPerSecond);
    EXPECT_NEAR(clock.unscaledTimeAsDouble(), 86400.0, 1e-6);
    EXPECT_NEAR(clock.timeAsDouble(), 86400.0, 1e-6);
    EXPECT_EQ(clock.frameCount(), frames);
}

TEST(TimeTest, JumpsTheCalendarCannotHoldAreRefused) {
    // Midnight at the start of the last day leaves just under 86400 s in the calendar, so a jump
    // of 86399.5 s fits and one of 86400 s does not.
    const int64_t nearEnd = pf::DateTime{9999, 12, 31, 0, 0, 0, 0}.ticks();
    struct Case {
        double seconds;
        bool ok;
    };
    const Case cases[] = {{0, true},     {86399.5, true}, {86400, false}, {-1, false},
                          {kNan, false}, {kInf, false},   {-kInf, false}, {1e300, false}};
    for (const Case& c : cases) {
        // A new clock for each case, so that an accepted jump does not move the start of the next.
        pf::VirtualLocalClock date(nearEnd);
        EXPECT_EQ(date.advanceSeconds(c.seconds), c.ok) << c.seconds;
        // The conversion to int64_t runs only for accepted cases; for NaN, infinity or 1e300 it
        // would be undefined. A refused jump must leave the date where it was.
        EXPECT_EQ(date.nowTicks(), c.ok ? nearEnd + static_cast<int64_t>(c.seconds * pf::kTicksPerSecond) : nearEnd)
            << c.seconds;
    }
}

TEST(TimeTest, AnHourRunsExactlyItsFramesAndTheDateFollows) {
    testing_support::Headless h;
    const int64_t start = h.world().localClock().nowTicks();
    // 3600 s at 30 frames a second.
    EXPECT_EQ(h.engine().runSeconds(3600), 108000);
    EXPECT_EQ(h.world().clock().frameCount(), 108000);
    EXPECT_EQ(h.world().localClock().nowTicks() - start, 3600 * pf::kTicksPerSecond);
    // Short waits add up to the same frames as one long one.
    int64_t frames = 0;
    // Each 0.01 s is 0.3 of a frame, so calls that dropped their remainder would not add up;
    // carried over, 300 of them make 3 s and 90 frames.
    for (int i = 0; i < 300; ++i) frames += h.engine().runSeconds(0.01);
    EXPECT_EQ(frames, 90);
}

TEST(TimeTest, DurationsNoRunCanEndAreRefusedWithoutRunning) {
    testing_support::Headless h;
    for (double s : {kNan, kInf, -kInf, -5.0, 1e300}) {
        // Cleared so that a message from an earlier duration cannot satisfy the checks.
        h.log().clear();
        EXPECT_EQ(h.engine().runSeconds(s), -1) << s;
        EXPECT_TRUE(h.log().contains("Engine: cannot run for")) << s;
        EXPECT_FALSE(h.engine().pauseApplication(s)) << s;
        EXPECT_TRUE(h.log().contains("Engine: cannot pause for")) << s;
    }
    // None of the refused calls stepped a frame. A duration of 0 is valid and returns 0 frames,
    // which a caller can tell from the -1 of a refusal.
    EXPECT_EQ(h.world().clock().frameCount(), 0);
    EXPECT_EQ(h.engine().runSeconds(0), 0);
}

}  // namespace
