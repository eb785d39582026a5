// The physics world on Bullet. Bullet objects:
// - each Rigidbody is one btRigidBody whose compound shape holds the solid colliders on its
//   object and children (centre of mass at the object's origin);
// - every other collider (static ones, and triggers whether or not a body carries them) is
//   its own btCollisionObject that follows its Transform.
// Trigger and collision pairs are read from the narrow phase's contact manifolds after the
// step and tracked per collider pair, so that enter/stay/exit can be told apart.
// Bodies sleep by Bullet's own deactivation; our writes wake them (see wake()), and a pair of
// which neither side is awake keeps its manifold as it was, so resting contacts still report.
#include "platform/core/world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace pf {
namespace {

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

bool sameTurn(const btQuaternion& a, const btQuaternion& b) {
    const btQuaternion d = a.inverse() * b;
    return d.x() * d.x() + d.y() * d.y() + d.z() * d.z() < kShiftSq;
}

enum Owner : int { kNone = 0, kOwnObject = 1, kBody = 2, kProbe = 3 };

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

btTransform colliderPose(const Collider& c) {
    const Transform& t = c.transform();
    Quat q = t.rotation();
    Vec3 p = t.position() + q * (c.center * t.lossyScale());
    return btTransform(toBt(q), toBt(p));
}

std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s) {
    constexpr float kMin = 1e-4f;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 he = glm::max(s.halfExtents, Vec3{kMin});
            auto box = std::make_unique<btBoxShape>(toBt(he));
            box->setMargin(std::min(0.04f, std::min({he.x, he.y, he.z}) * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.radius, kMin));
        case ColliderShape::Kind::Capsule: {
            float r = std::max(s.radius, kMin);
            float h = std::max(0.0f, s.height - 2 * r);  // Bullet counts the cylinder only
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return std::make_unique<btSphereShape>(kMin);
}

btVector3 linearFactor(RigidbodyConstraints c) {
    using C = RigidbodyConstraints;
    return {hasAll(c, C::FreezePositionX) ? 0.0f : 1.0f, hasAll(c, C::FreezePositionY) ? 0.0f : 1.0f,
            hasAll(c, C::FreezePositionZ) ? 0.0f : 1.0f};
}
btVector3 angularFactor(RigidbodyConstraints c) {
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

}  // namespace

namespace detail {

struct ColliderSlot {
    Collider* col = nullptr;
    Ref<Collider> ref;  // to tell, at teardown, whether `col` still lives
    uint64_t serial = 0;
    bool built = false;
    BodySlot* body = nullptr;  // the body carrying it (solid child or trigger), or nullptr when static
    bool trigger = false;
    ColliderShape shape;
    int layer = 0;
    std::unique_ptr<btCollisionShape> btShape;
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

using detail::BodySlot;
using detail::ColliderSlot;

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

    std::vector<std::unique_ptr<ColliderSlot>> colliders;      // by serial
    std::vector<std::unique_ptr<BodySlot>> bodies;             // by serial
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;  // shapes a compound may still name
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

    static bool awake(const btCollisionObject* o) {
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

    static void wake(BodySlot& b) {
        if (b.body) b.body->activate(true);  // forced: kinematic bodies sleep too
    }

    // Wakes the sleeping bodies whose box comes near `o`'s as it is placed now: Bullet wakes
    // nothing for a static object that appears, moves or goes.
    void wakeAround(const btCollisionObject& o) {
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        const btVector3 margin(kWakeMargin, kWakeMargin, kWakeMargin);
        lo -= margin;
        hi += margin;
        auto near = [&](const btCollisionObject& other) {
            btVector3 olo, ohi;
            other.getCollisionShape()->getAabb(other.getWorldTransform(), olo, ohi);
            return TestAabbAgainstAabb2(lo, hi, olo, ohi);
        };
        for (auto& b : bodies)
            if (b->inWorld && !b->body->isActive() && near(*b->body)) wake(*b);
        // A body's triggers reach beyond its own box (the pet's touch zones).
        for (auto& c : colliders)
            if (c->object && c->body && c->body->inWorld && !c->body->body->isActive() && near(*c->object))
                wake(*c->body);
    }

    ColliderSlot* resolve(const btCollisionObject* o, int childIndex) const {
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

    bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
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

    template <class Slot>
    static void insertBySerial(std::vector<std::unique_ptr<Slot>>& v, std::unique_ptr<Slot> s) {
        auto at = std::lower_bound(v.begin(), v.end(), s->serial,
                                   [](const std::unique_ptr<Slot>& e, uint64_t k) { return e->serial < k; });
        v.insert(at, std::move(s));
    }

    // ---- registration

    void addCollider(Collider& c, detail::Registration<ColliderSlot>& reg) {
        if (reg.slot) return;
        if (!reg.serial) reg.serial = ++nextSerial;
        auto s = std::make_unique<ColliderSlot>();
        s->col = &c;
        s->ref = Ref<Collider>(&c);
        s->serial = reg.serial;
        reg.slot = s.get();
        reg.physics = &owner;
        insertBySerial(colliders, std::move(s));
        membersChanged = true;
    }

    void removeCollider(ColliderSlot& s) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            auto [lo, hi, trig] = it->first;
            if (lo == s.serial || hi == s.serial) {
                pendingExits.push_back({Phase::Exit, trig, it->second.a, it->second.b, it->second.relVel, {}});
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        BodySlot* body = s.isChild() ? s.body : nullptr;
        unbuild(s);
        if (body) rebuildBody(*body);
        graveyard.clear();
        std::erase_if(colliders, [&](const std::unique_ptr<ColliderSlot>& e) { return e.get() == &s; });
    }

    void addBody(Rigidbody& rb, detail::Registration<BodySlot>& reg) {
        if (reg.slot) return;
        if (!reg.serial) reg.serial = ++nextSerial;
        auto b = std::make_unique<BodySlot>();
        b->rb = &rb;
        b->ref = Ref<Rigidbody>(&rb);
        b->serial = reg.serial;
        b->compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->compound.get(), btVector3(1, 1, 1));
        info.m_friction = kFriction;
        info.m_linearDamping = 0;  // drag is applied by hand, with the engine's formula
        info.m_angularDamping = 0;
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserPointer(b.get());
        b->body->setUserIndex(kBody);
        b->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
        b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        reg.slot = b.get();
        reg.physics = &owner;
        insertBySerial(bodies, std::move(b));
        membersChanged = true;
    }

    void removeBody(BodySlot& b) {
        if (b.inWorld) {
            wakeAround(*b.body);  // what rested on it
            dyn.removeRigidBody(b.body.get());
        }
        b.inWorld = false;
        // Its colliders turn static (or move to a parent's body) at the next refresh.
        for (auto& s : colliders)
            if (s->body == &b) {
                if (s->object) dyn.removeCollisionObject(s->object.get());
                s->object.reset();
                s->body = nullptr;
                s->built = false;
            }
        b.body.reset();
        b.compound.reset();
        std::erase_if(bodies, [&](const std::unique_ptr<BodySlot>& e) { return e.get() == &b; });
        membersChanged = true;
    }

    // ---- building

    void unbuild(ColliderSlot& s) {
        if (s.object && !s.body) wakeAround(*s.object);
        if (s.object) dyn.removeCollisionObject(s.object.get());
        s.object.reset();
        if (s.isChild()) {
            auto& ch = s.body->children;
            ch.erase(std::remove(ch.begin(), ch.end(), &s), ch.end());
            s.body->dirty = true;
        }
        if (s.btShape) graveyard.push_back(std::move(s.btShape));
        s.body = nullptr;
        s.built = false;
    }

    void build(ColliderSlot& s, BodySlot* home, bool trigger, const ColliderShape& shape, int layer) {
        s.btShape = makeShape(shape);
        s.shape = shape;
        s.trigger = trigger;
        s.layer = layer;
        s.body = home;
        s.built = true;
        if (s.isChild()) {
            auto& ch = home->children;
            auto at = std::lower_bound(ch.begin(), ch.end(), s.serial,
                                       [](const ColliderSlot* e, uint64_t k) { return e->serial < k; });
            ch.insert(at, &s);
            home->dirty = true;
            return;
        }
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.btShape.get());
        s.object->setUserPointer(&s);
        s.object->setUserIndex(kOwnObject);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.object->setCollisionFlags(flags);
        s.object->forceActivationState(ISLAND_SLEEPING);
        s.object->setFriction(kFriction);
        s.pose = colliderPose(*s.col);
        notePose(s, 0);
        s.object->setWorldTransform(s.pose);
        dyn.addCollisionObject(s.object.get(), -1, -1);
        // What it now overlaps is found by a pair that meets: its body, or the bodies around it.
        if (home)
            wake(*home);
        else
            wakeAround(*s.object);
    }

    static void notePose(ColliderSlot& s, uint64_t bodyVersion) {
        s.poseKnown = true;
        s.poseVersion = s.col->transform().worldVersion();
        s.poseBodyVersion = bodyVersion;
        s.poseCenter = s.col->center;
    }
    static bool poseCurrent(const ColliderSlot& s, uint64_t bodyVersion) {
        return s.poseKnown && s.poseBodyVersion == bodyVersion && s.poseVersion == s.col->transform().worldVersion() &&
               sameBits(s.poseCenter, s.col->center);
    }
    static void noteBodyPose(BodySlot& b) {
        b.lastPos = b.rb->transform().position();
        b.lastRot = b.rb->transform().rotation();
        b.lastVersion = b.rb->transform().worldVersion();
    }

    void readdOwn(ColliderSlot& s) {
        dyn.removeCollisionObject(s.object.get());
        dyn.addCollisionObject(s.object.get(), -1, -1);
    }

    btTransform bodyPose(const Rigidbody& rb) const {
        return btTransform(toBt(rb.transform().rotation()), toBt(rb.transform().position()));
    }

    void applyMass(BodySlot& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.kinematic = rb.isKinematic;
        b.mass = rb.mass;
        float m = rb.mass > 1e-6f ? rb.mass : 1e-6f;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        btVector3 inertia(m, m, m);
        if (!b.children.empty()) b.compound->calculateLocalInertia(m, inertia);
        if (b.kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body.setMassProps(m, inertia);
        }
        body.updateInertiaTensor();
    }

    // Rebuilds the compound from the body's children and puts the body (back) into the world,
    // which also drops its old contact manifolds.
    void rebuildBody(BodySlot& b) {
        if (b.inWorld) dyn.removeRigidBody(b.body.get());
        b.inWorld = false;
        btTransform pose = bodyPose(*b.rb);
        const uint64_t bodyVersion = b.rb->transform().worldVersion();
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        for (ColliderSlot* s : b.children) {
            s->pose = pose.inverse() * colliderPose(*s->col);
            notePose(*s, bodyVersion);
            compound->addChildShape(s->pose, s->btShape.get());
        }
        b.body->setCollisionShape(compound.get());
        b.compound = std::move(compound);
        b.layer = b.rb->gameObject().layer;
        applyMass(b);
        if (!b.placed) {
            b.body->setWorldTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            noteBodyPose(b);
            b.placed = true;
        }
        dyn.addRigidBody(b.body.get(), -1, -1);
        b.inWorld = true;
        b.dirty = false;
        wake(b);
    }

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
    void refreshStructure() {
        AttachedBodies attached;
        for (auto& up : colliders) {
            ColliderSlot& s = *up;
            Collider& c = *s.col;
            Rigidbody* rb = attached.of(c);
            BodySlot* home = rb && rb->reg_.physics == &owner ? rb->reg_.slot : nullptr;
            ColliderShape shape = c.worldShape();
            bool trigger = c.isTrigger;
            int layer = c.gameObject().layer;
            if (!s.built || s.body != home || s.trigger != trigger || !(s.shape == shape)) {
                unbuild(s);
                build(s, home, trigger, shape, layer);
            } else if (s.layer != layer || matrixChanged) {
                s.layer = layer;
                if (s.object)
                    readdOwn(s);
                else if (s.body)
                    s.body->dirty = true;
            }
        }
        for (auto& b : bodies) {
            if (b->rb->gameObject().layer != b->layer || matrixChanged) b->dirty = true;
            if (b->dirty) rebuildBody(*b);
        }
        matrixChanged = false;
        membersChanged = false;
        graveyard.clear();
    }

    // Moves Bullet's objects to where the Transforms are now. Poses are worked out only for
    // transforms whose world version moved on since they last were.
    void pushPoses() {
        for (auto& up : bodies) {
            BodySlot& b = *up;
            Rigidbody& rb = *b.rb;
            const uint64_t version = rb.transform().worldVersion();
            bool moved = false;
            if (version != b.lastVersion) {
                Vec3 p = rb.transform().position();
                Quat q = rb.transform().rotation();
                if (p != b.lastPos || q != b.lastRot) {
                    btTransform pose = bodyPose(rb);
                    b.body->setWorldTransform(pose);
                    // A driven kinematic body keeps its previous pose so that Bullet derives its velocity.
                    if (!b.kinematic || math::distance(p, b.lastPos) > kKinematicJump)
                        b.body->setInterpolationWorldTransform(pose);
                    b.lastPos = p;
                    b.lastRot = q;
                    moved = true;
                }
                b.lastVersion = version;
            }
            bool childMoved = false, childShifted = false;
            bool havePose = false;
            btTransform inverse;
            for (size_t i = 0; i < b.children.size(); ++i) {
                ColliderSlot& s = *b.children[i];
                if (poseCurrent(s, version)) continue;
                if (!havePose) inverse = bodyPose(rb).inverse(), havePose = true;
                btTransform rel = inverse * colliderPose(*s.col);
                notePose(s, version);
                if (rel == s.pose) continue;
                // Worked out again after the body moved, the same child differs in its last bits.
                childShifted = childShifted || rel.getOrigin().distance2(s.pose.getOrigin()) > kShiftSq ||
                               !sameTurn(rel.getRotation(), s.pose.getRotation());
                s.pose = rel;
                b.compound->updateChildTransform(static_cast<int>(i), rel, false);
                childMoved = true;
            }
            if (childMoved) b.compound->recalculateLocalAabb();
            if (moved || childShifted) wake(b);
            if (moved || childMoved) dyn.updateSingleAabb(b.body.get());
        }
        for (auto& up : colliders) {
            ColliderSlot& s = *up;
            if (!s.object || poseCurrent(s, 0)) continue;
            btTransform pose = colliderPose(*s.col);
            notePose(s, 0);
            if (pose == s.pose) continue;
            // Its pairs meet in the next step; a static one also wakes what rested against it
            // where it was and what it comes against, so that they respond.
            s.moved = true;
            ownMoved = true;
            if (!s.body) wakeAround(*s.object);
            s.pose = pose;
            s.object->setWorldTransform(pose);
            dyn.updateSingleAabb(s.object.get());
            if (!s.body) wakeAround(*s.object);
        }
    }

    // Steps pick up every change of shape, trigger flag, layer and parent; queries, to stay
    // cheap, only new and removed members and the Transforms' poses (layers and trigger
    // flags they test as they are now).
    void prepare(bool full) {
        if (full || membersChanged || matrixChanged) refreshStructure();
        pushPoses();
    }

    // ---- stepping

    void beforeSimulate(float dt) {
        for (auto& up : bodies) {
            BodySlot& b = *up;
            Rigidbody& rb = *b.rb;
            btRigidBody& body = *b.body;
            bool changed = std::exchange(rb.wake_, false);
            if (rb.isKinematic != b.kinematic || rb.mass != b.mass) {
                dyn.removeRigidBody(&body);
                applyMass(b);
                dyn.addRigidBody(&body, -1, -1);
                changed = true;
            }
            btVector3 lf = linearFactor(rb.constraints), af = angularFactor(rb.constraints);
            if (lf != body.getLinearFactor() || af != body.getAngularFactor()) changed = true;
            body.setLinearFactor(lf);
            body.setAngularFactor(af);
            if (b.kinematic) {
                if (changed) wake(b);
                rb.force_ = rb.torque_ = rb.torqueImpulse_ = rb.angularAccel_ = Vec3{0};
                continue;
            }
            const btVector3 g = rb.useGravity ? toBt(owner.gravity_) : btVector3(0, 0, 0);
            if (g != body.getGravity()) changed = true;
            if (changed) wake(b);
            body.setGravity(g);
            Vec3 v = rb.velocity_;
            Vec3 w = rb.angularVelocity_ + rb.angularAccel_ * dt;
            if (rb.drag > 0) v *= 1.0f / (1.0f + rb.drag * dt);
            if (rb.angularDrag > 0) w *= 1.0f / (1.0f + rb.angularDrag * dt);
            v *= toVec(lf);
            w *= toVec(af);
            body.setLinearVelocity(toBt(v));
            body.setAngularVelocity(toBt(w));
            body.applyCentralForce(toBt(rb.force_));
            body.applyTorque(toBt(rb.torque_));
            body.applyTorqueImpulse(toBt(rb.torqueImpulse_));
            rb.force_ = rb.torque_ = rb.torqueImpulse_ = rb.angularAccel_ = Vec3{0};
            b.stepVelocity = v;
        }
    }

    void writeBack() {
        using C = RigidbodyConstraints;
        for (auto& up : bodies) {
            BodySlot& b = *up;
            Rigidbody& rb = *b.rb;
            btRigidBody& body = *b.body;
            if (b.kinematic) {
                b.stepVelocity = toVec(body.getLinearVelocity());
                continue;
            }
            btTransform t = body.getWorldTransform();
            Vec3 p = toVec(t.getOrigin());
            Quat q = toQuat(t.getRotation());
            // Frozen axes stay exactly where the step began, whatever the solver did.
            RigidbodyConstraints c = rb.constraints;
            bool fix = false;
            for (int i = 0; i < 3; ++i) {
                auto flag = static_cast<C>(static_cast<uint32_t>(C::FreezePositionX) << i);
                if (hasAll(c, flag) && p[i] != b.lastPos[i]) p[i] = b.lastPos[i], fix = true;
            }
            if (hasAll(c, C::FreezeRotation) && q != b.lastRot) q = b.lastRot, fix = true;
            if (fix) body.setWorldTransform(btTransform(toBt(q), toBt(p)));
            rb.transform().setPosition(p);
            rb.transform().setRotation(q);
            noteBodyPose(b);
            rb.velocity_ = toVec(body.getLinearVelocity());
            rb.angularVelocity_ = toVec(body.getAngularVelocity());
        }
    }

    Side sideOf(const ColliderSlot& s) const {
        Side side;
        side.col = keepAlive(*s.col);
        side.go = keepAlive(s.col->gameObject());
        if (s.body) {
            side.rb = Ref<Rigidbody>(s.body->rb);
            if (&s.body->rb->gameObject() != &s.col->gameObject()) side.bodyGo = keepAlive(s.body->rb->gameObject());
        }
        return side;
    }

    static Vec3 velocityOf(const ColliderSlot& s) { return s.body ? s.body->stepVelocity : Vec3{0}; }

    bool reports(const ColliderSlot& a, const ColliderSlot& b, bool trigger) const {
        if (owner.getIgnoreLayerCollision(a.col->gameObject().layer, b.col->gameObject().layer)) return false;
        if (trigger) return a.body || b.body;  // a body of any kind meets a trigger
        return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
    }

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

    std::vector<Event> collectEvents() {
        touches.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& cp = m->getContactPoint(p);
                if (cp.getDistance() > kTouchSlop) continue;
                ColliderSlot* a = resolve(m->getBody0(), cp.m_index0);
                ColliderSlot* b = resolve(m->getBody1(), cp.m_index1);
                if (!a || !b || a == b) continue;
                RawContact rc{toVec(cp.getPositionWorldOnA()), toVec(cp.getPositionWorldOnB()),
                              toVec(cp.m_normalWorldOnB), cp.getDistance()};
                if (b->serial < a->serial) {
                    std::swap(a, b);
                    std::swap(rc.onA, rc.onB);
                    rc.normalOnB = -rc.normalOnB;
                }
                const bool trigger = a->trigger || b->trigger;
                touches.push_back({{a->serial, b->serial, trigger}, a, b, rc});
            }
        }
        // By pair, each pair's points in the order Bullet gave them.
        std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
        found.clear();
        for (size_t i = 0; i < touches.size();) {
            size_t j = i;
            while (j < touches.size() && touches[j].key == touches[i].key) ++j;
            // The last point's slots, as the map this replaced kept them.
            found.push_back({touches[i].key, touches[j - 1].a, touches[j - 1].b, i, j});
            i = j;
        }
        auto contactsOf = [&](const Found& f) {
            std::vector<RawContact> c;
            c.reserve(f.to - f.from);
            for (size_t k = f.from; k < f.to; ++k) c.push_back(touches[k].contact);
            return c;
        };
        auto findFound = [&](const PairKey& key) -> const Found* {
            auto it = std::lower_bound(found.begin(), found.end(), key,
                                       [](const Found& f, const PairKey& k) { return f.key < k; });
            return it != found.end() && it->key == key ? &*it : nullptr;
        };
        std::vector<Event> events = std::move(pendingExits);
        pendingExits.clear();
        std::vector<Event> current;
        for (const Found& f : found) {
            const bool trigger = std::get<2>(f.key);
            if (!reports(*f.a, *f.b, trigger)) continue;
            Vec3 rel = velocityOf(*f.b) - velocityOf(*f.a);
            auto it = pairs.find(f.key);
            if (it == pairs.end()) {
                it = pairs.emplace(f.key, Pair{sideOf(*f.a), sideOf(*f.b), rel}).first;
                current.push_back({Phase::Enter, trigger, it->second.a, it->second.b, rel, contactsOf(f)});
            } else {
                it->second.relVel = rel;
                current.push_back({Phase::Stay, trigger, it->second.a, it->second.b, rel, contactsOf(f)});
            }
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            const Found* f = findFound(it->first);
            if (f && reports(*f->a, *f->b, std::get<2>(it->first))) {
                ++it;
                continue;
            }
            events.push_back({Phase::Exit, std::get<2>(it->first), it->second.a, it->second.b, it->second.relVel, {}});
            it = pairs.erase(it);
        }
        for (auto& e : current) events.push_back(std::move(e));
        return events;
    }

    static Component::ContactHook hookOf(const Event& e) {
        using H = Component::ContactHook;
        switch (e.phase) {
            case Phase::Enter:
                return e.trigger ? H::TriggerEnter : H::CollisionEnter;
            case Phase::Stay:
                return e.trigger ? H::TriggerStay : H::CollisionStay;
            case Phase::Exit:
                break;
        }
        return e.trigger ? H::TriggerExit : H::CollisionExit;
    }

    // Whether some component on the side may hear the report (a resting contact reports every step).
    static bool anyHears(const Side& self, Component::ContactHook hook) {
        auto hears = [&](const GameObject& go) {
            for (const auto& c : go.components())
                if (!c->ignores(hook) && !c->isDestroyed() && c->isActiveAndEnabled()) return true;
            return false;
        };
        return hears(*self.go) || (self.bodyGo && hears(*self.bodyGo));
    }

    void sendTo(const Side& self, const Side& other, const Event& e, bool flip) {
        if (!anyHears(self, hookOf(e))) return;
        // Copies (a callback may add or remove components), into a list kept between calls:
        // resting contacts report every step.
        std::vector<std::shared_ptr<Component>>& receivers = receiversScratch;
        receivers.assign(self.go->components().begin(), self.go->components().end());
        if (self.bodyGo)
            for (auto& c : self.bodyGo->components()) receivers.push_back(c);
        Collision col;
        if (!e.trigger) {
            col.collider = other.col.get();
            col.gameObject = other.go.get();
            col.rigidbody = other.rb.get();
            col.thisCollider = self.col.get();
            col.relativeVelocity = flip ? -e.relVel : e.relVel;
            for (const RawContact& rc : e.contacts) {
                ContactPoint p;
                p.point = (rc.onA + rc.onB) * 0.5f;
                p.normal = flip ? -rc.normalOnB : rc.normalOnB;
                p.separation = rc.distance;
                p.thisCollider = self.col.get();
                p.otherCollider = other.col.get();
                col.contacts.push_back(p);
            }
        }
        for (auto& c : receivers) {
            if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
            if (e.trigger) {
                switch (e.phase) {
                    case Phase::Enter:
                        c->onTriggerEnter(*other.col);
                        break;
                    case Phase::Stay:
                        c->onTriggerStay(*other.col);
                        break;
                    case Phase::Exit:
                        c->onTriggerExit(*other.col);
                        break;
                }
            } else {
                switch (e.phase) {
                    case Phase::Enter:
                        c->onCollisionEnter(col);
                        break;
                    case Phase::Stay:
                        c->onCollisionStay(col);
                        break;
                    case Phase::Exit:
                        c->onCollisionExit(col);
                        break;
                }
            }
        }
        receivers.clear();
    }

    void step(float dt) {
        prepare(true);
        beforeSimulate(dt);
        dispatcher.tests = 0;
        // With every body asleep and no own object moved, Bullet's step would test no pair and
        // move nothing; the manifolds it keeps still report below.
        if (ownMoved ||
            std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return b->inWorld && b->body->isActive(); }))
            dyn.stepSimulation(dt, 0, dt);
        pairTests = dispatcher.tests;
        if (ownMoved)
            for (auto& c : colliders) c->moved = false;
        ownMoved = false;
        writeBack();
        std::vector<Event> events = collectEvents();
        for (const Event& e : events) {
            sendTo(e.a, e.b, e, false);
            sendTo(e.b, e.a, e, true);
        }
    }

    // ---- queries

    bool accepts(const ColliderSlot& s, int mask, TriggerQuery q) const {
        if (q == TriggerQuery::Ignore && s.col->isTrigger) return false;
        return Layers::inMask(s.col->gameObject().layer, mask);
    }
    bool acceptsObject(const btCollisionObject* o, int mask, TriggerQuery q) const {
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

    bool castRay(const Ray& ray, float maxDistance, int mask, TriggerQuery q, RayCallback& cb) {
        Vec3 dir = math::normalized(ray.direction);
        if (dir == Vec3{0} || !(maxDistance > 0)) return false;
        prepare(false);
        cb.impl = this;
        cb.mask = mask;
        cb.query = q;
        cb.from = ray.origin;
        cb.dir = dir;
        cb.length = std::min(maxDistance, kMaxRayLength);
        cb.m_flags = 0;
        btVector3 a = toBt(ray.origin), b = toBt(ray.origin + dir * cb.length);
        dyn.rayTest(a, b, cb);
        return true;
    }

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

// ---- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    // The World may already be gone (then its components are too); touch only what lives.
    if (world_ && World::currentOrNull() == world_ && world_->service<PhysicsWorld>() == this)
        world_->setService<PhysicsWorld>(nullptr);
    for (auto& s : impl_->colliders)
        if (Collider* c = s->ref.get()) c->reg_.slot = nullptr, c->reg_.physics = nullptr;
    for (auto& b : impl_->bodies)
        if (Rigidbody* rb = b->ref.get()) rb->reg_.slot = nullptr, rb->reg_.physics = nullptr;
}

