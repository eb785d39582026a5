#pragma once
// Physics: named layers and tags, rigid bodies, colliders (box, sphere, capsule, mesh, terrain,
// compound) over one shape description, trigger and collision callbacks, ray casts and sphere
// overlaps, on Bullet.
// The runtime owns one PhysicsWorld, attaches it to the world (which registers it as a service)
// and calls step() once per fixed step, right after world.fixedUpdate().
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/time/time.h"

namespace pf {

class World;
class Rigidbody;
class PhysicsWorld;

// ---- layers and tags

constexpr int kLayerCount = 32;
constexpr int kAllLayers = -1;
// What a ray sees when the call names no mask: everything but "Ignore Raycast".
constexpr int kDefaultRaycastLayers = ~(1 << 2);

// Named layers. The engine names the layers every project has; the game registers its own
// names and numbers at start-up, so a name nobody registered is refused wherever it is used.
namespace Layers {
constexpr int kDefault = 0;
constexpr int kTransparentFX = 1;
constexpr int kIgnoreRaycast = 2;
constexpr int kWater = 4;
constexpr int kUI = 5;

// Names `layer`. Registering a pair that is already there does nothing; a second name for a
// number, a second number for a name, an empty name or a number outside 0…31 is refused
// with an error. True when the pair is in the table afterwards.
bool registerLayer(int layer, std::string_view name);
// Back to the built-in layers only (tests that bring a table of their own).
void resetToBuiltIns();

// -1 (with a warning) for a name not in the table.
int nameToLayer(std::string_view name);
// "" for an unnamed or out-of-range index.
std::string_view layerToName(int layer);
// Bit mask of the named layers; unknown names are logged and left out.
int mask(std::initializer_list<std::string_view> names);
constexpr int bit(int layer) {
    return layer >= 0 && layer < kLayerCount ? 1 << layer : 0;
}
constexpr bool inMask(int layer, int layerMask) {
    return (bit(layer) & layerMask) != 0;
}
}  // namespace Layers

// Tags stay plain strings on GameObject; this is the list the scenes may use: the built-in
// ones ("Untagged", "MainCamera", "Player", …) and those the game registers.
namespace Tags {
// Adds the tags not known yet; an empty name is refused with an error. False when any was refused.
bool registerTags(std::initializer_list<std::string_view> tags);
bool registerTags(std::span<const std::string_view> tags);
void resetToBuiltIns();
bool isKnown(std::string_view tag);
const std::vector<std::string_view>& all();
}  // namespace Tags

// ---- shapes and results

// Triangles in a collider's own frame (before its Transform's scale).
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle, into `vertices`
};

// Heights on a regular grid in a collider's own frame: sample (column c, row r) stands at
// x = c * cellSize, z = r * cellSize, y = heights[r * columns + c]. Each cell is two triangles
// split along the diagonal from (c + 1, r) to (c, r + 1), the way Bullet splits them.
struct Heightfield {
    int columns = 0;  // samples along x, at least 2
    int rows = 0;     // samples along z, at least 2
    float cellSize = 1;
    std::vector<float> heights;

    bool valid() const;
    // The surface's height at (x, z) in the grid's frame; nullopt off the grid (or when invalid).
    std::optional<float> heightAt(float x, float z) const;
};

// One description of a collision shape, in world units about its collider's pose (the
// Transform's scale applied). It yields the Bullet shape the physics world simulates and the
// triangles navigation bakes. Mesh and heightfield data are shared, compared by identity.
// Mesh and heightfield shapes are for static and kinematic objects: Bullet gives a concave
// shape no mass properties, so a dynamic body should carry convex parts only.
struct CollisionShape {
    enum class Kind { Box, Sphere, Capsule, Mesh, Heightfield, Compound };
    struct Part;

    Kind kind = Kind::Box;
    Vec3 halfExtents{0.5f};                          // box
    float radius = 0.5f;                             // sphere, capsule
    float height = 2;                                // capsule, end to end
    int axis = 1;                                    // capsule: 0 x, 1 y, 2 z
    std::shared_ptr<const TriangleMesh> mesh;        // mesh
    std::shared_ptr<const Heightfield> heightfield;  // heightfield
    Vec3 scale{1};                                   // mesh, heightfield: applied to their data
    std::vector<Part> parts;                         // compound

