// One fixed step: forces in, simulate, poses back, then the trigger and collision reports.
#include "platform/physics/internal.h"

namespace pf {

// Advances the world by one step and tells components which colliders began, kept or stopped
// touching. step drives the order: beforeSimulate loads velocities and forces into Bullet,
// writeBack copies poses and velocities out, collectEvents compares the present contacts with the
// pairs remembered from earlier steps, and sendTo calls the components of both sides. The
// Rigidbody fields carry the velocities of dynamic bodies between steps, so motion depends on both
// copies. Callbacks run last, once the pair table is up to date.
void PhysicsWorld::Impl::beforeSimulate(float dt) {
    for (auto& up : bodies) {
        BodySlot& b = *up;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        // Takes the wake request and clears it, so that one request wakes the body once.
        bool changed = std::exchange(rb.wake_, false);
        if (rb.isKinematic != b.kinematic || rb.mass != b.mass) {
            // Bullet sorts a body by its mass and kinematic state when it is added, so the body
            // leaves the world while these change.
            dyn.removeRigidBody(&body);
            applyMass(b);
            dyn.addRigidBody(&body, -1, -1);
            changed = true;
        }
        btVector3 lf = linearFactor(rb.constraints), af = angularFactor(rb.constraints);
        // Compared before the new factors are set, since afterwards the difference is gone and a
        // sleeping body would not wake to a changed constraint.
        if (lf != body.getLinearFactor() || af != body.getAngularFactor()) changed = true;
        body.setLinearFactor(lf);
        body.setAngularFactor(af);
        if (b.kinematic) {
            if (changed) wake(b);
            // Forces given to a kinematic body are dropped; kept, they would pile up and act all
            // at once when it becomes dynamic.
            rb.force_ = rb.torque_ = rb.torqueImpulse_ = rb.angularAccel_ = Vec3{0};
            continue;
        }
        const btVector3 g = rb.useGravity ? toBt(owner.gravity_) : btVector3(0, 0, 0);
        if (g != body.getGravity()) changed = true;
        if (changed) wake(b);
        // Has to follow the re-adding above, where Bullet may give the body the world's own
        // gravity.
        body.setGravity(g);
        Vec3 v = rb.velocity_;
        Vec3 w = rb.angularVelocity_ + rb.angularAccel_ * dt;
        // Dividing keeps the factor between 0 and 1 however large the drag: drag 1 at dt 0.02
        // gives about 0.98, and a huge drag nears zero without reversing the motion.
        if (rb.drag > 0) v *= 1.0f / (1.0f + rb.drag * dt);
        if (rb.angularDrag > 0) w *= 1.0f / (1.0f + rb.angularDrag * dt);
        // The factors are applied by hand because setting a velocity in Bullet does not apply
        // them.
        v *= toVec(lf);
        w *= toVec(af);
        body.setLinearVelocity(toBt(v));
        body.setAngularVelocity(toBt(w));
        body.applyCentralForce(toBt(rb.force_));
        body.applyTorque(toBt(rb.torque_));
        // An impulse changes the angular velocity at once, so it must follow setAngularVelocity,
        // which would overwrite it. The force and torque wait until Bullet integrates them.
        body.applyTorqueImpulse(toBt(rb.torqueImpulse_));
        rb.force_ = rb.torque_ = rb.torqueImpulse_ = rb.angularAccel_ = Vec3{0};
        // Keeps the velocity from before the solver, with drag and frozen axes applied but this
        // step's force not yet included.
        b.stepVelocity = v;
    }
}

void PhysicsWorld::Impl::writeBack() {
    using C = RigidbodyConstraints;
    for (auto& up : bodies) {
        BodySlot& b = *up;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        // A kinematic body's transform is not written; only the velocity Bullet holds for it is
        // recorded.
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
            // Shifting the X flag by 1 and 2 must give the Y and Z flags, so the three have to
            // stay neighbouring bits in that order.
            auto flag = static_cast<C>(static_cast<uint32_t>(C::FreezePositionX) << i);
            if (hasAll(c, flag) && p[i] != b.lastPos[i]) p[i] = b.lastPos[i], fix = true;
        }
        // Restored only when all rotation axes are frozen; a partial freeze relies on the angular
        // factor alone.
        if (hasAll(c, C::FreezeRotation) && q != b.lastRot) q = b.lastRot, fix = true;
        // Bullet needs the corrected pose too, or the next step would start from the drifted one.
        if (fix) body.setWorldTransform(btTransform(toBt(q), toBt(p)));
        rb.transform().setPosition(p);
        rb.transform().setRotation(q);
        noteBodyPose(b);
        rb.velocity_ = toVec(body.getLinearVelocity());
        rb.angularVelocity_ = toVec(body.getAngularVelocity());
    }
}

auto PhysicsWorld::Impl::sideOf(const ColliderSlot& s) const -> Side {
    Side side;
    side.col = keepAlive(*s.col);
    side.go = keepAlive(s.col->gameObject());
    if (s.body) {
        side.rb = Ref<Rigidbody>(s.body->rb);
        // Set only when the body sits on another object, so that sendTo does not call the same
        // components twice.
        if (&s.body->rb->gameObject() != &s.col->gameObject()) side.bodyGo = keepAlive(s.body->rb->gameObject());
    }
    return side;
}