void PhysicsWorld::attach(World& world) {
    world_ = &world;
    world.setService<PhysicsWorld>(this);
    for (auto& o : world.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (c->isDestroyed() || !c->enabled()) continue;
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) add(*rb);
            if (auto* col = dynamic_cast<Collider*>(c.get())) add(*col);
        }
    }
}

void PhysicsWorld::detach() {
    if (world_ && world_->service<PhysicsWorld>() == this) world_->setService<PhysicsWorld>(nullptr);
    world_ = nullptr;
    while (!impl_->colliders.empty()) {
        Collider* c = impl_->colliders.back()->col;
        remove(*c);
    }
    while (!impl_->bodies.empty()) remove(*impl_->bodies.back()->rb);
    impl_->pairs.clear();
    impl_->pendingExits.clear();
}

void PhysicsWorld::add(Collider& c) {
    if (!world_) world_ = &c.world();
    impl_->addCollider(c, c.reg_);
}

void PhysicsWorld::remove(Collider& c) {
    if (c.reg_.physics != this || !c.reg_.slot) return;
    impl_->removeCollider(*c.reg_.slot);
    c.reg_.slot = nullptr;
    c.reg_.physics = nullptr;
}

void PhysicsWorld::add(Rigidbody& rb) {
    if (!world_) world_ = &rb.world();
    impl_->addBody(rb, rb.reg_);
}

