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
    // With no renderer registered, the fallback is a NullRenderer, so callers can use the result
    // without a null check.
    return World::current().serviceOr<Renderer>([] { return std::make_unique<NullRenderer>(); },
                                                "render: no renderer is registered with the world; nothing is drawn");
}

std::vector<uint8_t> NullRenderer::renderCameraRgb(World&, Camera& camera, int width, int height) {
    log::error("render: no picture is drawn in this run; camera {} not rendered ({}x{})", camera.gameObject().name,
               width, height);
    return {};
}

std::vector<uint8_t> NullRenderer::frameRgb(int& width, int& height) {
    // Zeroing both sides keeps the caller from pairing an old size with the empty pixels.
    width = height = 0;
    return {};
}

// ---- Mesh renderers

std::shared_ptr<Material> MeshRenderer::material() {
    // The default is stored, not just returned, so later calls yield the same material and changes
    // to it last.
    if (materials.empty()) materials.push_back(std::make_shared<Material>("Default-Material"));
    return materials.front();
}

// Replaces the first slot only; further materials keep their places.
void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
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
    // Weights follow position, not name: added shapes start at 0, and a shorter name list drops
    // weights from the end.
    if (weights_.size() != blendShapeNames.size()) weights_.resize(blendShapeNames.size(), 0.0f);
    return weights_;
}

// The match is exact, and the first of any duplicate names wins. The −1 for an unknown name can go
// straight to the weight calls, which log and ignore it.
int SkinnedMeshRenderer::getBlendShapeIndex(std::string_view name) const {
    for (size_t i = 0; i < blendShapeNames.size(); ++i)
        if (blendShapeNames[i] == name) return static_cast<int>(i);
    return -1;
}

bool SkinnedMeshRenderer::checkIndex(int index, const char* op) const {
    if (index >= 0 && index < blendShapeCount()) {
        // Growing the array here is what makes the callers' unchecked indexing valid after a true
        // result.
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
    // The weight is stored as given, with no clamping.
    if (checkIndex(index, "setBlendShapeWeight")) weights_[static_cast<size_t>(index)] = weight;
}

std::string SkinnedMeshRenderer::dumpState() const {
    std::string s;
    for (size_t i = 0; i < blendShapeNames.size(); ++i) {
        // Reads without resizing; a shape that has no stored weight yet counts as 0 and is left
        // out like other zero weights.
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
    // Playing again mid-run neither rewinds nor counts as another play.
    if (playing_) return;
    playing_ = true;
    time_ = 0;
    ++plays_;
    log::trace("particles {} play", gameObject().name);
}

void ParticleSystem::stop() {
    // The time stays where it was until the next play resets it.
    if (!playing_) return;
    playing_ = false;
    log::trace("particles {} stop", gameObject().name);
}

void ParticleSystem::emit(int count) {
    // Counts whether or not the system is playing; zero and negative requests are ignored.
    if (count > 0) emitted_ += count;
}

void ParticleSystem::tick(double dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!playing_ || !(dt > 0)) return;
    time_ += dt;
    const double length = duration;
    // The slack lets a cycle end on time when summed steps fall just short of the duration through
    // rounding.
    if (time_ + kDueSlack < length) return;
    // A looping system of zero length takes the other branch and stops, which avoids dividing by
    // zero.
    if (loop && length > 0) {
        // Whole cycles off, a cycle that ends within the slack included.
        time_ = std::max(0.0, time_ - length * std::floor((time_ + kDueSlack) / length));
    } else {
        time_ = length;
        playing_ = false;
    }
}

std::string ParticleSystem::dumpState() const {
    return playing_ ? fmt::format("playing {:.2f}/{}", time_, duration) : "stopped";
}

}  // namespace pf
