#pragma once
// The physics world's internals, for the files of this folder only.
// The physics world on Bullet. Bullet objects:
// - each Rigidbody is one btRigidBody whose compound shape holds the solid colliders on its
//   object and children (centre of mass at the object's origin);
// - every other collider (static ones, and triggers whether or not a body carries them) is
//   its own btCollisionObject that follows its Transform.
// Trigger and collision pairs are read from the narrow phase's contact manifolds after the
// step and tracked per collider pair, so that enter/stay/exit can be told apart.
// Bodies sleep by Bullet's own deactivation; our writes wake them (see wake()), and a pair of
// which neither side is awake keeps its manifold as it was, so resting contacts still report.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace pf {
namespace detail {

// A contact point this close (or overlapping) counts as touching.
constexpr float kTouchSlop = 0.01f;
// Bullet multiplies the two frictions; this gives the usual 0.6 between two default surfaces.
constexpr float kFriction = 0.7746f;
constexpr float kMaxRayLength = 1e6f;
// A kinematic body moved farther than this in one step was put there, not driven: it gets
// no velocity from the jump (which would fling whatever it touches).
constexpr float kKinematicJump = 1.0f;
// Below these speeds for Bullet's time to sleep (two seconds) a body falls asleep. Bullet's
// defaults (0.8 m/s, 1 rad/s) would stop a toy still rolling across the floor.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.1f;
// A static collider that appears, moves or goes wakes the sleeping bodies this near its box.
constexpr float kWakeMargin = 0.05f;
// A child collider moved by less than this against its body (squared, in m²; or turned by
// less than about 0.001°) has only been worked out again: it wakes nothing.
constexpr float kShiftSq = 1e-10f;

inline bool sameTurn(const btQuaternion& a, const btQuaternion& b) {
    const btQuaternion d = a.inverse() * b;
    return d.x() * d.x() + d.y() * d.y() + d.z() * d.z() < kShiftSq;
}

enum Owner : int { kNone = 0, kOwnObject = 1, kBody = 2, kProbe = 3 };

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

inline btTransform colliderPose(const Collider& c) {
    const Transform& t = c.transform();
    Quat q = t.rotation();
    Vec3 p = t.position() + q * (c.center * t.lossyScale());
    return btTransform(toBt(q), toBt(p));
}

// A Bullet shape with what it reads from: a compound's parts, a mesh's index arrays, the shared
// mesh and heightfield data (destroyed after the shape, in reverse order of the members).
struct BuiltShape {
    std::vector<std::shared_ptr<const void>> data;
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshArrays;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::unique_ptr<btCollisionShape> shape;

    btCollisionShape* get() const { return shape.get(); }
    explicit operator bool() const { return shape != nullptr; }
};

// Bullet's shape for a collider's world-unit shape (shape.cpp). Bad mesh or heightfield data
// gives an empty shape, with an error.
BuiltShape makeShape(const CollisionShape& s);

inline btVector3 linearFactor(RigidbodyConstraints c) {
    using C = RigidbodyConstraints;
    return {hasAll(c, C::FreezePositionX) ? 0.0f : 1.0f, hasAll(c, C::FreezePositionY) ? 0.0f : 1.0f,
            hasAll(c, C::FreezePositionZ) ? 0.0f : 1.0f};
}
inline btVector3 angularFactor(RigidbodyConstraints c) {
    using C = RigidbodyConstraints;
    return {hasAll(c, C::FreezeRotationX) ? 0.0f : 1.0f, hasAll(c, C::FreezeRotationY) ? 0.0f : 1.0f,
            hasAll(c, C::FreezeRotationZ) ? 0.0f : 1.0f};
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
std::shared_ptr<T> keepAlive(T& o) {
    return std::static_pointer_cast<T>(static_cast<Object&>(o).shared_from_this());
}
struct ColliderSlot {
    Collider* col = nullptr;
    Ref<Collider> ref;  // to tell, at teardown, whether `col` still lives
    uint64_t serial = 0;
    bool built = false;
    BodySlot* body = nullptr;  // the body carrying it (solid child or trigger), or nullptr when static
    bool trigger = false;
    ColliderShape shape;
    int layer = 0;
    BuiltShape btShape;
    std::unique_ptr<btCollisionObject> object;      // own object: static colliders and every trigger
    btTransform pose = btTransform::getIdentity();  // own: world pose; child: relative to the body
    // What `pose` was last worked out from (transform world versions, centre): while they read
    // the same, working it out again gives the same pose, so the push skips it.
    bool poseKnown = false;
    uint64_t poseVersion = 0, poseBodyVersion = 0;
    Vec3 poseCenter{0};
    bool moved = false;  // own object placed anew since the last step: its pairs meet in it
    bool isChild() const { return body && !trigger; }
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    Ref<Rigidbody> ref;
    uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderSlot*> children;  // solid colliders; index = compound child index
    bool inWorld = false;
    bool dirty = true;  // compound or mass needs rebuilding
    bool kinematic = false;
    float mass = 1;
    int layer = 0;
    bool placed = false;
    Vec3 lastPos{0};  // the Transform as last pushed or written back; a difference is a teleport
    Quat lastRot{1, 0, 0, 0};
    uint64_t lastVersion = 0;  // the Transform's world version when lastPos and lastRot were read from it
    Vec3 stepVelocity{0};      // for relative velocities: before the solver (dynamic), or as moved (kinematic)
};

}  // namespace detail

// The folder's files name the helpers above unqualified, as one file did.
using namespace detail;

struct PhysicsWorld::Impl {
    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return impl->pairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    struct Side {
        std::shared_ptr<Collider> col;
        std::shared_ptr<GameObject> go;
        std::shared_ptr<GameObject> bodyGo;  // the body's object when it is not the collider's
        Ref<Rigidbody> rb;
    };
    struct RawContact {
        Vec3 onA, onB, normalOnB;  // normal points from B toward A
        float distance;
    };
    using PairKey = std::tuple<uint64_t, uint64_t, bool>;  // serials (low, high), trigger pair
    struct Pair {
        Side a, b;
        Vec3 relVel{0};  // b's velocity minus a's
    };
    enum class Phase { Enter, Stay, Exit };
    struct Event {
        Phase phase;
        bool trigger;
        Side a, b;
        Vec3 relVel{0};
        std::vector<RawContact> contacts;
    };

