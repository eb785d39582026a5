// Bringing colliders and bodies into Bullet and keeping them where their Transforms are.
#include "platform/physics/internal.h"

namespace pf {

// Keeps two lists of slots, one for colliders and one for bodies, in step with the Bullet world
// dyn. Adding a component only records a slot; prepare later runs refreshStructure, which builds
// what changed, and then pushPoses, which carries Transform changes into Bullet. A built collider
// is either a child of its body's compound or has a collision object of its own. Shapes taken out
// wait in graveyard until no compound points at them. wakeAround rouses sleeping bodies near a
// static object that appears, moves or goes.
void PhysicsWorld::Impl::wakeAround(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 margin(kWakeMargin, kWakeMargin, kWakeMargin);
    // Boxes are compared rather than shapes, so a body may be woken without being touched. An
    // object spanning 0 to 1 on an axis reaches from -kWakeMargin to 1 + kWakeMargin, which still
    // finds a body resting across a tiny gap.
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
        if (c->object && c->body && c->body->inWorld && !c->body->body->isActive() && near(*c->object)) wake(*c->body);
}

// Only records the collider: its shape and object are made by refreshStructure, which
// membersChanged triggers. A collider that already has a slot is left alone, whichever
// PhysicsWorld holds it.
void PhysicsWorld::Impl::addCollider(Collider& c, detail::Registration<ColliderSlot>& reg) {
    if (reg.slot) return;
    // The serial stays in the registration after removal, so a collider that is removed and added
    // again returns to its old place in the order.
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

// Takes the collider out at once instead of waiting for a refresh, because its slot is freed on
// the last line. The caller must drop its pointer to s afterwards.
void PhysicsWorld::Impl::removeCollider(ColliderSlot& s) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        auto [lo, hi, trig] = it->first;
        if (lo == s.serial || hi == s.serial) {
            // The pair is gone after this, so its Exit is queued now from the stored data.
            pendingExits.push_back({Phase::Exit, trig, it->second.a, it->second.b, it->second.relVel, {}});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    // Read before unbuild, which clears s.body.
    BodySlot* body = s.isChild() ? s.body : nullptr;
    unbuild(s);
    // The old compound still holds a raw pointer to the child's shape. It must be replaced before
    // graveyard.clear() frees that shape.
    if (body) rebuildBody(*body);
    graveyard.clear();
    std::erase_if(colliders, [&](const std::unique_ptr<ColliderSlot>& e) { return e.get() == &s; });
}

void PhysicsWorld::Impl::addBody(Rigidbody& rb, detail::Registration<BodySlot>& reg) {
    if (reg.slot) return;
    if (!reg.serial) reg.serial = ++nextSerial;
    auto b = std::make_unique<BodySlot>();
    b->rb = &rb;
    b->ref = Ref<Rigidbody>(&rb);
    b->serial = reg.serial;
    b->compound = std::make_unique<btCompoundShape>();
    // Mass and inertia of 1 are placeholders until applyMass sets the real ones. There is no
    // motion state, so poses are set on the body directly. The body joins dyn only in rebuildBody.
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

void PhysicsWorld::Impl::removeBody(BodySlot& b) {
    if (b.inWorld) {
        // Must come before the removal and the resets below, since it reads the body's shape and
        // pose.
        wakeAround(*b.body);  // what rested on it
        dyn.removeRigidBody(b.body.get());
    }
    b.inWorld = false;
    // Its colliders turn static (or move to a parent's body) at the next refresh.
    for (auto& s : colliders)
        if (s->body == &b) {
            // A collider with its own object, such as a trigger, leaves dyn here; a child has none
            // and goes with the compound. With built false, the next refreshStructure builds
            // either kind again.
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

// Undoes build, and also accepts a slot that is not built, since each step tests for what it takes
// apart. Only an object without a body wakes its surroundings.
void PhysicsWorld::Impl::unbuild(ColliderSlot& s) {
    if (s.object && !s.body) wakeAround(*s.object);
    if (s.object) dyn.removeCollisionObject(s.object.get());
    s.object.reset();
    // Has to run while s.body is still set, as the body's child list is reached through it.
    if (s.isChild()) {
        auto& ch = s.body->children;
        ch.erase(std::remove(ch.begin(), ch.end(), &s), ch.end());
        s.body->dirty = true;
    }
    // The body's compound may still point at this shape until rebuildBody replaces it, so the
    // shape is parked rather than freed.
    if (s.btShape) graveyard.push_back(std::move(s.btShape));
    s.body = nullptr;
    s.built = false;
}

void PhysicsWorld::Impl::build(ColliderSlot& s, BodySlot* home, bool trigger, const ColliderShape& shape, int layer) {
    s.btShape = makeShape(shape);
    s.shape = shape;
    s.trigger = trigger;
    s.layer = layer;
    s.body = home;
    s.built = true;
    // A child gets no object of its own. It is inserted by serial and marks the body dirty, so
    // that rebuildBody puts it into a new compound.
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
    // Bullet skips a pair when both sides are inactive, so a sleeping object costs nothing against
    // sleeping bodies and meets only awake ones.
    s.object->forceActivationState(ISLAND_SLEEPING);
    s.object->setFriction(kFriction);
    s.pose = colliderPose(*s.col);
    // Version 0 stands for a pose that depends on no body; children are noted with their body's
    // version instead.
    notePose(s, 0);
    s.object->setWorldTransform(s.pose);
    // Group and mask -1 have all bits set, so Bullet's own filter bits exclude nothing.
    dyn.addCollisionObject(s.object.get(), -1, -1);
    // What it now overlaps is found by a pair that meets: its body, or the bodies around it.
    if (home)
        wake(*home);
    else
        wakeAround(*s.object);
}

// Removal drops the object's broadphase pairs and adding finds them anew, so they are chosen again
// under the current layer and matrix.
void PhysicsWorld::Impl::readdOwn(ColliderSlot& s) {
    dyn.removeCollisionObject(s.object.get());
    dyn.addCollisionObject(s.object.get(), -1, -1);
}

void PhysicsWorld::Impl::applyMass(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    b.kinematic = rb.isKinematic;
    b.mass = rb.mass;
    // Bullet takes mass 0 as immovable, so a dynamic body gets at least 1e-6: a mass of 0, -3 or
    // NaN becomes 1e-6, while 2 stays 2. b.mass keeps the value as given.
    float m = rb.mass > 1e-6f ? rb.mass : 1e-6f;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    // Without children there is no extent to compute inertia from, so mass 2 gives (2, 2, 2).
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

// Swaps in a fresh compound while the body is out of dyn. Children are added in list order, so
// index i in b.children is also index i in the compound, which pushPoses relies on.
void PhysicsWorld::Impl::rebuildBody(BodySlot& b) {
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
    // The body must point at the new compound before the next line destroys the old one.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    b.layer = b.rb->gameObject().layer;
    applyMass(b);
    // Only the first build places the body. On later ones a changed Transform is left to
    // pushPoses, which then sees it as a move.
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

void PhysicsWorld::Impl::refreshStructure() {
    AttachedBodies attached;
    for (auto& up : colliders) {
        ColliderSlot& s = *up;
        Collider& c = *s.col;
        Rigidbody* rb = attached.of(c);
        // A body that is not registered with this PhysicsWorld counts as none, so its collider is
        // built as a static one.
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
    // Runs after the collider loop, which marks bodies dirty, so a body with several changed
    // colliders is rebuilt once.
    for (auto& b : bodies) {
        if (b->rb->gameObject().layer != b->layer || matrixChanged) b->dirty = true;
        if (b->dirty) rebuildBody(*b);
    }
    matrixChanged = false;
    membersChanged = false;
    // By now the dirty bodies have new compounds, so the parked shapes can go.
    graveyard.clear();
}

void PhysicsWorld::Impl::pushPoses() {
    for (auto& up : bodies) {
        BodySlot& b = *up;
        Rigidbody& rb = *b.rb;
        const uint64_t version = rb.transform().worldVersion();
        bool moved = false;
        // The version is a cheap first test; the pose is then compared too, so a Transform changed
        // and set back does not count as moved.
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
            // Worked out at most once per body, and only if a child needs it.
            if (!havePose) inverse = bodyPose(rb).inverse(), havePose = true;
            btTransform rel = inverse * colliderPose(*s.col);
            notePose(s, version);
            if (rel == s.pose) continue;
            // Worked out again after the body moved, the same child differs in its last bits.
            childShifted = childShifted || rel.getOrigin().distance2(s.pose.getOrigin()) > kShiftSq ||
                           !sameTurn(rel.getRotation(), s.pose.getRotation());
            s.pose = rel;
            // false puts off the compound's box, which is recalculated once after the loop.
            b.compound->updateChildTransform(static_cast<int>(i), rel, false);
            childMoved = true;
        }
        if (childMoved) b.compound->recalculateLocalAabb();
        // A tiny child change is stored but does not wake the body; otherwise rounding alone could
        // keep it from sleeping.
        if (moved || childShifted) wake(b);
        // Queries may run before the next step, so the broadphase box is brought up to date here.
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
        // Called at the old pose here and again at the new one below, so the order around
        // setWorldTransform matters.
        if (!s.body) wakeAround(*s.object);
        s.pose = pose;
        s.object->setWorldTransform(pose);
        dyn.updateSingleAabb(s.object.get());
        if (!s.body) wakeAround(*s.object);
    }
}

// Structure goes first, because pushPoses needs child lists that match their compounds. Without
// full, a changed shape, trigger flag or layer on a known collider is picked up only once
// something else causes a refresh.
void PhysicsWorld::Impl::prepare(bool full) {
    if (full || membersChanged || matrixChanged) refreshStructure();
    pushPoses();
}

}  // namespace pf