auto PhysicsWorld::Impl::collectEvents() -> std::vector<Event> {
    touches.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            // The distance is negative for overlap and positive for a gap; Bullet also keeps
            // points that are near but not touching.
            if (cp.getDistance() > kTouchSlop) continue;
            ColliderSlot* a = resolve(m->getBody0(), cp.m_index0);
            ColliderSlot* b = resolve(m->getBody1(), cp.m_index1);
            if (!a || !b || a == b) continue;
            RawContact rc{toVec(cp.getPositionWorldOnA()), toVec(cp.getPositionWorldOnB()), toVec(cp.m_normalWorldOnB),
                          cp.getDistance()};
            // The lower serial goes first, so a pair has one key whichever way round Bullet lists
            // it. The normal points from b to a and has to turn with the swap.
            if (b->serial < a->serial) {
                std::swap(a, b);
                std::swap(rc.onA, rc.onB);
                rc.normalOnB = -rc.normalOnB;
            }
            // The flag is part of the key, so a collider that becomes a trigger while touching
            // ends its collision pair and starts a trigger pair.
            const bool trigger = a->trigger || b->trigger;
            touches.push_back({{a->serial, b->serial, trigger}, a, b, rc});
        }
    }
    // By pair, each pair's points in the order Bullet gave them.
    std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
    found.clear();
    for (size_t i = 0; i < touches.size();) {
        // Sorting put equal keys side by side, so a pair is a range: keys A, A, B give A from 0 to
        // 2 and B from 2 to 3, the end not included.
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
        // Binary search works because found is filled in the key order of touches.
        auto it = std::lower_bound(found.begin(), found.end(), key,
                                   [](const Found& f, const PairKey& k) { return f.key < k; });
        return it != found.end() && it->key == key ? &*it : nullptr;
    };
    std::vector<Event> events = std::move(pendingExits);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    pendingExits.clear();
    std::vector<Event> current;
    for (const Found& f : found) {
        const bool trigger = std::get<2>(f.key);
        if (!reports(*f.a, *f.b, trigger)) continue;
        Vec3 rel = velocityOf(*f.b) - velocityOf(*f.a);
        auto it = pairs.find(f.key);
        if (it == pairs.end()) {
            // The sides are stored with the pair because its Exit comes when there may be no
            // contact left to take them from.
            it = pairs.emplace(f.key, Pair{sideOf(*f.a), sideOf(*f.b), rel}).first;
            current.push_back({Phase::Enter, trigger, it->second.a, it->second.b, rel, contactsOf(f)});
        } else {
            it->second.relVel = rel;
            current.push_back({Phase::Stay, trigger, it->second.a, it->second.b, rel, contactsOf(f)});
        }
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
        const Found* f = findFound(it->first);
        // A pair also ends when its colliders still touch but reports now turns it down.
        if (f && reports(*f->a, *f->b, std::get<2>(it->first))) {
            ++it;
            continue;
        }
        // The event has to take its own copy of the sides, as the pair is erased next. Its
        // velocity is the last one seen in contact.
        events.push_back({Phase::Exit, std::get<2>(it->first), it->second.a, it->second.b, it->second.relVel, {}});
        it = pairs.erase(it);
    }
    // Exits go out before this step's Enter and Stay events.
    for (auto& e : current) events.push_back(std::move(e));
    return events;
}

Component::ContactHook PhysicsWorld::Impl::hookOf(const Event& e) {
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

// Lets sendTo stop before it copies components and contact points when nobody on this side would
// react.
bool PhysicsWorld::Impl::anyHears(const Side& self, Component::ContactHook hook) {
    auto hears = [&](const GameObject& go) {
        for (const auto& c : go.components())
            if (!c->ignores(hook) && !c->isDestroyed() && c->isActiveAndEnabled()) return true;
        return false;
    };
    return hears(*self.go) || (self.bodyGo && hears(*self.bodyGo));
}

// Events are stored from a's point of view; flip marks the call in which self is b.
void PhysicsWorld::Impl::sendTo(const Side& self, const Side& other, const Event& e, bool flip) {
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
        // relVel is b minus a, so each side gets the other's velocity relative to its own: speeds
        // 1 and 4 along an axis give a 3 and b -3.
        col.relativeVelocity = flip ? -e.relVel : e.relVel;
        for (const RawContact& rc : e.contacts) {
            ContactPoint p;
            p.point = (rc.onA + rc.onB) * 0.5f;
            // After the flip the normal points from the other collider towards this one on both
            // sides.
            p.normal = flip ? -rc.normalOnB : rc.normalOnB;
            p.separation = rc.distance;
            p.thisCollider = self.col.get();
            p.otherCollider = other.col.get();
            col.contacts.push_back(p);
        }
    }
    for (auto& c : receivers) {
        // Tested again for each receiver, because an earlier callback may have destroyed or
        // disabled it.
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
    // Drops the shared references but keeps the storage, so removed components are not held until
    // the next event.
    receivers.clear();
}

void PhysicsWorld::Impl::step(float dt) {
    prepare(true);
    beforeSimulate(dt);
    dispatcher.tests = 0;
    // With every body asleep and no own object moved, Bullet's step would test no pair and
    // move nothing; the manifolds it keeps still report below.
    if (ownMoved ||
        std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return b->inWorld && b->body->isActive(); }))
        dyn.stepSimulation(dt, 0, dt);
    // Stays 0 when the simulation was skipped, as the counter was reset above.
    pairTests = dispatcher.tests;
    if (ownMoved)
        for (auto& c : colliders) c->moved = false;
    ownMoved = false;
    // Comes before the events so that callbacks see the poses of this step.
    writeBack();
    // Runs even when the simulation was skipped, so resting pairs still get their Stay.
    std::vector<Event> events = collectEvents();
    for (const Event& e : events) {
        sendTo(e.a, e.b, e, false);
        sendTo(e.b, e.a, e, true);
    }
}

}  // namespace pf
