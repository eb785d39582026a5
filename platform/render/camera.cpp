/*
 * Finds a world's cameras and converts points between screen pixels, viewport fractions (0 to 1
 * across the view) and world space. The screen conversions only scale by the pixel size; the
 * projection maths sits in the viewport pair, which the ray methods build on. In those points z is
 * the distance along the camera's own forward axis, not a depth-buffer value. Sizes are read from
 * the world's screen on each call, so results follow a resize. The view and projection matrices
 * are kept in matrices_, which these const methods update.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"

namespace pf {

// ---- Lookup

namespace {
// Live cameras on active objects, objects in creation order and each object's in its own: the
// order findAllWithTag and getAll give, from the world's kept list instead of every object.
template <class F>
void forEachLiveCamera(const World& world, F&& f) {
    for (Component* c : world.componentsWhere(&World::isA<Camera>)) {
        const GameObject& go = c->gameObject();
        if (c->isDestroyed() || go.isDestroyed() || !go.activeInHierarchy()) continue;
        // A true result from f ends the walk: mainOf stops at its first match, while allCameras
        // returns false to see the rest.
        if (f(*static_cast<Camera*>(c))) return;
    }
}
}  // namespace

// With several enabled cameras under the tag the first in creation order wins, whatever their
// depth; null when there is none.
Camera* Camera::mainOf(const World& world) {
    Camera* found = nullptr;
    forEachLiveCamera(world, [&](Camera& c) {
        if (c.gameObject().tag != "MainCamera" || !c.enabled()) return false;
        found = &c;
        return true;
    });
    return found;
}

Camera* Camera::main() {
    World* w = World::currentOrNull();
    return w ? mainOf(*w) : nullptr;
}

std::vector<Camera*> Camera::allCameras(const World& world) {
    std::vector<Camera*> out;
    forEachLiveCamera(world, [&](Camera& c) {
        if (c.enabled()) out.push_back(&c);
        return false;
    });
    // Lower depth comes first. The sort must be stable so that equal depths keep creation order:
    // depths 1, 0, 1 give the second camera, then the first, then the third.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

// ---- Size

int Camera::pixelWidth() const {
    return screenOf(world()).width;
}
int Camera::pixelHeight() const {
    return screenOf(world()).height;
}

float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

// ---- Conversions. Camera space ignores the camera's scale, as a view does

Vec3 Camera::localAt(float vx, float vy, float z) const {
    // Maps 0…1 to -1…1, so 0.5 is the view's centre. The orthographic size is half the view's
    // height and z leaves x and y alone; in perspective the half height grows with z: at 90
    // degrees t is 1, so the top edge at z = 10 is y = 10.
    float nx = vx * 2 - 1, ny = vy * 2 - 1;
    if (orthographic) return {nx * orthographicSize * aspect(), ny * orthographicSize, z};
    float t = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    return {nx * t * aspect() * z, ny * t * z, z};
}

Vec3 Camera::screenToViewportPoint(Vec3 p) const {
    // At least 1 pixel, so a screen without a size does not divide by zero.
    float w = static_cast<float>(std::max(1, pixelWidth())), h = static_cast<float>(std::max(1, pixelHeight()));
    return {p.x / w, p.y / h, p.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 v) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * localAt(v.x, v.y, v.z);
}

Vec3 Camera::screenToWorldPoint(Vec3 p) const {
    return viewportToWorldPoint(screenToViewportPoint(p));
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Transform& t = transform();
    Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    if (orthographic) {
        float hw = orthographicSize * aspect(), hh = orthographicSize;
        return {(local.x / hw + 1) * 0.5f, (local.y / hh + 1) * 0.5f, local.z};
    }
    float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    // A point in the camera's own plane has no projection; keep the sign and avoid infinities.
    float z = std::fabs(local.z) < 1e-7f ? (local.z < 0 ? -1e-7f : 1e-7f) : local.z;
    // Reverses localAt: at 90 degrees and aspect 1, local (5, 0, 10) gives x = (5 / 10 + 1) * 0.5
    // = 0.75. Behind the camera the negative z mirrors x and y, so a caller must check the
    // returned z, which is the unadjusted distance.
    return {(local.x / (z * tanHalf * aspect()) + 1) * 0.5f, (local.y / (z * tanHalf) + 1) * 0.5f, local.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

Ray Camera::viewportPointToRay(Vec3 v) const {
    const Transform& t = transform();
    // The ray starts on the near plane, and v.z is ignored. Perspective takes its direction from
    // the camera's position to that start, so it needs a nonzero near distance; orthographic rays
    // are all parallel.
    Vec3 origin = viewportToWorldPoint({v.x, v.y, nearClipPlane});
    Vec3 dir = orthographic ? t.forward() : math::normalized(origin - t.position());
    return {origin, dir};
}

Ray Camera::screenPointToRay(Vec3 p) const {
    return viewportPointToRay(screenToViewportPoint(p));
}

// Both are made again only when what they are made from changed (the transform's world
// version covers its position and rotation), so a still camera costs a comparison a frame.
glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const uint64_t version = t.worldVersion();
    if (matrices_.worldVersion != version) {
        glm::mat4 cameraToWorld = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
        // The camera looks along its +z but GL views look along -z, so z is flipped after the move
        // into camera space: a point 10 ahead ends at z = -10.
        matrices_.view = glm::scale(glm::mat4(1), Vec3{1, 1, -1}) * glm::inverse(cameraToWorld);
        matrices_.worldVersion = version;
    }
    return matrices_.view;
}

glm::mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    Matrices& m = matrices_;
    // Compares bits, so a NaN setting matches itself and does not force a rebuild on each call.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    if (m.projectionMade && m.orthographic == orthographic && same(m.orthographicSize, orthographicSize) &&
        same(m.fieldOfView, fieldOfView) && same(m.nearClipPlane, nearClipPlane) &&
        same(m.farClipPlane, farClipPlane) && same(m.aspect, a))
        return m.projection;
    if (orthographic) {
        float hw = orthographicSize * a, hh = orthographicSize;
        m.projection = glm::ortho(-hw, hw, -hh, hh, nearClipPlane, farClipPlane);
    } else {
        m.projection = glm::perspective(fieldOfView * math::kDeg2Rad, a, nearClipPlane, farClipPlane);
    }
    // Each input compared above is stored here; a new input to the projection needs both, or a
    // stale matrix is returned.
    m.projectionMade = true;
    m.orthographic = orthographic;
    m.orthographicSize = orthographicSize;
    m.fieldOfView = fieldOfView;
    m.nearClipPlane = nearClipPlane;
    m.farClipPlane = farClipPlane;
    m.aspect = a;
    return m.projection;
}

std::string Camera::dumpState() const {
    if (orthographic) return fmt::format("ortho size={}", orthographicSize);
    return fmt::format("fov={} depth={}", fieldOfView, depth);
}

}  // namespace pf