void PhysicsWorld::remove(Rigidbody& rb) {
    if (rb.reg_.physics != this || !rb.reg_.slot) return;
    impl_->removeBody(*rb.reg_.slot);
    rb.reg_.slot = nullptr;
    rb.reg_.physics = nullptr;
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0)) return;
    impl_->step(dt);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        log::error("physics: ignoreLayerCollision: layer out of range ({}, {})", a, b);
        return;
    }
    uint32_t ba = 1u << a, bb = 1u << b;
    if (ignore) {
        ignoreMatrix_[a] |= bb;
        ignoreMatrix_[b] |= ba;
    } else {
        ignoreMatrix_[a] &= ~bb;
        ignoreMatrix_[b] &= ~ba;
    }
    impl_->matrixChanged = true;
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (ignoreMatrix_[a] >> b) & 1u;
}

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q) {
    Impl::RayCallback cb;
    cb.all = false;
    if (!impl_->castRay(ray, maxDistance, layerMask, q, cb) || !cb.hit) return false;
    out = cb.best;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance, int layerMask, TriggerQuery q) {
    Impl::RayCallback cb;
    cb.all = true;
    std::vector<RaycastHit> out;
    if (!impl_->castRay(ray, maxDistance, layerMask, q, cb)) return out;
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
        return x.second.distance != y.second.distance ? x.second.distance < y.second.distance : x.first < y.first;
    });
    for (auto& h : cb.hits) out.push_back(h.second);
    return out;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, int layerMask, TriggerQuery q) {
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    impl_->prepare(false);
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setUserIndex(kProbe);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    Impl::OverlapCallback cb;
    cb.impl = impl_.get();
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.query = q;
    impl_->dyn.contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; });
    for (ColliderSlot* s : cb.found) out.push_back(s->col);
    return out;
}

