/*
 * Holds the parts of rendering that need no graphics context: the renderer that draws nothing,
 * material and blend shape bookkeeping, and the particle simulation. A particle system's tick()
 * moves two clocks, one that wraps with the cycle and one that runs on since play(). particles()
 * keeps no list; it works out from the second clock which particle numbers are alive and computes
 * each one's position afresh, with hashed numbers in place of random state. Blend shape weights
 * sit in an array that is brought to the length of the public name list when it is used.
 */
#include "platform/render/render.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {

bool NullRenderer::saveScreenshot(const std::string& path) {
    log::warning("screenshot: no picture is drawn in this run; {} not written", path);
    return false;
}

Renderer& renderer() {
    return World::current().serviceOr<Renderer>([] { return std::make_unique<NullRenderer>(); },
                                                "render: no renderer is registered with the world; nothing is drawn");
}

std::vector<uint8_t> NullRenderer::renderCameraRgb(World&, Camera& camera, int width, int height) {
    log::error("render: no picture is drawn in this run; camera {} not rendered ({}x{})", camera.gameObject().name,
               width, height);
    return {};
}

std::vector<uint8_t> NullRenderer::frameRgb(int& width, int& height) {
    width = height = 0;
    return {};
}

// ---- Mesh renderers

std::shared_ptr<Material> MeshRenderer::material() {
    // The new material is stored, not just returned, so later calls give the same object and edits
    // to it last.
    if (materials.empty()) materials.push_back(std::make_shared<Material>("Default-Material"));
    return materials.front();
}

void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
    // Only slot 0 is replaced; further slots keep their materials.
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
}

// ---- Blend shapes

int SkinnedMeshRenderer::blendShapeCount() const {
    return static_cast<int>(blendShapeNames.size());
}

const std::vector<float>& SkinnedMeshRenderer::weights() const {
    // The name list is public and may change at any time, so the length is checked here. Weights
    // stay with their index, not their name; added shapes start at 0.
    if (weights_.size() != blendShapeNames.size()) weights_.resize(blendShapeNames.size(), 0.0f);
    return weights_;
}

int SkinnedMeshRenderer::getBlendShapeIndex(std::string_view name) const {
    // With duplicate names the lowest index wins.
    for (size_t i = 0; i < blendShapeNames.size(); ++i)
        if (blendShapeNames[i] == name) return static_cast<int>(i);
    return -1;
}

bool SkinnedMeshRenderer::checkIndex(int index, const char* op) const {
    if (index >= 0 && index < blendShapeCount()) {
        // Growing the array before returning true is what keeps the callers' direct subscripts in
        // bounds.
        if (weights_.size() != blendShapeNames.size()) weights_.resize(blendShapeNames.size(), 0.0f);
        return true;
    }
    log::error("{} on {}: blend shape {} out of range ({} shapes)", op, gameObject().name, index, blendShapeCount());
    return false;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    return checkIndex(index, "getBlendShapeWeight") ? weights_[static_cast<size_t>(index)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    if (checkIndex(index, "setBlendShapeWeight")) weights_[static_cast<size_t>(index)] = weight;
}

std::string SkinnedMeshRenderer::dumpState() const {
    std::string s;
    for (size_t i = 0; i < blendShapeNames.size(); ++i) {
        // Reads a weight not yet allocated as 0 instead of resizing. Zero weights are left out, so
        // shapes a, b, c at 50, 0, 100 give "a=50 c=100".
        float w = i < weights_.size() ? weights_[i] : 0.0f;
        if (w == 0) continue;
        if (!s.empty()) s += ' ';
        s += fmt::format("{}={}", blendShapeNames[i], w);
    }
    return s;
}

// ---- Particles

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::update() {
    tick(world().clock().deltaTimeAsDouble());
}

void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    // Restarting played_ also restarts particle numbering at 0, so with unchanged settings each
    // run repeats the same pattern.
    time_ = 0;
    played_ = 0;
    ++plays_;
    log::trace("particles {} play", gameObject().name);
}

void ParticleSystem::stop() {
    if (!playing_) return;
    playing_ = false;
    log::trace("particles {} stop", gameObject().name);
}

void ParticleSystem::emit(int count) {
    // Only a tally: particles() does not read it, and play() does not reset it.
    if (count > 0) emitted_ += count;
}

void ParticleSystem::tick(double dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!playing_ || !(dt > 0)) return;
    time_ += dt;
    played_ += dt;
    const double length = duration;
    if (time_ + kDueSlack < length) return;
    if (loop && length > 0) {
        // Whole cycles off, a cycle that ends within the slack included.
        time_ = std::max(0.0, time_ - length * std::floor((time_ + kDueSlack) / length));
    } else {
        time_ = length;
        playing_ = false;
    }
}

