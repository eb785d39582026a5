#pragma once
// Turns frame deltas into whole sample counts. Deltas are rounded to nanoseconds and the
// remainder is kept in integers, so after any run of frames the count is rate × elapsed
// time rounded to the nearest sample, with no drift.
#include <cmath>
#include <cstdint>

namespace pf::audio_detail {

constexpr int64_t kNsPerSecond = 1'000'000'000;

inline int64_t toNanoseconds(float seconds) {
    if (!(seconds > 0)) return 0;  // also NaN
    return std::llround(static_cast<double>(seconds) * 1e9);
}

class SampleClock {
public:
    explicit SampleClock(int rate = 0) : rate_(rate) {}
    int64_t advanceNs(int64_t ns) {
        if (ns <= 0 || rate_ <= 0) return 0;
        __int128 total = static_cast<__int128>(remainder_) + static_cast<__int128>(ns) * rate_;
        // Nearest, not floor: 4/48000 s as a float is a hair short of 4 frames.
        int64_t frames = static_cast<int64_t>((total + kNsPerSecond / 2) / kNsPerSecond);
        remainder_ = static_cast<int64_t>(total - static_cast<__int128>(frames) * kNsPerSecond);
        return frames;
    }
    int64_t advance(float seconds) { return advanceNs(toNanoseconds(seconds)); }

private:
    int64_t rate_;
    int64_t remainder_ = 0;  // in rate × nanoseconds, within ±half a frame
};

}  // namespace pf::audio_detail
