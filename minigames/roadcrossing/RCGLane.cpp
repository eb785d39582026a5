/*
 * Fills a lane with copies of random templates and keeps them crossing it in one direction. On
 * start it settles direction, speed and number, then spreads the copies along the lane; each
 * update steps them towards the far end and puts an arrival back at the entry. moveDelayCount is
 * shared by the whole lane: while it runs, the traffic is hidden and standing, and a warning may
 * show.
 */
#include "minigames/roadcrossing/RCGLane.h"

#include <algorithm>

#include "platform/anim/clip_player.h"

namespace pet::RoadCrossing {

// Both ends are offsets from where the lane is now, so the path follows a lane that is moved. Any
// direction other than 1 swaps them.
pf::Vec3 RCGLane::travelStart() const {
    return transform().position() + (moveDirection == 1 ? laneStart : laneEnd);
}

pf::Vec3 RCGLane::travelEnd() const {
    return transform().position() + (moveDirection == 1 ? laneEnd : laneStart);
}

void RCGLane::start() {
    pf::Random& random = world().random();
    if (forceReverse || (randomDirection && random.value() > 0.5f)) moveDirection = -1;
    // x and y come in as the speed range; from here on x holds the one speed rolled for this lane.
    moveSpeed.x = random.range(moveSpeed.x, moveSpeed.y);
    // The cast drops the fraction, so a roll of 2.9 gives two objects.
    int n = static_cast<int>(random.range(movingObjectsNumber.x, movingObjectsNumber.y));
    float length = glm::length(laneEnd - laneStart);
    std::vector<pf::GameObject*> templates;
    for (auto& m : movingObjects)
        if (m) templates.push_back(m.get());
    if (templates.empty() || n <= 0) return;
    pf::Vec3 from = transform().position() + laneStart, to = transform().position() + laneEnd;
    // A lane of zero length has no direction, so a fixed one avoids dividing by zero.
    pf::Vec3 dir = length > 0 ? (to - from) / length : pf::Vec3{0, 0, 1};
    for (int i = 0; i < n; ++i) {
        pf::GameObject& proto = *templates[static_cast<size_t>(random.range(0, static_cast<int>(templates.size())))];
        // Each object gets its own slot and a random place inside it, clear of the slot's ends.
        // With length 14, two objects and a gap of 1, the second lands between 8 and 13. If the
        // slot is under two gaps, the range shrinks to the gap itself.
        float slot = length / static_cast<float>(n);
        float along = length * static_cast<float>(i) / static_cast<float>(n) +
                      random.range(minimumObjectGap, std::max(minimumObjectGap, slot - minimumObjectGap));
        // The lane's traffic travels with the lane (a lane taken back by the pool keeps it).
        pf::GameObject& obj =
            world().instantiate(proto, from + dir * along, pf::math::lookRotation(dir), &gameObject());
        obj.setActive(true);
        movingObjectsList.push_back(pf::Ref<pf::GameObject>(obj));
    }
    for (auto& r : movingObjectsList) {
        pf::GameObject* obj = r.get();
        if (!obj) continue;
        // Delayed traffic gives up its spread and waits at the entry.
        if (moveDelay > 0) obj->transform().setPosition(travelStart());
        pf::Vec3 d = travelEnd() - obj->transform().position();
        if (glm::length(d) > 1e-5f) obj->transform().setRotation(pf::math::lookRotation(d));
        // Faster traffic bobs, rolls or paddles faster.
        if (auto* anim = obj->get<pf::Animation>(); anim && anim->clip)
            if (pf::AnimationState* s = anim->state(anim->clip->name)) {
                s->speed = moveSpeed.x;
                anim->play();
            }
    }
    moveDelayCount = moveDelay;
}

void RCGLane::update() {
    float dt = pf::Time::deltaTime();
    for (auto& r : movingObjectsList) {
        pf::GameObject* obj = r.get();
        if (!obj) continue;
        if (moveDelayCount > 0) {
            obj->setActive(false);
            if (moveDelayCount < warningTime)
                if (pf::GameObject* w = warningEffect.get(); w && !w->activeSelf()) w->setActive(true);
            moveDelayCount -= dt;
            continue;
        }
        obj->setActive(true);
        if (pf::GameObject* w = warningEffect.get()) w->setActive(false);
        pf::Vec3 end = travelEnd();
        pf::Vec3 p = obj->transform().position();
        pf::Vec3 d = end - p;
        float dist = glm::length(d), stepLen = moveSpeed.x * dt;
        // The last step is cut to land exactly on the end, which also keeps a zero distance out of
        // the division.
        obj->transform().setPosition(dist <= stepLen ? end : p + d / dist * stepLen);
        pf::Vec3 left = end - obj->transform().position();
        // Compares a squared length, so the tolerance is 0.00001 units.
        if (glm::dot(left, left) < 1e-10f) {
            obj->transform().setPosition(travelStart());
            pf::Vec3 dir = end - travelStart();
            if (glm::length(dir) > 1e-5f) obj->transform().setRotation(pf::math::lookRotation(dir));
            moveDelayCount = moveDelay;
        }
    }
}

}  // namespace pet::RoadCrossing