namespace {

// 0…1 from a particle's number and a channel: the same particle looks the same every frame.
float unitHash(uint32_t seed, int64_t index, uint32_t channel) {
    uint64_t x = (static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull) ^ (uint64_t{seed} << 32 | channel);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(x >> 40) / static_cast<float>(1u << 24);
}

}  // namespace

std::vector<ParticleSystem::Particle> ParticleSystem::particles() const {
    std::vector<Particle> out;
    if (!playing_ || shape == Shape::Glow || !(rateOverTime > 0) || !(startLifetime > 0) || maxParticles <= 0 ||
        !std::isfinite(rateOverTime) || !std::isfinite(startLifetime))
        return out;
    // Particle k is born at k / rate; a system that does not loop emits for its duration only.
    const double rate = std::min(rateOverTime, 1e6f), life = startLifetime;
    const int limit = std::min(maxParticles, kParticleLimit);
    // Births due within the slack count as born (frames are decimal seconds binary only approaches).
    // Particle numbers from times: held inside what an int64 takes, so that absurd lifetimes or
    // durations cap the count instead of overflowing the conversion.
    auto index = [](double v) {
        // NaN passes through clamp and has no defined integer conversion, so it is handled first.
        // The 2^62 bound leaves room for the small additions and subtractions below.
        return std::isnan(v) ? int64_t{0} : static_cast<int64_t>(std::clamp(v, -0x1p62, 0x1p62));
    };
    // Uses played_, not time_, because numbers must keep rising across cycles. At rate 10,
    // lifetime 1 and 2.5 seconds played, last is 25 and first is 16: number 15 is exactly 1 second
    // old and already gone.
    int64_t last = index(std::floor(played_ * rate + kDueSlack));
    // A duration of 5 at rate 10 gives numbers 0 to 49.
    if (!loop) last = std::min(last, index(std::ceil(duration * rate)) - 1);
    int64_t first = std::max<int64_t>(0, index(std::floor((played_ - life) * rate)) + 1);
    // Over the limit, the oldest are dropped.
    first = std::max(first, last - limit + 1);
    if (last < first) return out;

    const glm::mat4 toWorld = transform().localToWorld();
    const glm::mat3 axes(toWorld);
    const Vec3 gravity{0, -9.81f * gravityModifier, 0};
    const float speed = glm::length(startVelocity);
    // Zero velocity has no direction; up stands in to avoid dividing by zero.
    const Vec3 along = speed > 0 ? startVelocity / speed : Vec3{0, 1, 0};
    // Two directions across `along`, for the cone's spread.
    const Vec3 helper = std::abs(along.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // The helper is never near parallel to along, so the cross product can be normalized.
    const Vec3 side1 = glm::normalize(glm::cross(along, helper)), side2 = glm::cross(along, side1);
    out.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t k = first; k <= last; ++k) {
        // A birth counted early through the slack would have a negative age.
        const float age = std::max(0.0f, static_cast<float>(played_ - static_cast<double>(k) / rate));
        if (age >= startLifetime) continue;
        Vec3 origin{0};
        Vec3 dir = along;
        if (shape == Shape::Box) {
            origin = (Vec3{unitHash(randomSeed, k, 0), unitHash(randomSeed, k, 1), unitHash(randomSeed, k, 2)} -
                      Vec3{0.5f}) *
                     boxSize;
        } else {
            // The square root stops particles crowding the axis: a hash of 0.25 gives half of
            // coneAngle, so a quarter of them fall within that half.
            const float tilt = coneAngle * math::kDeg2Rad * std::sqrt(unitHash(randomSeed, k, 0));
            const float turn = 6.2831853f * unitHash(randomSeed, k, 1);
            dir = along * std::cos(tilt) + (side1 * std::cos(turn) + side2 * std::sin(turn)) * std::sin(tilt);
        }
        // Channel 3 is used by neither shape, so speed is independent of place and direction. A
        // spread of 0.2 and a hash of 0.75 give 1.1.
        const float jitter = 1 + speedSpread * (2 * unitHash(randomSeed, k, 3) - 1);
        // The 3x3 part leaves out translation. The matrix is the current one, so particles in
        // flight follow the object, while gravity stays on the world axis.
        const Vec3 v0 = axes * (dir * speed * jitter);
        const Vec3 start = Vec3(toWorld * glm::vec4(origin, 1));
        out.push_back({start + v0 * age + gravity * (0.5f * age * age), v0 + gravity * age, age});
    }
    return out;
}

std::string ParticleSystem::dumpState() const {
    return playing_ ? fmt::format("playing {:.2f}/{}", time_, duration) : "stopped";
}

}  // namespace pf