    static CollisionShape box(Vec3 halfExtents);
    static CollisionShape sphere(float radius);
    static CollisionShape capsule(float radius, float height, int axis = 1);

    bool operator==(const CollisionShape& o) const;
    bool sameData(const CollisionShape& o) const;  // mesh, heightfield, scale and parts

    // The box around the shape in its own frame.
    Bounds localBounds() const;
    // Appends the shape's triangles placed at `position`, `rotation` in world space, each wound
    // so that its normal points out of the solid (up, for a heightfield). Spheres and capsules
    // give their box: navigation treats them as the room they take.
    void appendTriangles(Vec3 position, Quat rotation, std::vector<Vec3>& vertices, std::vector<int>& indices) const;
};

// A compound's part: a shape other than a compound, placed in the compound's frame.
struct CollisionShape::Part {
    CollisionShape shape;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    bool operator==(const Part& o) const {
        return position == o.position && rotation == o.rotation && shape == o.shape;
    }
};

// Every step compares each collider's shape with the one built: the primitives' fields first.
inline bool CollisionShape::operator==(const CollisionShape& o) const {
    if (kind != o.kind || halfExtents != o.halfExtents || radius != o.radius || height != o.height || axis != o.axis)
        return false;
    if (kind == Kind::Box || kind == Kind::Sphere || kind == Kind::Capsule) return true;
    return sameData(o);
}

using ColliderShape = CollisionShape;

enum class TriggerQuery { Collide, Ignore };

class Collider;

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Ref<Collider> collider;  // empty when nothing was hit (or the collider is gone)

    Rigidbody* rigidbody() const;
    Transform* transform() const;
    GameObject* gameObject() const;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};        // from the other collider toward this one
    float separation = 0;  // negative while they overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives. Pointers are valid during the callback only; the
// other side may already be destroyed (then only its name, tag and layer are meaningful).
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // its object
    Rigidbody* rigidbody = nullptr;    // its body, if any
    Collider* thisCollider = nullptr;
    Vec3 relativeVelocity{0};  // other body's velocity minus this body's, at the step's start
    std::vector<ContactPoint> contacts;

    Transform* transform() const;
};

// ---- components

namespace detail {
struct BodySlot;
struct ColliderSlot;
// Membership in a PhysicsWorld; a copied component starts unregistered.
template <class Slot>
struct Registration {
    Registration() = default;
    Registration(const Registration&) {}
    Registration& operator=(const Registration&) { return *this; }
    PhysicsWorld* physics = nullptr;
    Slot* slot = nullptr;
    uint64_t serial = 0;  // first registration order, kept across disable/enable
};
}  // namespace detail

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) &
                                             static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr bool hasAll(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) == flags;
}

// A body simulated by the physics world. Its pose is its object's Transform: the world
// writes dynamic bodies back after each step, and moving the Transform teleports the body.
// A body that has been nearly still for a while sleeps (Bullet's own deactivation): it costs
// nothing until a write through this class, a move of its Transform, a change of its colliders
// or a body or collider coming against it wakes it.
// Colliders on the object and its children (down to the next body) are its shape; the
// centre of mass is the object's origin. Disabling the component takes the body out of the
// simulation and leaves its colliders static.
class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;  // linear: v *= 1 / (1 + drag * dt) per step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // moved only by its Transform; still raises triggers and collisions
    RigidbodyConstraints constraints = RigidbodyConstraints::None;  // world axes

    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) {
        velocity_ = v;
        wake_ = true;
    }
    Vec3 angularVelocity() const { return angularVelocity_; }  // radians per second, world axes
    void setAngularVelocity(Vec3 w) {
        angularVelocity_ = w;
        wake_ = true;
    }

    // Asleep since the last step (false out of the simulation); the next step after any write
    // above or below simulates it again.
    bool isSleeping() const;
    void wakeUp() { wake_ = true; }

    // Force and Acceleration act over the next step; Impulse and VelocityChange change the
    // velocity at once. Nothing happens to a kinematic body.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `center`, weaker toward `radius` (radius 0: full force at any distance).
    // `upwardsModifier` moves the apparent centre down, lifting the push.
    void addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    void movePosition(Vec3 p) { setPosition(p); }
    void moveRotation(Quat q) { setRotation(q); }

    std::string dumpState() const override;

