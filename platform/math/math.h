#pragma once
// Vectors, quaternions and the scalar helpers the game's numbers rely on.
// Axes: Y up, +Z forward, +X right; positive yaw turns +Z toward +X.
// Euler angles are degrees, applied Z, then X, then Y, read back in [0, 360).
#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace pf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color lerp(const Color& a, const Color& b, float t);
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

// An axis-aligned box.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};  // half size
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    bool contains(Vec3 p) const {
        Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 at(float d) const { return origin + direction * d; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilon = 1.17549435e-38f;  // smallest positive normal float

inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kRight{1, 0, 0};

float clamp(float v, float lo, float hi);
int clamp(int v, int lo, int hi);
float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to 0…1
float moveTowards(float current, float target, float maxDelta);
float repeat(float t, float length);  // like fmod but always ≥ 0
float roundHalfEven(float v);
int roundToInt(float v);  // halves to even
int truncToInt(float v);  // toward zero
bool approximately(float a, float b);

float sqrMagnitude(Vec3 v);
float magnitude(Vec3 v);
Vec3 normalized(Vec3 v);  // zero vector when length ≤ 1e-5
float distance(Vec3 a, Vec3 b);
float angle(Vec3 from, Vec3 to);     // degrees, 0…180
Vec3 lerp(Vec3 a, Vec3 b, float t);  // t clamped
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);
Vec3 slerp(Vec3 a, Vec3 b, float t);
bool sameVector(Vec3 a, Vec3 b);  // squared distance below 1e-10

Quat euler(Vec3 degrees);  // Z, then X, then Y
inline Quat euler(float x, float y, float z) {
    return euler(Vec3{x, y, z});
}
Vec3 eulerAngles(Quat q);  // each component in [0, 360)
Quat angleAxis(float degrees, Vec3 axis);
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
Quat fromToRotation(Vec3 from, Vec3 to);
Quat slerp(Quat a, Quat b, float t);
float angle(Quat a, Quat b);  // degrees
inline Quat identity() {
    return Quat(1, 0, 0, 0);
}

std::string toString(Vec3 v);

}  // namespace math

// Deterministic generator owned by the engine (seeded once per run).
// Float ranges include both ends; integer ranges exclude the upper bound.
class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint32_t nextU32();
    float value();                       // 0…1 inclusive
    float range(float lo, float hi);     // inclusive both ends
    int range(int lo, int hiExclusive);  // upper bound excluded
    Vec3 insideUnitSphere();

private:
    uint64_t state_ = 0;
};

// Cryptographic random bytes. Headless runs draw them from a seeded stream so that a
// run repeats exactly; the desktop reads the system's generator.
void cryptoRandomBytes(uint8_t* out, size_t n);
void setCryptoDeterministic(bool deterministic, uint64_t seed);

}  // namespace pf
