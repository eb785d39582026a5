/*
 * Keeps the game's frame time, converts between calendar dates and 100 ns ticks, and supplies a
 * simulated and a system local clock. A fixed step only overlays GameClock's frame time, so
 * setInFixedStep(false) has to follow the steps before frame code reads the time again. Dates pass
 * through a day count that two helpers compute in both directions. The simulated clock keeps a
 * tick base and a sum of frame seconds, which meet only when the time is read or a jump folds them
 * together.
 */
#include "platform/time/time.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace pf {

// Writing the float with to_chars gives the shortest text that reads back to the same float, and
// parsing that as double gives the decimal: 0.1f becomes "0.1" and then 0.1, where plain widening
// would keep the float's error.
double exactSeconds(float seconds) {
    if (!std::isfinite(seconds)) return seconds;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, seconds);
    double exact = seconds;
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, exact);
    return exact;
}

void GameClock::beginFrame(double unscaledDelta, double realDelta) {
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * scale_;
    unscaledTime_.add(unscaledDelta);
    frameTime_.add(delta_);
    time_ = frameTime_.value();
    real_.add(realDelta);
    ++frames_;
}

void GameClock::setInFixedStep(bool on, double fixedTime) {
    // Inside a fixed step, time reads the fixed-step time and delta the fixed length.
    inFixed_ = on;
    if (on) {
        time_ = fixedTime;
        delta_ = kFixedStep;
    } else {
        // The fixed steps did not touch frameTime_, so the frame's time comes back exactly. The
        // delta is worked out again with the current scale, so a scale set during a fixed step
        // already shows in it.
        time_ = frameTime_.value();
        delta_ = unscaledDelta_ * scale_;
    }
}

namespace {

int64_t daysFromCivil(int y, int m, int d) {
    // Days since 0001-01-01 for the proleptic Gregorian calendar.
    y -= m <= 2;
    // Years here start in March, which puts the leap day last, and an era is 400 years or 146097
    // days. The -399 makes the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 0001-01-01 counts as January of March-year 0, so doy is 306, unixDays is 306 - 719468 =
    // -719162, and the result is 0.
    const int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

// Inverse of daysFromCivil. Day 0 gives doe 306 and mp 10, then day 1, month 1 and, with the
// January correction, year 1.
void civilFromDays(int64_t days, int& y, int& m, int& d) {
    int64_t z = days - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

int64_t DateTime::ticks() const {
    int64_t days = daysFromCivil(year, month, day);
    int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return secs * kTicksPerSecond + subTicks;
}

DateTime DateTime::fromTicks(int64_t t) {
    DateTime dt;
    int64_t secs = t / kTicksPerSecond;
    dt.subTicks = t % kTicksPerSecond;
    // Integer division truncates towards zero, so a negative remainder borrows from the next
    // larger unit. For t = -1 this gives subTicks 9,999,999 and secs -1, and below rem 86399 and
    // days -1.
    if (dt.subTicks < 0) {
        dt.subTicks += kTicksPerSecond;
        --secs;
    }
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    civilFromDays(days, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(rem / 3600);
    dt.minute = static_cast<int>(rem % 3600 / 60);
    dt.second = static_cast<int>(rem % 60);
    return dt;
}

bool DateTime::isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DateTime::daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

int DateTime::dayOfYear() const {
    return static_cast<int>(daysFromCivil(year, month, day) - daysFromCivil(year, 1, 1)) + 1;
}

bool DateTime::parse(const std::string& text, DateTime& out) {
    // Digit by digit: scanf would take signs, spaces and short fields.
    size_t at = 0;
    auto field = [&](size_t width, int& v, char sep) {
        v = 0;
        for (size_t i = 0; i < width; ++i, ++at) {
            if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
            v = v * 10 + (text[at] - '0');
        }
        if (sep == 0) return true;
        if (at >= text.size() || text[at] != sep) return false;
        ++at;
        return true;
    };
    DateTime dt;
    if (!field(4, dt.year, '-') || !field(2, dt.month, '-') || !field(2, dt.day, 'T') || !field(2, dt.hour, ':') ||
        !field(2, dt.minute, ':') || !field(2, dt.second, 0))
        return false;
    if (dt.year < 1 || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > daysInMonth(dt.year, dt.month) ||
        dt.hour > 23 || dt.minute > 59 || dt.second > 59)
        return false;
    if (at < text.size()) {
        if (text[at] != '.' || at + 1 == text.size()) return false;
        int64_t frac = 0;
        int digits = 0;
        for (++at; at < text.size(); ++at, ++digits) {
            if (text[at] < '0' || text[at] > '9' || digits >= 7) return false;
            frac = frac * 10 + (text[at] - '0');
        }
        // Pads the fraction to seven digits, the size of a tick: ".5" is read as 5 and becomes
        // 5,000,000.
        for (; digits < 7; ++digits) frac *= 10;
        dt.subTicks = frac;
    }
    // Reached only when the whole text was valid, so a failed parse leaves out as the caller had
    // it.
    out = dt;
    return true;
}

namespace {

int64_t ticksAt(int64_t base, double seconds) {
    const double span = std::round(seconds * kTicksPerSecond);
    // Compared as double before the cast, since converting a double outside the int64 range is
    // undefined. A sum that reaches the last date stays there.
    if (span >= static_cast<double>(kMaxTicks - base)) return kMaxTicks;
    return base + static_cast<int64_t>(span);
}

}  // namespace

int64_t VirtualLocalClock::nowTicks() const {
    return ticksAt(base_, frameSeconds_.value());
}

int64_t VirtualLocalClock::ticksAfterFrame(double seconds) const {
    SecondsSum next = frameSeconds_;
    if (std::isfinite(seconds) && seconds > 0) next.add(seconds);
    return ticksAt(base_, next.value());
}

void VirtualLocalClock::advanceFrame(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) frameSeconds_.add(seconds);
}

bool VirtualLocalClock::advanceSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return false;
    const int64_t now = nowTicks();
    const double span = std::round(seconds * kTicksPerSecond);
    if (span > static_cast<double>(kMaxTicks - now)) return false;
    set(now + static_cast<int64_t>(span));
    return true;
}

void VirtualLocalClock::set(int64_t ticks) {
    base_ = ticks;
    // The old frame sum is already in the ticks a jump passes in; keeping it would count it twice.
    frameSeconds_ = SecondsSum{};
}

std::string DateTime::roundTrip() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld", year, month, day, hour, minute, second,
                  static_cast<long long>(subTicks));
    return buf;
}

std::string DateTime::iso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

int64_t SystemLocalClock::nowTicks() const {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    DateTime dt;
    dt.year = local.tm_year + 1900;
    dt.month = local.tm_mon + 1;
    dt.day = local.tm_mday;
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec;
    // localtime_r gives whole seconds only, so the fraction comes from the same now, cut to 100 ns
    // units.
    dt.subTicks = (duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000) / 100;
    return dt.ticks();
}

}  // namespace pf