private:
    friend class PhysicsWorld;
    void onEnable() override;
    void onDisable() override;

    Vec3 velocity_{0};
    Vec3 angularVelocity_{0};
    Vec3 force_{0};  // world, applied over the next step
    Vec3 torque_{0};
    Vec3 torqueImpulse_{0};
    Vec3 angularAccel_{0};
    bool wake_ = false;  // written to since the last step
    detail::Registration<detail::BodySlot> reg_;
};

// Base of every collider. Lives in the physics world while it is enabled and its object
// active. Without a body among its object and parents it is static; a static collider
// still follows its Transform when code moves it.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0};  // in the object's local frame

    // The enabled body on this object or the nearest parent, or nullptr.
    Rigidbody* attachedRigidbody() const;
    // World-aligned box around the collider.
    Bounds bounds() const;
    virtual ColliderShape worldShape() const = 0;

private:
    friend class PhysicsWorld;
    void onEnable() override;
    void onDisable() override;

    detail::Registration<detail::ColliderSlot> reg_;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1};
    ColliderShape worldShape() const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape worldShape() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // 0 x, 1 y, 2 z
    ColliderShape worldShape() const override;
};

// Triangles in the object's frame; static or kinematic objects only (see CollisionShape).
// Without a mesh it has no shape (an empty mesh: nothing collides with it).
class MeshCollider : public Collider {
public:
    std::shared_ptr<const TriangleMesh> mesh;
    ColliderShape worldShape() const override;
};

// Ground from a heightfield in the object's frame (its first sample at `center`).
class TerrainCollider : public Collider {
public:
    std::shared_ptr<const Heightfield> heightfield;
    ColliderShape worldShape() const override;
    // The ground's world height under world (x, z), for an unrotated terrain; nullopt off it.
    std::optional<float> heightAt(float x, float z) const;
};

// Several shapes as one collider, each part placed in the object's frame (scaled with it).
class CompoundCollider : public Collider {
public:
    std::vector<CollisionShape::Part> parts;
    ColliderShape worldShape() const override;
};

// ---- the world

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Registers as the world's physics service and takes in the colliders and bodies that
    // are already enabled. world.setService(&physics) alone also works for objects enabled
    // afterwards. Destroy the PhysicsWorld before its World, or detach() first.
    void attach(World& world);
    void detach();

    // One fixed step: push moved Transforms in, simulate, write dynamic bodies back, then
    // the trigger and collision callbacks (exits of colliders that left meanwhile first).
    void step(float dt = GameClock::kFixedStep);

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g) { gravity_ = g; }

    // Layer pairs that neither collide nor report (both directions).
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;

    // Queries see the Transforms as they are now.
    bool raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q);
    std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance, int layerMask, TriggerQuery q);
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, int layerMask, TriggerQuery q);

    // Number of colliders and bodies in the simulation (for dumps and tests).
    int colliderCount() const;
    int bodyCount() const;
    // Bodies not asleep, and the collider pairs the last step tested (a pair of which no side
    // is awake is not tested: its contacts stay as they were).
    int awakeBodyCount() const;
    int lastStepPairTests() const;

private:
    friend class Rigidbody;
    friend class Collider;
    struct Impl;

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);

    std::unique_ptr<Impl> impl_;
    World* world_ = nullptr;
    Vec3 gravity_{0, -9.81f, 0};
    uint32_t ignoreMatrix_[kLayerCount] = {};
};

// Queries against the current world's physics service (the runtime registers it).
// Fallback (World::serviceOr): an empty physics world owned by the world; queries hit nothing, settings stick.
namespace Physics {
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool raycast(const Ray& ray, RaycastHit& out, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
             TriggerQuery q = TriggerQuery::Collide);
bool raycast(Vec3 origin, Vec3 direction, RaycastHit& out, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers, TriggerQuery q = TriggerQuery::Collide);
// Every hit along the ray, nearest first.
std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                                   TriggerQuery q = TriggerQuery::Collide);
// Colliders touching the sphere, in registration order.
std::vector<Collider*> overlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                     TriggerQuery q = TriggerQuery::Collide);
Vec3 gravity();
void setGravity(Vec3 g);
void ignoreLayerCollision(int a, int b, bool ignore = true);
bool getIgnoreLayerCollision(int a, int b);
}  // namespace Physics

}  // namespace pf
