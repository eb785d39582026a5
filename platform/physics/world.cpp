// PhysicsWorld and the Physics queries over its Impl (internal.h).
#include "platform/log/log.h"
#include "platform/physics/internal.h"

namespace pf {

// Answers ray and sphere queries and handles registration, layer rules and stepping on top of
// Impl. Queries call prepare(false) first, so they see components added and Transforms moved since
// the last step, then hand Bullet a callback that gathers hits. Components hold a registration
// pointing at their slot, which must be cleared whenever the slot is freed. The functions in
// Physics forward to the PhysicsWorld of the current World.
bool PhysicsWorld::Impl::castRay(const Ray& ray, float maxDistance, int mask, TriggerQuery q, RayCallback& cb) {
    Vec3 dir = math::normalized(ray.direction);
    // Written as a negated test so that a NaN distance is refused along with zero and negative
    // ones. A true result means only that the ray was cast, not that it hit.
    if (dir == Vec3{0} || !(maxDistance > 0)) return false;
    prepare(false);
    cb.impl = this;
    cb.mask = mask;
    cb.query = q;
    cb.from = ray.origin;
    cb.dir = dir;
    // Caps the ray, so an infinite maxDistance still gives a finite end point.
    cb.length = std::min(maxDistance, kMaxRayLength);
    cb.m_flags = 0;
    btVector3 a = toBt(ray.origin), b = toBt(ray.origin + dir * cb.length);
    dyn.rayTest(a, b, cb);
    return true;
}

// ---- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    // The World may already be gone (then its components are too); touch only what lives.
    if (world_ && World::isLive(world_) && world_->service<PhysicsWorld>() == this)
        world_->setService<PhysicsWorld>(nullptr);
    // The slots die with impl_, and isSleeping and remove read them through the registration. ref
    // yields null for a component that is already gone, so that one is skipped.
    for (auto& s : impl_->colliders)
        if (Collider* c = s->ref.get()) c->reg_.slot = nullptr, c->reg_.physics = nullptr;
    for (auto& b : impl_->bodies)
        if (Rigidbody* rb = b->ref.get()) rb->reg_.slot = nullptr, rb->reg_.physics = nullptr;
}

// Registers what is already active in the world. Bodies and colliders may come in any order, since
// refreshStructure matches them later.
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
    // Another PhysicsWorld may have become the service since; that one stays registered.
    if (world_ && world_->service<PhysicsWorld>() == this) world_->setService<PhysicsWorld>(nullptr);
    world_ = nullptr;
    // Colliders go before bodies, so removeBody finds none left to turn static. Each remove frees
    // its slot, which is what ends the loop.
    while (!impl_->colliders.empty()) {
        Collider* c = impl_->colliders.back()->col;
        remove(*c);
    }
    while (!impl_->bodies.empty()) remove(*impl_->bodies.back()->rb);
    impl_->pairs.clear();
    // Removing the colliders queued an Exit for each pair still touching; these are dropped, not
    // delivered.
    impl_->pendingExits.clear();
}

// Without attach, the first component added decides which World this belongs to.
void PhysicsWorld::add(Collider& c) {
    if (!world_) world_ = &c.world();
    impl_->addCollider(c, c.reg_);
}

void PhysicsWorld::remove(Collider& c) {
    // A component that was never added, or is held by another PhysicsWorld, is left untouched, so
    // removing twice does nothing.
    if (c.reg_.physics != this || !c.reg_.slot) return;
    impl_->removeCollider(*c.reg_.slot);
    // removeCollider has freed the slot by now. The serial is kept for a later add.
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
    // Refuses zero, negative and NaN time steps.
    if (!(dt > 0)) return;
    impl_->step(dt);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        log::error("physics: ignoreLayerCollision: layer out of range ({}, {})", a, b);
        return;
    }
    // The matrix is kept symmetric, so either layer can be asked first. Ignoring layers 3 and 5
    // sets bit 5 (32) in row 3 and bit 3 (8) in row 5.
    uint32_t ba = 1u << a, bb = 1u << b;
    if (ignore) {
        ignoreMatrix_[a] |= bb;
        ignoreMatrix_[b] |= ba;
    } else {
        ignoreMatrix_[a] &= ~bb;
        ignoreMatrix_[b] &= ~ba;
    }
    // Existing pairs were chosen under the old matrix; the next prepare re-adds objects and
    // rebuilds bodies so that they are chosen again.
    impl_->matrixChanged = true;
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    // Layers out of range count as not ignored, and here nothing is logged.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (ignoreMatrix_[a] >> b) & 1u;
}

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q) {
    Impl::RayCallback cb;
    cb.all = false;
    // On a miss or a refused ray, out keeps its former content.
    if (!impl_->castRay(ray, maxDistance, layerMask, q, cb) || !cb.hit) return false;
    out = cb.best;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance, int layerMask, TriggerQuery q) {
    Impl::RayCallback cb;
    cb.all = true;
    std::vector<RaycastHit> out;
    if (!impl_->castRay(ray, maxDistance, layerMask, q, cb)) return out;
    // Nearest first, with ties settled by the pair's first member: (7, 2.0), (9, 1.0), (4, 2.0)
    // come out as 9, 4, 7.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
        return x.second.distance != y.second.distance ? x.second.distance < y.second.distance : x.first < y.first;
    });
    for (auto& h : cb.hits) out.push_back(h.second);
    return out;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, int layerMask, TriggerQuery q) {
    std::vector<Collider*> out;
    // Refuses negative and NaN radii. Zero is allowed and becomes 1e-4 below, so a point query
    // still has a small volume.
    if (!(radius >= 0)) return out;
    impl_->prepare(false);
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe lives on the stack and is never added to the world; contactTest only compares it
    // with what is there.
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
    // Sorting by serial makes the result independent of the order in which Bullet reports
    // contacts.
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
// A body added since the last prepare is not in the Bullet world yet and is not counted.
int PhysicsWorld::awakeBodyCount() const {
    return static_cast<int>(std::count_if(impl_->bodies.begin(), impl_->bodies.end(),
                                          [](const auto& b) { return b->inWorld && b->body->isActive(); }));
}
int PhysicsWorld::lastStepPairTests() const {
    return impl_->pairTests;
}

// An unregistered body, or one not yet in the Bullet world, counts as not sleeping.
bool Rigidbody::isSleeping() const {
    const BodySlot* b = reg_.slot;
    return b && b->inWorld && !b->body->isActive();
}

// ---- Physics

namespace Physics {
namespace {
// The fallback is created without attach, so it does not pick up components that already exist.
PhysicsWorld& service() {
    return World::current().serviceOr<PhysicsWorld>(
        [] { return std::make_unique<PhysicsWorld>(); },
        "Physics: no physics world is registered with the world; queries hit nothing");
}
}  // namespace

bool raycast(const Ray& ray, RaycastHit& out, float maxDistance, int layerMask, TriggerQuery q) {
    return service().raycast(ray, out, maxDistance, layerMask, q);
}
// The direction need not have unit length, as castRay normalizes it.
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
