#include "platform/time/time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace pf {

void GameClock::beginFrame(float unscaledDelta, float realDelta) {
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * scale_;
    unscaledTime_ += unscaledDelta;
    time_ = frameTime_ + delta_;
    frameTime_ = time_;
    real_ += realDelta;
    ++frames_;
}

void GameClock::setInFixedStep(bool on, float fixedTime) {
    // Inside a fixed step, time reads the fixed-step time and delta the fixed length.
    inFixed_ = on;
    if (on) {
        time_ = fixedTime;
        delta_ = kFixedStep;
    } else {
        time_ = frameTime_;
        delta_ = unscaledDelta_ * scale_;
    }
}

namespace {

int64_t daysFromCivil(int y, int m, int d) {
    // Days since 0001-01-01 for the proleptic Gregorian calendar.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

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
    DateTime dt;
    char tail[16] = {0};
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%15s", &dt.year, &dt.month, &dt.day, &dt.hour, &dt.minute,
                        &dt.second, tail);
    if (n < 6) return false;
    if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > daysInMonth(dt.year, dt.month) || dt.hour > 23 ||
        dt.minute > 59 || dt.second > 59 || dt.hour < 0 || dt.minute < 0 || dt.second < 0)
        return false;
    if (n == 7) {
        if (tail[0] != '.') return false;
        int64_t frac = 0;
        int digits = 0;
        for (const char* p = tail + 1; *p; ++p, ++digits) {
            if (*p < '0' || *p > '9' || digits >= 7) return false;
            frac = frac * 10 + (*p - '0');
        }
        for (; digits < 7; ++digits) frac *= 10;
        dt.subTicks = frac;
    }
    out = dt;
    return true;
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
    dt.subTicks = (duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000) / 100;
    return dt.ticks();
}

}  // namespace pf