    // Own objects sleep, so that Bullet's per-step bounds update passes them by (the push updates
    // the bounds of one that moved). A pair meets while a side is awake: a body that Bullet has
    // not put to sleep, or an own object carried by one (a static collider that moves wakes the
    // bodies around it instead).
    struct Dispatcher : btCollisionDispatcher {
        using btCollisionDispatcher::btCollisionDispatcher;
        int tests = 0;
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            if (!awake(a) && !awake(b)) return false;
            if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
            ++tests;
            return true;
        }
    };

    explicit Impl(PhysicsWorld& o) : owner(o) {
        filter.impl = this;
        dyn.getPairCache()->setOverlapFilterCallback(&filter);
        dyn.setGravity(btVector3(0, 0, 0));  // each body gets its own, by its gravity flag
        dyn.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& s : colliders)
            if (s->object) dyn.removeCollisionObject(s->object.get());
        for (auto& b : bodies)
            if (b->inWorld) dyn.removeRigidBody(b->body.get());
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::vector<std::unique_ptr<ColliderSlot>> colliders;  // by serial
    std::vector<std::unique_ptr<BodySlot>> bodies;         // by serial
    std::vector<BuiltShape> graveyard;                     // shapes a compound may still name
    uint64_t nextSerial = 0;
    int pairTests = 0;      // in the last step
    bool ownMoved = false;  // some collider's own object was placed anew since the last step
    bool matrixChanged = false;
    bool membersChanged = true;  // a collider or body came or went since the last refresh
    std::map<PairKey, Pair> pairs;
    std::vector<Event> pendingExits;  // from colliders that left between steps
    std::vector<std::shared_ptr<Component>> receiversScratch;

    // ---- lookups

    static Owner ownerOf(const btCollisionObject* o) { return static_cast<Owner>(o->getUserIndex()); }

    static bool awake(const btCollisionObject* o);

    static void wake(BodySlot& b);

    // Wakes the sleeping bodies whose box comes near `o`'s as it is placed now: Bullet wakes
    // nothing for a static object that appears, moves or goes.
    void wakeAround(const btCollisionObject& o);

    ColliderSlot* resolve(const btCollisionObject* o, int childIndex) const;

    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;

    template <class Slot>
    static void insertBySerial(std::vector<std::unique_ptr<Slot>>& v, std::unique_ptr<Slot> s) {
        auto at = std::lower_bound(v.begin(), v.end(), s->serial,
                                   [](const std::unique_ptr<Slot>& e, uint64_t k) { return e->serial < k; });
        v.insert(at, std::move(s));
    }

    // ---- registration

    void addCollider(Collider& c, detail::Registration<ColliderSlot>& reg);

    void removeCollider(ColliderSlot& s);

    void addBody(Rigidbody& rb, detail::Registration<BodySlot>& reg);

