/*
 * Registers bodies and colliders with the world's physics service, gathers the pushes given to a
 * body, and turns collider settings into world-scaled shapes. Enabling a component adds it to the
 * service and disabling removes it. Linear impulses change the stored velocity at once, while
 * forces and most torques pile up in fields until the physics step. Each worldShape() is computed
 * afresh from the Transform's current scale, and Collider::bounds() builds on that result, so
 * neither holds a cached size that could go stale.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace pf {
namespace {

Vec3 absScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

}  // namespace

// A hit whose collider handle yields null gives nullptr here and in the two accessors below, so
// callers must test the result.
Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.get();
    return c ? &c->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    return gameObject ? &gameObject->transform() : nullptr;
}

// ---- Rigidbody

void Rigidbody::onEnable() {
    if (auto* p = world().service<PhysicsWorld>()) p->add(*this);
}

void Rigidbody::onDisable() {
    // Leaves through the recorded world instead of looking the service up again; a body that never
    // joined one has nothing to undo.
    if (reg_.physics) reg_.physics->remove(*this);
}

// Kinematic bodies drop the push before the wake flag is set, so it cannot rouse them. A mass of
// zero or less counts as 1, which keeps the impulse division finite.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    if (isKinematic) return;
    wake_ = true;
    float m = mass > 0 ? mass : 1;
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            // Scaled by mass so it can share one sum with plain forces: an acceleration of 3 on
            // mass 2 adds 6.
            force_ += f * m;
            break;
        case ForceMode::Impulse:
            // Takes effect immediately: an impulse of 10 on mass 2 adds 5 to the velocity.
            velocity_ += f / m;
            break;
        case ForceMode::VelocityChange:
            velocity_ += f;
            break;
    }
}

void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) {
    addForce(transform().rotation() * f, mode);
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    if (isKinematic) return;
    wake_ = true;
    // The inertia lives in Bullet; torques go there at the next step, direct changes here.
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            // Kept apart from torque_, since turning it into a torque would need the inertia.
            angularAccel_ += t;
            break;
        case ForceMode::Impulse:
            torqueImpulse_ += t;
            break;
        case ForceMode::VelocityChange:
            angularVelocity_ += t;
            break;
    }
}

// The push fades linearly with distance: force 100, radius 4 and distance 1 give 75. A radius of
// zero or less means no limit and no fading.
void Rigidbody::addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
    // Lowering the centre tilts the push upward; distance and fading are measured from this
    // lowered point too.
    Vec3 from = center - Vec3{0, upwardsModifier, 0};
    Vec3 d = position() - from;
    float dist = math::magnitude(d);
    if (radius > 0 && dist > radius) return;
    float scale = radius > 0 ? 1 - dist / radius : 1;
    // At the centre itself there is no direction to normalise, so the push goes straight up.
    Vec3 dir = dist > 1e-5f ? d / dist : math::kUp;
    addForce(dir * (force * scale), mode);
}

Vec3 Rigidbody::position() const {
    return transform().position();
}
void Rigidbody::setPosition(Vec3 p) {
    wake_ = true;
    transform().setPosition(p);
}
Quat Rigidbody::rotation() const {
    return transform().rotation();
}
void Rigidbody::setRotation(Quat q) {
    wake_ = true;
    transform().setRotation(q);
}

std::string Rigidbody::dumpState() const {
    return fmt::format("v={} {}{}", math::toString(velocity_), isKinematic ? "kinematic" : "dynamic",
                       useGravity ? "" : " no-gravity");
}

// ---- Collider

void Collider::onEnable() {
    if (auto* p = world().service<PhysicsWorld>()) p->add(*this);
}

void Collider::onDisable() {
    if (reg_.physics) reg_.physics->remove(*this);
}

// Searches this object first, then its ancestors, and the nearest usable body wins. A disabled or
// destroyed body is passed over, so the collider may then belong to one higher up.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->isDestroyed() && rb->isActiveAndEnabled())
                return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const CollisionShape s = worldShape();
    const Bounds local = s.localBounds();
    const Quat q = t.rotation();
    Bounds b;
    b.center = t.position() + q * (center * t.lossyScale() + local.center);
    // Turning a sphere changes nothing, and the sum below would inflate its box.
    if (s.kind == CollisionShape::Kind::Sphere) return {b.center, Vec3{s.radius}};
    glm::mat3 r = glm::mat3_cast(q);
    // Each world extent sums the local extents weighted by the absolute rotation terms: extents
    // (1, 0.5, 2) turned 90 degrees about Y become (2, 0.5, 1).
    for (int i = 0; i < 3; ++i)
        b.extents[i] = std::abs(r[0][i]) * local.extents.x + std::abs(r[1][i]) * local.extents.y +
                       std::abs(r[2][i]) * local.extents.z;
    return b;
}

ColliderShape BoxCollider::worldShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // size is the full edge length, hence the half; absolute values keep mirrored objects
    // positive.
    s.halfExtents = glm::abs(size * absScale(transform())) * 0.5f;
    return s;
}

ColliderShape SphereCollider::worldShape() const {
    Vec3 sc = absScale(transform());
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    s.radius = std::abs(radius) * std::max({sc.x, sc.y, sc.z});
    return s;
}

ColliderShape CapsuleCollider::worldShape() const {
    Vec3 sc = absScale(transform());
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    // An axis outside 0 to 2 falls back to Y, which also keeps the indexing below in range.
    s.axis = direction < 0 || direction > 2 ? 1 : direction;
    int a = (s.axis + 1) % 3, b = (s.axis + 2) % 3;
    s.radius = std::abs(radius) * std::max(sc[a], sc[b]);
    // Height includes both caps, so it never drops below the diameter. Radius 0.5 and height 2
    // along Y at scale (3, 1, 1) give radius 1.5 and height 3.
    s.height = std::max(std::abs(height) * sc[s.axis], 2 * s.radius);
    return s;
}

ColliderShape MeshCollider::worldShape() const {
    CollisionShape s;
    s.kind = CollisionShape::Kind::Mesh;
    s.mesh = mesh;
    s.scale = absScale(transform());
    return s;
}

ColliderShape TerrainCollider::worldShape() const {
    CollisionShape s;
    s.kind = CollisionShape::Kind::Heightfield;
    s.heightfield = heightfield;
    s.scale = absScale(transform());
    return s;
}

std::optional<float> TerrainCollider::heightAt(float x, float z) const {
    if (!heightfield) return std::nullopt;
    const Transform& t = transform();
    const Vec3 sc = absScale(t);
    const Vec3 origin = t.position() + t.rotation() * (center * t.lossyScale());
    // Guards the divisions below; written as a negation so that a NaN scale is refused as well.
    if (!(sc.x > 0 && sc.z > 0)) return std::nullopt;
    auto h = heightfield->heightAt((x - origin.x) / sc.x, (z - origin.z) / sc.z);
    if (!h) return std::nullopt;
    // With origin.y 1 and vertical scale 2, a sample of 1.5 gives a world height of 4.
    return origin.y + *h * sc.y;
}

// Parts scale with the object along its axes: exact for a uniform scale or unturned parts.
ColliderShape CompoundCollider::worldShape() const {
    const Vec3 sc = absScale(transform());
    CollisionShape s;
    s.kind = CollisionShape::Kind::Compound;
    s.parts.reserve(parts.size());
    // Copies each part, because scaling the stored ones would compound with every call.
    for (CollisionShape::Part p : parts) {
        // Offsets use the signed scale, so a mirrored object mirrors its layout, while part sizes
        // below use the absolute one.
        p.position *= transform().lossyScale();
        CollisionShape& ps = p.shape;
        switch (ps.kind) {
            case CollisionShape::Kind::Box:
                ps.halfExtents = glm::abs(ps.halfExtents * sc);
                break;
            case CollisionShape::Kind::Sphere:
                ps.radius = std::abs(ps.radius) * std::max({sc.x, sc.y, sc.z});
                break;
            case CollisionShape::Kind::Capsule: {
                ps.axis = ps.axis < 0 || ps.axis > 2 ? 1 : ps.axis;
                int a = (ps.axis + 1) % 3, b = (ps.axis + 2) % 3;
                ps.radius = std::abs(ps.radius) * std::max(sc[a], sc[b]);
                ps.height = std::max(std::abs(ps.height) * sc[ps.axis], 2 * ps.radius);
                break;
            }
            case CollisionShape::Kind::Mesh:
            case CollisionShape::Kind::Heightfield:
                ps.scale *= sc;
                break;
            case CollisionShape::Kind::Compound:
                break;  // refused when built
        }
        s.parts.push_back(std::move(p));
    }
    return s;
}

}  // namespace pf
