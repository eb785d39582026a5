/*
 * Plays a round of fetch with two components: the disc flies under physics, and the pet's
 * navigation agent follows the point on the ground below it. StartMove launches the disc and sends
 * the pet out; update keeps re-aiming until the pet is near and the disc is low, then leaves the
 * pick-up and the start of the way back to pickUp. On arrival update drops the disc and finish
 * reports the end to MoveItemDog. IsMove gates update and is off while the pet bows; IsFrisBeeBack
 * tells the way back from the chase.
 */
#include "pethome/MoveItemFrisBee.h"

#include <nlohmann/json.hpp>

#include "pethome/MoveItemDog.h"
#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/log/log.h"

namespace pet {

void registerMoveItemFrisBeeOperations() {
    static const pf::Methods<MoveItemFrisBee> kMethods{
        "MoveItemFrisBee", {{"StartMove", &MoveItemFrisBee::StartMove}, {"Stop", &MoveItemFrisBee::Stop}}};
    static const pf::Methods<FrisBeeMove> kDiscMethods{"FrisBeeMove", {{"StartMove", &FrisBeeMove::StartMove}}};
}

// ---- the disc

void FrisBeeMove::awake() {
    if (!FrisBeeRigid) FrisBeeRigid = getComponent<pf::Rigidbody>();
}

void FrisBeeMove::StartMove() {
    // A throw may interrupt an earlier one, whose pending second push must not hit the new flight.
    stopAllRoutines();
    IsMove = true;
    if (auto* spin = FrisBeeAni.get()) spin->setEnabled(true);
    transform().setLocalPosition(FrisBeePos);
    transform().setLocalRotation(pf::math::identity());
    if (auto* rb = FrisBeeRigid.get()) {
        // Landing leaves the body kinematic, so it is made dynamic again before the impulse, and
        // old speeds are cleared so that they do not add to it.
        rb->isKinematic = false;
        rb->constraints = pf::RigidbodyConstraints::FreezeRotation;
        rb->setVelocity(pf::Vec3{0});
        rb->setAngularVelocity(pf::Vec3{0});
        // Only z is drawn anew, 6 to 7 times force (12 to 14 for a force of 2); x and y keep their
        // configured values.
        FrisBeeForce.z = world().random().range(6.0f, 7.0f) * force;
        rb->addForce(FrisBeeForce, pf::ForceMode::Impulse);
    }
    startRoutine(secondPush());
}

pf::Routine FrisBeeMove::secondPush() {
    co_await pf::waitSeconds(0.5f);
    if (auto* rb = FrisBeeRigid.get()) {
        // Half a second into the flight the disc drifts to a random side, so the pet's target
        // moves too.
        FrisBeeForce2.x = world().random().range(-1.0f, 1.0f);
        rb->addForce(FrisBeeForce2, pf::ForceMode::Acceleration);
    }
}

void FrisBeeMove::onCollisionEnter(const pf::Collision& c) {
    // Only the first touch of the ground in a flight counts; IsMove is cleared below, so later
    // contacts, the final drop included, do not freeze the disc.
    if (!IsMove || !c.gameObject || c.gameObject->layer != pf::Layers::nameToLayer("MoveLand")) return;
    if (auto* rb = FrisBeeRigid.get()) {
        rb->setVelocity(pf::Vec3{0});
        rb->isKinematic = true;
    }
    if (auto* spin = FrisBeeAni.get()) spin->setEnabled(false);
    IsMove = false;
}

void FrisBeeMove::ShowWithGravity(pf::Transform& from) {
    transform().setPositionAndRotation(from.position(), from.rotation());
    if (auto* rb = FrisBeeRigid.get()) {
        rb->constraints = pf::RigidbodyConstraints::None;
        rb->isKinematic = false;
        rb->setVelocity(pf::Vec3{0});
    }
}

void FrisBeeMove::onDisable() {
    // The pick-up can hide the disc before it has landed; the flight must not count as running
    // when the disc is shown again for the drop.
    IsMove = false;
    stopAllRoutines();
}

std::string FrisBeeMove::dumpState() const {
    nlohmann::json j;
    j["IsMove"] = IsMove;
    return j.dump();
}

// ---- the game

void MoveItemFrisBee::awake() {
    if (!Player)
        if (auto* pet = world().findObjectOfType<PlayerAniController>()) Player = pet->gameObject();
    if (!MouthFrisBee) MouthFrisBee = world().find("MouthFrisBee");
    if (auto* p = Player.get()) {
        playerControl = p->get<PlayerAniController>();
        PlayerAni = p->get<pf::Animator>();
        PlayerAgent = p->get<pf::NavMeshAgent>();
    }
    FrisMoveSet = FrisBee.get();
}

void MoveItemFrisBee::start() {
    moveControl_ = world().findObjectOfType<MoveItemDog>();
    if (auto* mouth = MouthFrisBee.get()) mouth->setActive(false);
}

void MoveItemFrisBee::play(const std::shared_ptr<pf::AudioClip>& clip) const {
    // Without Repeat, a clip that is already playing goes on instead of starting over.
    if (auto* p = playerControl.get()) p->PlayAudio(clip, false);
}

void MoveItemFrisBee::agentOn(bool on) {
    auto* agent = PlayerAgent.get();
    if (!agent) return;
    agent->setEnabled(on);
    // PlayerAniController::ActionAnimation disables the agent and sets its turning speed to 0, so
    // both are restored here.
    if (on) {
        agent->setIsStopped(false);
        agent->angularSpeed = 120;
    }
}

bool MoveItemFrisBee::sendAgent(pf::Vec3 to) {
    auto* agent = PlayerAgent.get();
    return agent && agent->isOnNavMesh() && agent->setDestination(to);
}

void MoveItemFrisBee::StartMove() {
    stopAllRoutines();
    if (auto* mouth = MouthFrisBee.get()) mouth->setActive(false);
    auto* disc = FrisBee.get();
    if (disc) {
        // The previous round ends with the disc hidden, so it is shown before it is thrown.
        disc->gameObject().setActive(true);
        disc->StartMove();
    }
    IsMove = true;
    IsFrisBeeBack = false;
    agentOn(true);
    if (auto* a = PlayerAni.get()) a->setBool("Run", true);
    if (disc) {
        const pf::Vec3 p = disc->transform().position();
        SetPos = {p.x, 0, p.z};
        sendAgent(SetPos);
    }
    play(MoveStartAudio);
    startRoutine(soundLater());
}

pf::Routine MoveItemFrisBee::soundLater() {
    co_await pf::waitSeconds(0.5f);
    play(DogAudio);
}

void MoveItemFrisBee::update() {
    if (!IsMove) return;
    auto* agent = PlayerAgent.get();
    auto* disc = FrisBee.get();
    if (!agent || !agent->isActiveAndEnabled() || !agent->isOnNavMesh() || !disc) {
        pf::log::warning("MoveItemFrisBee: the pet cannot walk the navigation mesh; the game ends");
        Stop();
        return;
    }
    const pf::Vec3 pet = transform().position(), petAt = Player ? Player->transform().position() : pet;
    // Measured to the agent's destination, not to the disc, and squared: below 2 means within
    // about 1.41 units, below 0.1 about 0.32.
    const pf::Vec3 d = petAt - agent->destination();
    const float sq = glm::dot(d, d);
    if (!IsFrisBeeBack) {
        const pf::Vec3 p = disc->transform().position();
        if (p.x != SetPos.x || p.z != SetPos.z) {
            SetPos = {p.x, 0, p.z};
            sendAgent(SetPos);
        }
        // Both must hold: with the default FrisBeeEndY a pet already below a disc at height 0.8
        // waits until it sinks to 0.5.
        if (sq < 2 && p.y <= FrisBeeEndY) {
            if (auto* a = PlayerAni.get()) {
                a->setBool("Run", false);
                a->setTrigger("Bows");
            }
            agentOn(false);
            // Cleared before the routine starts, or the next frame would pass the same test and
            // start a second pick-up.
            IsMove = false;
            startRoutine(pickUp());
        }
        return;
    }
    if (sq < 0.1f) {
        if (auto* a = PlayerAni.get()) {
            a->setBool("Run", false);
            a->setTrigger("Bows");
        }
        agentOn(false);
        IsMove = false;
        if (auto* mouth = MouthFrisBee.get()) {
            mouth->setActive(false);
            disc->gameObject().setActive(true);
            disc->ShowWithGravity(mouth->transform());
        }
        startRoutine(finish());
    }
}

pf::Routine MoveItemFrisBee::pickUp() {
    // The swap to the disc in the mouth waits for the bow; the way back starts a second later, 1.5
    // s after the bow began.
    co_await pf::waitSeconds(0.5f);
    if (auto* disc = FrisBee.get()) disc->gameObject().setActive(false);
    if (auto* mouth = MouthFrisBee.get()) mouth->setActive(true);
    co_await pf::waitSeconds(1);
    IsMove = true;
    IsFrisBeeBack = true;
    agentOn(true);
    if (auto* a = PlayerAni.get()) a->setBool("Run", true);
    if (auto* spot = PlayerPos.get()) {
        const pf::Vec3 p = spot->transform().position();
        if (!sendAgent({p.x, 0, p.z})) pf::log::warning("MoveItemFrisBee: the idle spot is off the navigation mesh");
    }
}

pf::Routine MoveItemFrisBee::finish() {
    co_await pf::waitSeconds(1);
    IsMove = false;
    play(DogAudio2);
    if (auto* disc = FrisBee.get()) disc->gameObject().setActive(false);
    if (auto* dog = moveControl_.get()) dog->MoveItemEnd();
}

void MoveItemFrisBee::Stop() {
    IsMove = false;
    if (auto* a = PlayerAni.get()) a->setBool("Run", false);
    // Otherwise a waiting pickUp would set IsMove again and send the pet off after the end.
    stopAllRoutines();
    // A game stopped mid-chase would leave the pet walking after it.
    agentOn(false);
    if (auto* disc = FrisBee.get()) disc->gameObject().setActive(false);
    if (auto* mouth = MouthFrisBee.get()) mouth->setActive(false);
    if (auto* dog = moveControl_.get()) dog->MoveItemEnd();
}

std::string MoveItemFrisBee::dumpState() const {
    nlohmann::json j;
    j["IsMove"] = IsMove;
    j["IsFrisBeeBack"] = IsFrisBeeBack;
    return j.dump();
}

}  // namespace pet