    void removeBody(BodySlot& b);

    // ---- building

    void unbuild(ColliderSlot& s);

    void build(ColliderSlot& s, BodySlot* home, bool trigger, const ColliderShape& shape, int layer);

    static void notePose(ColliderSlot& s, uint64_t bodyVersion);
    static bool poseCurrent(const ColliderSlot& s, uint64_t bodyVersion);
    static void noteBodyPose(BodySlot& b);

    void readdOwn(ColliderSlot& s);

    btTransform bodyPose(const Rigidbody& rb) const;

    void applyMass(BodySlot& b);

    // Rebuilds the compound from the body's children and puts the body (back) into the world,
    // which also drops its old contact manifolds.
    void rebuildBody(BodySlot& b);

    // Collider::attachedRigidbody for every collider of one step: the bodies that count (alive,
    // active, enabled; an object's first) are found once from the world's kept list of bodies,
    // and a collider's object and parents are looked up among them.
    struct AttachedBodies {
        const World* world = nullptr;
        std::vector<std::pair<const GameObject*, Rigidbody*>> live;

        void collect(const World& w) {
            world = &w;
            live.clear();
            for (Component* c : w.componentsWhere(&World::isA<Rigidbody>)) {
                if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
                const GameObject* go = &c->gameObject();
                if (std::none_of(live.begin(), live.end(), [&](const auto& e) { return e.first == go; }))
                    live.emplace_back(go, static_cast<Rigidbody*>(c));
            }
        }
        Rigidbody* of(const Collider& c) {
            if (&c.world() != world) collect(c.world());
            for (const Transform* t = &c.transform(); t; t = t->parent())
                for (const auto& [go, rb] : live)
                    if (go == &t->gameObject()) return rb;
            return nullptr;
        }
    };

    // Colliders follow their component's current kind, shape, trigger flag, body and layer.
    void refreshStructure();

    // Moves Bullet's objects to where the Transforms are now. Poses are worked out only for
    // transforms whose world version moved on since they last were.
    void pushPoses();

    // Steps pick up every change of shape, trigger flag, layer and parent; queries, to stay
    // cheap, only new and removed members and the Transforms' poses (layers and trigger
    // flags they test as they are now).
    void prepare(bool full);

    // ---- stepping

    void beforeSimulate(float dt);

    void writeBack();

    Side sideOf(const ColliderSlot& s) const;

    static Vec3 velocityOf(const ColliderSlot& s) { return s.body ? s.body->stepVelocity : Vec3{0}; }

    bool reports(const ColliderSlot& a, const ColliderSlot& b, bool trigger) const;

    // One touching point of a pair as Bullet's manifolds hold it, kept between steps so that
    // gathering them allocates nothing once the buffer has grown.
    struct Touch {
        PairKey key;
        ColliderSlot *a, *b;
        RawContact contact;
    };
    struct Found {
        PairKey key;
        ColliderSlot *a, *b;
        size_t from, to;  // its points in `touches`
    };
    std::vector<Touch> touches;
    std::vector<Found> found;

    std::vector<Event> collectEvents();

    static Component::ContactHook hookOf(const Event& e);

    // Whether some component on the side may hear the report (a resting contact reports every step).
    static bool anyHears(const Side& self, Component::ContactHook hook);

    void sendTo(const Side& self, const Side& other, const Event& e, bool flip);

    void step(float dt);

    // ---- queries

    bool accepts(const ColliderSlot& s, int mask, TriggerQuery q) const;
    bool acceptsObject(const btCollisionObject* o, int mask, TriggerQuery q) const;

    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl* impl;
        int mask;
        TriggerQuery query;
        bool all;
        Vec3 from, dir;
        float length;
        RaycastHit best;
        bool hit = false;
        std::vector<std::pair<uint64_t, RaycastHit>> hits;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl->acceptsObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, query);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderSlot* s = impl->resolve(r.m_collisionObject, index);
            if (!s || !impl->accepts(*s, mask, query)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            RaycastHit h;
            h.distance = r.m_hitFraction * length;
            h.point = from + dir * h.distance;
            h.normal = math::normalized(toVec(n));
            h.collider = Ref<Collider>(s->col);
            if (all) {
                hits.emplace_back(s->serial, h);
                return m_closestHitFraction;
            }
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = h;
            hit = true;
            return r.m_hitFraction;
        }
    };

    bool castRay(const Ray& ray, float maxDistance, int mask, TriggerQuery q, RayCallback& cb);

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const Impl* impl;
        const btCollisionObject* probe;
        int mask;
        TriggerQuery query;
        std::vector<ColliderSlot*> found;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl->acceptsObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, query);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > 0) return 0;
            bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            ColliderSlot* s = impl->resolve(other, probeFirst ? index1 : index0);
            if (s && impl->accepts(*s, mask, query) && std::find(found.begin(), found.end(), s) == found.end())
                found.push_back(s);
            return 0;
        }
    };
};

