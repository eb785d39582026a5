#pragma once
// Game clock (scaled, fixed step, target frame rate), real time, and the device's
// local date-time. The engine advances the clock; game code only reads it.
#include <cstdint>
#include <string>

namespace pf {

class GameClock {
public:
    static constexpr float kFixedStep = 0.02f;

    float time() const { return time_; }        // scaled seconds since start
    float deltaTime() const { return delta_; }  // scaled; 0 while paused by time scale
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float unscaledTime() const { return unscaledTime_; }
    float realtimeSinceStartup() const { return real_; }
    float fixedDeltaTime() const { return kFixedStep; }
    float timeScale() const { return scale_; }
    void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    int targetFrameRate() const { return targetFps_; }
    void setTargetFrameRate(int fps) { targetFps_ = fps; }
    // Frame length the headless loop uses: 1 / target rate (30 when unset).
    float targetFrameSeconds() const { return 1.0f / static_cast<float>(targetFps_ > 0 ? targetFps_ : 30); }
    int64_t frameCount() const { return frames_; }
    bool inFixedStep() const { return inFixed_; }

    // Engine side.
    void beginFrame(float unscaledDelta, float realDelta);
    void setInFixedStep(bool on, float fixedTime);
    void reset() { *this = GameClock{}; }

private:
    float time_ = 0, delta_ = 0, unscaledDelta_ = 0, unscaledTime_ = 0, real_ = 0;
    float scale_ = 1;
    float frameTime_ = 0;  // time_ of the frame, restored after fixed steps
    int targetFps_ = -1;
    int64_t frames_ = 0;
    bool inFixed_ = false;
};

// 100-nanosecond ticks since 0001-01-01 00:00 (proleptic Gregorian), local time.
constexpr int64_t kTicksPerSecond = 10'000'000;

struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t subTicks = 0;  // 0 … 9,999,999 within the second

    int64_t ticks() const;
    static DateTime fromTicks(int64_t ticks);
    static bool parse(const std::string& text, DateTime& out);  // "YYYY-MM-DDTHH:MM:SS[.fffffff]"
    std::string roundTrip() const;                              // yyyy-MM-ddTHH:mm:ss.fffffff
    std::string iso() const;                                    // yyyy-MM-ddTHH:mm:ss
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

class VirtualLocalClock final : public LocalClock {
public:
    explicit VirtualLocalClock(int64_t startTicks) : ticks_(startTicks) {}
    int64_t nowTicks() const override { return ticks_; }
    void advanceSeconds(double s) { ticks_ += static_cast<int64_t>(s * kTicksPerSecond); }
    void set(int64_t ticks) { ticks_ = ticks; }

private:
    int64_t ticks_;
};

class SystemLocalClock final : public LocalClock {
public:
    int64_t nowTicks() const override;
};

}  // namespace pf