int PhysicsWorld::colliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}
int PhysicsWorld::bodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::awakeBodyCount() const {
    return static_cast<int>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                          [](const auto& b) { return b->inWorld && b->body->isActive(); }));
}
int PhysicsWorld::lastStepPairTests() const {
    return impl_->pairTests;
}

bool Rigidbody::isSleeping() const {
    const BodySlot* b = reg_.slot;
    return b && b->inWorld && !b->body->isActive();
}

// ---- Physics

namespace Physics {
namespace {
PhysicsWorld& service() {
    return World::current().serviceOr<PhysicsWorld>(
        [] { return std::make_unique<PhysicsWorld>(); },
        "Physics: no physics world is registered with the world; queries hit nothing");
}
}  // namespace

bool raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q) {
    return service().raycast(ray, out, maxDistance, layerMask, q);
}
bool raycast(Vec3 origin, Vec3 direction, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q) {
    return raycast(Ray{origin, direction}, out, maxDistance, layerMask, q);
}
std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance, int layerMask, TriggerQuery q) {
    return service().raycastAll(ray, maxDistance, layerMask, q);
}
std::vector<Collider*> overlapSphere(Vec3 center, float radius, int layerMask, TriggerQuery q) {
    return service().overlapSphere(center, radius, layerMask, q);
}
Vec3 gravity() {
    return service().gravity();
}
void setGravity(Vec3 g) {
    service().setGravity(g);
}
void ignoreLayerCollision(int a, int b, bool ignore) {
    service().ignoreLayerCollision(a, b, ignore);
}
bool getIgnoreLayerCollision(int a, int b) {
    return service().getIgnoreLayerCollision(a, b);
}
}  // namespace Physics

}  // namespace pf