// Small and on every pair or collider of a step: inline.

inline bool PhysicsWorld::Impl::awake(const btCollisionObject* o) {
    switch (ownerOf(o)) {
        case kBody:
            return o->isActive();
        case kOwnObject: {
            const auto* s = static_cast<const ColliderSlot*>(o->getUserPointer());
            return s->moved || (s->body && s->body->body && s->body->body->isActive());
        }
        default:
            return true;
    }
}

inline void PhysicsWorld::Impl::wake(BodySlot& b) {
    if (b.body) b.body->activate(true);  // forced: kinematic bodies sleep too
}

inline ColliderSlot* PhysicsWorld::Impl::resolve(const btCollisionObject* o, int childIndex) const {
    switch (ownerOf(o)) {
        case kOwnObject:
            return static_cast<ColliderSlot*>(o->getUserPointer());
        case kBody: {
            auto* b = static_cast<BodySlot*>(o->getUserPointer());
            if (b->children.empty()) return nullptr;
            if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return b->children.front();
            return b->children[static_cast<size_t>(childIndex)];
        }
        default:
            return nullptr;
    }
}

inline bool PhysicsWorld::Impl::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    auto info = [](const btCollisionObject* o, const BodySlot*& body, int& layer) {
        if (ownerOf(o) == kOwnObject) {
            auto* s = static_cast<const ColliderSlot*>(o->getUserPointer());
            body = s->body;
            layer = s->layer;
            return true;
        }
        if (ownerOf(o) == kBody) {
            body = static_cast<const BodySlot*>(o->getUserPointer());
            layer = body->layer;
            return true;
        }
        return false;
    };
    const BodySlot *ba = nullptr, *bb = nullptr;
    int la = 0, lb = 0;
    if (!info(a, ba, la) || !info(b, bb, lb)) return false;
    if (!ba && !bb) return false;  // two static colliders never meet
    if (ba == bb) return false;    // parts of one body
    return !owner.getIgnoreLayerCollision(la, lb);
}

inline void PhysicsWorld::Impl::notePose(ColliderSlot& s, uint64_t bodyVersion) {
    s.poseKnown = true;
    s.poseVersion = s.col->transform().worldVersion();
    s.poseBodyVersion = bodyVersion;
    s.poseCenter = s.col->center;
}

inline bool PhysicsWorld::Impl::poseCurrent(const ColliderSlot& s, uint64_t bodyVersion) {
    return s.poseKnown && s.poseBodyVersion == bodyVersion && s.poseVersion == s.col->transform().worldVersion() &&
           sameBits(s.poseCenter, s.col->center);
}

inline void PhysicsWorld::Impl::noteBodyPose(BodySlot& b) {
    b.lastPos = b.rb->transform().position();
    b.lastRot = b.rb->transform().rotation();
    b.lastVersion = b.rb->transform().worldVersion();
}

inline btTransform PhysicsWorld::Impl::bodyPose(const Rigidbody& rb) const {
    return btTransform(toBt(rb.transform().rotation()), toBt(rb.transform().position()));
}

inline bool PhysicsWorld::Impl::reports(const ColliderSlot& a, const ColliderSlot& b, bool trigger) const {
    if (owner.getIgnoreLayerCollision(a.col->gameObject().layer, b.col->gameObject().layer)) return false;
    if (trigger) return a.body || b.body;  // a body of any kind meets a trigger
    return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

inline bool PhysicsWorld::Impl::accepts(const ColliderSlot& s, int mask, TriggerQuery q) const {
    if (q == TriggerQuery::Ignore && s.col->isTrigger) return false;
    return Layers::inMask(s.col->gameObject().layer, mask);
}

inline bool PhysicsWorld::Impl::acceptsObject(const btCollisionObject* o, int mask, TriggerQuery q) const {
    switch (ownerOf(o)) {
        case kOwnObject:
            return accepts(*static_cast<const ColliderSlot*>(o->getUserPointer()), mask, q);
        case kBody:
            for (const ColliderSlot* s : static_cast<const BodySlot*>(o->getUserPointer())->children)
                if (accepts(*s, mask, q)) return true;
            return false;
        default:
            return false;
    }
}

}  // namespace pf
