/*
 * Holds the scalar, vector and rotation helpers, a seeded number generator and a source of random
 * bytes. Interpolation clamps its fraction to 0…1, and normalized gives the zero vector for input
 * too short to have a direction, which the rotation builders test for before they go on. Angles go
 * in and come out in degrees. Random repeats its sequence for a given seed, and the byte source
 * draws either on such a stream or on the operating system, depending on a process-wide switch.
 */
#include "platform/math/math.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <algorithm>
#include <cmath>

namespace pf {

Color Color::lerp(const Color& a, const Color& b, float t) {
    t = math::clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

float moveTowards(float current, float target, float maxDelta) {
    // Returning the target itself avoids overshoot: from 0 to 10 in steps of 3 the values are 3,
    // 6, 9, 10.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float repeat(float t, float length) {
    // Flooring makes negative input wrap upwards: repeat(-1, 3) is 2. The clamp catches rounding
    // just outside the range; length must be positive.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float roundHalfEven(float v) {
    return std::nearbyint(v);
}  // default rounding mode is to-nearest-even
int roundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}
int truncToInt(float v) {
    return static_cast<int>(v);
}

bool approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 at 1000, and has a fixed floor so
    // that values near zero can still match.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8 * 1.1920929e-7f);
}

float sqrMagnitude(Vec3 v) {
    return glm::dot(v, v);
}
float magnitude(Vec3 v) {
    return std::sqrt(glm::dot(v, v));
}
Vec3 normalized(Vec3 v) {
    float m = magnitude(v);
    return m > 1e-5f ? v / m : Vec3{0};
}
float distance(Vec3 a, Vec3 b) {
    return magnitude(a - b);
}

float angle(Vec3 from, Vec3 to) {
    float denom = std::sqrt(sqrMagnitude(from) * sqrMagnitude(to));
    if (denom < 1e-15f) return 0;
    // Rounding can push the cosine slightly past 1, where acos would give NaN.
    float d = clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * kRad2Deg;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float m = magnitude(d);
    if (m <= maxDelta || m == 0) return target;
    return current + d / m * maxDelta;
}

Vec3 slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    float la = magnitude(a), lb = magnitude(b);
    if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    float dot = clamp(glm::dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // rel is the direction at right angles to na in the plane of both, so cosine and sine sweep
    // from na to nb. Length is blended separately: from (2, 0, 0) to (0, 4, 0), halfway is 45°
    // with length 3. For parallel or opposite vectors rel is zero, and the straight blend takes
    // over.
    Vec3 rel = normalized(nb - na * dot);
    if (sqrMagnitude(rel) == 0) return lerp(a, b, t);
    return (na * std::cos(theta) + rel * std::sin(theta)) * (la + (lb - la) * t);
}

bool sameVector(Vec3 a, Vec3 b) {
    return sqrMagnitude(a - b) < 1e-10f;
}

Quat angleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(degrees * kDeg2Rad, normalized(axis));
}

Quat euler(Vec3 d) {
    // Applied Z first, then X, then Y: q = qy * qx * qz.
    return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 eulerAngles(Quat q) {
    // Inverse of euler(): rotation matrix R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Column-major: m[col][row]. R[1][2] (row 1, col 2) = -sin(x).
    float sx = -m[2][1];
    sx = clamp(sx, -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sx) < 0.9999995f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold roll into yaw.
        x = sx > 0 ? kPi / 2 : -kPi / 2;
        // Here yaw and roll turn about the same line, so only their combination can be recovered:
        // euler({90, 50, 20}) comes back as about (90, 30, 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalized(forward);
    if (sqrMagnitude(f) == 0) return identity();
    Vec3 r = glm::cross(up, f);
    // With up parallel to forward the cross product vanishes, so another reference axis, one not
    // close to forward, supplies the right vector.
    if (sqrMagnitude(r) < 1e-12f) r = glm::cross(std::fabs(f.y) < 0.99f ? kUp : kRight, f);
    r = normalized(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = normalized(from), b = normalized(to);
    if (sqrMagnitude(a) == 0 || sqrMagnitude(b) == 0) return identity();
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    if (d <= -1.0f + 1e-7f) {
        // Opposite vectors leave the axis open; any perpendicular one serves. The second choice
        // covers a lying along kRight.
        Vec3 axis = glm::cross(kRight, a);
        if (sqrMagnitude(axis) < 1e-6f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, normalized(axis));
    }
    Vec3 c = glm::cross(a, b);
    // s is twice the cosine of half the angle, which saves the trigonometry. At 90° d is 0 and s
    // about 1.414, so w is 0.707 and the vector part has length 0.707.
    float s = std::sqrt((1 + d) * 2);
    return glm::normalize(Quat(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

Quat slerp(Quat a, Quat b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

float angle(Quat a, Quat b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. Turns below
    // about 0.16° read as 0.
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

std::string toString(Vec3 v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

}  // namespace math

void Random::setSeed(uint64_t seed) {
    state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

uint32_t Random::nextU32() {
    // splitmix64: small, fast and the same on every machine.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

float Random::value() {
    // The remainder runs from 0 to 16777216 inclusive, so the result can be exactly 1 and the
    // float range can return hi.
    return static_cast<float>(nextU32() % 16777217u) / 16777216.0f;
}

float Random::range(float lo, float hi) {
    return lo + (hi - lo) * value();
}

int Random::range(int lo, int hiExclusive) {
    // An empty range returns lo without drawing, so the sequence does not advance.
    if (hiExclusive <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(hiExclusive - lo);
    return lo + static_cast<int>(nextU32() % span);
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        // Draws points in the cube until one falls in the sphere, which keeps them evenly spread.
        // Each try uses three numbers, so the count drawn varies.
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (math::sqrMagnitude(p) <= 1.0f) return p;
    }
}

namespace {
bool gCryptoDeterministic = false;
Random gCryptoStream{7};
}  // namespace

void setCryptoDeterministic(bool deterministic, uint64_t seed) {
    gCryptoDeterministic = deterministic;
    // The stream is reseeded on every call, so repeating a call with the same seed replays the
    // same bytes.
    gCryptoStream.setSeed(seed ^ 0xC0FFEEull);
}

void cryptoRandomBytes(uint8_t* out, size_t n) {
    if (gCryptoDeterministic) {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(gCryptoStream.nextU32() >> 24);
        return;
    }
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked, so each pass continues after those already
        // written.
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r <= 0) continue;
        got += static_cast<size_t>(r);
    }
}

}  // namespace pf
