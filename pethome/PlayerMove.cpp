/*
 * Walks the pet to the controller's ClickPoint. StartMove() silences the pet, wakes the navigation
 * agent and sets its destination; update() then follows a moved ClickPoint each frame and calls
 * Stop() on arrival or when the walk cannot continue. Stop() puts the agent back to sleep and
 * reports to the MoveItemDog. IsMove gates update(), and failed_ carries a failed start over to
 * it.
 */
#include "pethome/PlayerMove.h"

#include <nlohmann/json.hpp>

#include "pethome/MoveItemDog.h"
#include "pethome/PlayerAniController.h"
#include "pethome/RepeatStateMachine.h"
#include "pethome/registration_internal.h"
#include "platform/log/log.h"

namespace pet {

void registerPlayerMoveOperations() {
    static const pf::Methods<PlayerMove> kMethods{"PlayerMove",
                                                  {{"StartMove", &PlayerMove::StartMove}, {"Stop", &PlayerMove::Stop}}};
}

void PlayerMove::awake() {
    if (!PlayerControl) PlayerControl = getComponent<PlayerAniController>();
    if (!PlayerAni) PlayerAni = getComponent<pf::Animator>();
    if (!PlayerAgent) PlayerAgent = getComponent<pf::NavMeshAgent>();
}

void PlayerMove::start() {
    if (!MoveControl) MoveControl = world().findObjectOfType<MoveItemDog>();
    // The agent's speeds are captured once here and written back by every StartMove(), so a speed
    // set on the agent later lasts only until the next walk.
    if (auto* agent = PlayerAgent.get()) {
        agentSpeed = agent->speed;
        agentAngulerSpeed = agent->angularSpeed;
    }
}

// Also stores the result in TargetPoint, which update() compares with ClickPoint. With a click at
// (3, 0, 5) and the pet at height 1.2, the target is (3, 1.2, 5).
pf::Vec3 PlayerMove::Target() {
    pf::Vec3 click = PlayerControl ? PlayerControl->ClickPoint : transform().position();
    TargetPoint = {click.x, transform().position().y, click.z};
    return TargetPoint;
}

void PlayerMove::StartMove() {
    auto* pet = PlayerControl.get();
    if (pet)
        if (auto* sounds = pet->AudioSet.get()) sounds->stop();
    if (pet)
        if (auto* voice = pet->repeatSet.get()) voice->currentState(RepeatStateMachine::AnimalsStates::Stop);
    failed_ = false;
    pf::NavMeshAgent* agent = PlayerAgent.get();
    if (agent) {
        // Stop() leaves the agent stopped and disabled, so both are undone before the mesh check
        // and setDestination().
        agent->setEnabled(true);
        agent->setIsStopped(false);
        if (agent->isOnNavMesh()) {
            if (!agent->setDestination(Target())) {
                pf::log::warning("PlayerMove: {} is off the navigation mesh; the walk ends",
                                 pf::math::toString(TargetPoint));
                failed_ = true;
            }
        } else {
            pf::log::warning("PlayerMove: the pet is not on the navigation mesh; the walk ends");
            failed_ = true;
        }
        agent->speed = agentSpeed;
        agent->angularSpeed = agentAngulerSpeed;
    } else {
        pf::log::warning("PlayerMove: the pet has no navigation agent; the walk ends");
        failed_ = true;
    }
    // Set even when the start failed: update() returns early without it, and the failed walk would
    // never reach Stop() and its MoveItemEnd().
    IsMove = true;
    if (auto* a = PlayerAni.get()) a->setBool("Run", true);
    reportState("walk");
}

void PlayerMove::update() {
    if (!IsMove) return;
    // A walk that could not start ends here rather than inside StartMove, so that the
    // dispatcher's own bookkeeping after StartMove is not undone by an early end.
    if (failed_) {
        Stop();
        return;
    }
    pf::NavMeshAgent* agent = PlayerAgent.get();
    if (!agent || !agent->isActiveAndEnabled() || !agent->isOnNavMesh()) {
        pf::log::warning("PlayerMove: the navigation agent left the mesh; the walk ends");
        Stop();
        return;
    }
    // Compared across only: the tap point lies on the ground, the target at the pet's height.
    const pf::Vec3 click = PlayerControl ? PlayerControl->ClickPoint : TargetPoint;
    // Target() runs only when the point has moved, and stores the new point even if it is refused,
    // so a refusal is logged once and not on every frame.
    if ((TargetPoint.x != click.x || TargetPoint.z != click.z) && !agent->setDestination(Target()))
        pf::log::warning("PlayerMove: {} is off the navigation mesh; the walk goes on",
                         pf::math::toString(TargetPoint));
    if (agent->pathPending()) return;
    const pf::Vec3 d = transform().position() - agent->destination();
    // Squared distance: at the default 0.1, an offset of (0.3, 0) gives 0.09 and ends the walk,
    // while (0.3, 0.2) gives 0.13 and does not.
    if (d.x * d.x + d.z * d.z < arriveDistance) Stop();
}

void PlayerMove::Stop() {
    IsMove = false;
    failed_ = false;
    if (auto* agent = PlayerAgent.get(); agent && agent->enabled()) {
        agent->setIsStopped(true);
        agent->setEnabled(false);
    }
    if (auto* a = PlayerAni.get()) a->setBool("Run", false);
    reportState("idle");
    // Comes last, once the flags, agent and animation are at rest, so that a walk begun in answer
    // to this call would not be undone here. Stop() does not check IsMove, so calling it on an
    // idle pet notifies too.
    if (auto* dog = MoveControl.get()) dog->MoveItemEnd();
}

std::string PlayerMove::dumpState() const {
    nlohmann::json j;
    j["IsMove"] = IsMove;
    j["TargetPoint"] = {TargetPoint.x, TargetPoint.y, TargetPoint.z};
    return j.dump();
}

}  // namespace pet
