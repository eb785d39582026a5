#pragma once
// Game clock (scaled, fixed step, target frame rate), real time, and the device's
// local date-time. The engine advances the clock; game code only reads it.
#include <cstdint>
#include <string>

namespace pf {

// A running sum of seconds with the rounding error carried (compensated summation), so that
// millions of 1/30 s frames add up to their exact total.
class SecondsSum {
public:
    double value() const { return sum_; }
    void add(double seconds) {
        const double y = seconds - carry_;
        const double t = sum_ + y;
        carry_ = (t - sum_) - y;
        sum_ = t;
    }

private:
    double sum_ = 0, carry_ = 0;
};

// Due times (a delayed call's, the end of a wait or a tween, a timed destroy) count as reached
// within this much of the clock: delays and frame lengths are decimal seconds that binary
// fractions only approach (three frames of 1/30 s add up to a hair either side of 0.1 s).
constexpr double kDueSlack = 1e-6;

// A duration given as float, as the decimal it was written as (0.1f is 0.1 s, not
// 0.100000001490116 s), so that due times summed from it (a repeating call) stay on the
// decimal grid. Not finite: as it is.
double exactSeconds(float seconds);

class GameClock {
public:
    static constexpr float kFixedStep = 0.02f;

    // Read as float where the game reads float; kept in double so long runs do not drift.
    float time() const { return static_cast<float>(time_); }        // scaled seconds since start
    float deltaTime() const { return static_cast<float>(delta_); }  // scaled; 0 while paused by time scale
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    float unscaledTime() const { return static_cast<float>(unscaledTime_.value()); }
    float realtimeSinceStartup() const { return static_cast<float>(real_.value()); }
    double timeAsDouble() const { return time_; }
    double deltaTimeAsDouble() const { return delta_; }
    double unscaledDeltaTimeAsDouble() const { return unscaledDelta_; }
    double unscaledTimeAsDouble() const { return unscaledTime_.value(); }
    double realtimeSinceStartupAsDouble() const { return real_.value(); }
    float fixedDeltaTime() const { return kFixedStep; }
    float timeScale() const { return scale_; }
    void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFps_; }
    void setTargetFrameRate(int fps) { targetFps_ = fps; }
    // Frame length the headless loop uses: 1 / target rate (30 when unset).
    double targetFrameSeconds() const { return 1.0 / (targetFps_ > 0 ? targetFps_ : 30); }
    int64_t frameCount() const { return frames_; }
    bool inFixedStep() const { return inFixed_; }

    // Engine side.
    void beginFrame(double unscaledDelta, double realDelta);
    void setInFixedStep(bool on, double fixedTime);
    void reset() { *this = GameClock{}; }

private:
    double time_ = 0, delta_ = 0, unscaledDelta_ = 0;
    SecondsSum unscaledTime_, real_;
    float scale_ = 1;
    SecondsSum frameTime_;  // time_ of the frame, restored after fixed steps
    int targetFps_ = -1;
    int64_t frames_ = 0;
    bool inFixed_ = false;
};

// 100-nanosecond ticks since 0001-01-01 00:00 (proleptic Gregorian), local time.
constexpr int64_t kTicksPerSecond = 10'000'000;

// The representable dates: 0001-01-01T00:00:00 … 9999-12-31T23:59:59.9999999.
constexpr int64_t kMinTicks = 0;
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t subTicks = 0;  // 0 … 9,999,999 within the second

    int64_t ticks() const;
    static DateTime fromTicks(int64_t ticks);  // ticks within [kMinTicks, kMaxTicks]
    // "YYYY-MM-DDTHH:MM:SS[.fffffff]", year 1 … 9999; nothing may follow.
    static bool parse(const std::string& text, DateTime& out);
    std::string roundTrip() const;  // yyyy-MM-ddTHH:mm:ss.fffffff
    std::string iso() const;        // yyyy-MM-ddTHH:mm:ss
    int dayOfYear() const;
    static bool isLeap(int year);
    static int daysInMonth(int year, int month);
};

// The device's local date-time. Headless it starts at the --date value and moves with
// the virtual clock plus any jumps a script makes; the desktop reads the system clock.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual int64_t nowTicks() const = 0;
    DateTime now() const { return DateTime::fromTicks(nowTicks()); }
};

// Frame time is summed in double and rounded to ticks only when read, so that a day of
// 1/30 s frames moves the date by exactly a day.
class VirtualLocalClock final : public LocalClock {
public:
    explicit VirtualLocalClock(int64_t startTicks) : base_(startTicks) {}
    int64_t nowTicks() const override;
    // What nowTicks() will read after a frame of `seconds`.
    int64_t ticksAfterFrame(double seconds) const;
    // The time a frame takes; frames never push the date past kMaxTicks.
    void advanceFrame(double seconds);
    // A jump (the app in the background, a script's clock command). False, and no move, for
    // a negative or non-finite span or one past the last representable date.
    bool advanceSeconds(double seconds);
    void set(int64_t ticks);

private:
    int64_t base_;             // start plus jumps
    SecondsSum frameSeconds_;  // frame time since base_ last changed
};

class SystemLocalClock final : public LocalClock {
public:
    int64_t nowTicks() const override;
};

}  // namespace pf
