/*
 * Plays a ball rally between the child and the pet, moving the ball by its own launch speed and
 * gravity rather than by a physics body. StartMove resets the state and runs walkIn, which sets
 * IsFirst once the ball may be thrown. From there fixedUpdate reads the presses, moves the ball
 * and changes its direction: Back sends it to the child, Forward to the pet, and IsBack tells
 * which flight is on. A miss or an empty clock leads through MoveToIdlePos to ActionEnd, while
 * Stop ends the game without the walk home.
 */
#include "pethome/MoveItemBall.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "pethome/MoveItemDog.h"
#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/input/input.h"
#include "platform/kits/tween.h"
#include "platform/physics/physics.h"

namespace pet {

void registerMoveItemBallOperations() {
    static const pf::Methods<MoveItemBall> kMethods{"MoveItemBall",
                                                    {{"StartMove", &MoveItemBall::StartMove},
                                                     {"Stop", &MoveItemBall::Stop},
                                                     {"DecreaseTime", &MoveItemBall::DecreaseTime},
                                                     {"MoveToIdlePos", &MoveItemBall::MoveToIdlePos},
                                                     {"ActionEnd", &MoveItemBall::ActionEnd}}};
}

namespace {

void show(const pf::Ref<pf::GameObject>& go, bool on) {
    if (auto* g = go.get()) g->setActive(on);
}

}  // namespace

void MoveItemBall::awake() {
    if (!Player)
        if (auto* pet = world().findObjectOfType<PlayerAniController>()) Player = pet->gameObject();
}

void MoveItemBall::start() {
    if (!TargetCamera) TargetCamera = pf::Camera::main();
    moveControl_ = world().findObjectOfType<MoveItemDog>();
    // A third of the court's length, used as the depth of one colour zone in the return flight.
    if (BallPos && BallEndPos)
        colorDis = (BallPos->transform().localPosition().z - BallEndPos->transform().localPosition().z) / 3;
}

// Null when there is no pet; petAnimator and play pass that on, so callers need only test the
// pointer or may simply call play.
PlayerAniController* MoveItemBall::pet() const {
    return Player ? Player->get<PlayerAniController>() : nullptr;
}

pf::Animator* MoveItemBall::petAnimator() const {
    auto* p = pet();
    return p ? p->playerAni.get() : nullptr;
}

void MoveItemBall::play(const std::shared_ptr<pf::AudioClip>& clip) const {
    if (auto* p = pet()) p->PlayAudio(clip, false);
}

// The turns of the walk-in are relative to the idle spot: away from the child is half a turn
// from the pose in which the pet faces the child.
float MoveItemBall::idleYaw() const {
    return PlayerPos ? PlayerPos->transform().localEulerAngles().y : 0;
}

void MoveItemBall::cancelTimers() {
    stopAllRoutines();
    // Stopping a routine does not end the tweens it started, so those on the pet are killed
    // separately.
    if (auto* p = Player.get()) pf::kits::killTweensOf(p->transform());
}

void MoveItemBall::StartMove() {
    cancelTimers();
    if (auto* spin = BallRotate.get()) spin->setEnabled(false);
    show(Circle, false);
    play(DogAudio1);
    // Stays false until walkIn has finished, so a press during the walk throws nothing.
    IsFirst = false;
    IsMove = false;
    IsBack = false;
    IsJump = false;
    IsBackIdle = false;
    timerLeft_ = 0;
    if (auto* ball = Ball.get()) {
        ball->setActive(true);
        if (BallPos) ball->transform().setPosition(BallPos->transform().position());
    }
    if (BallPos) pointA = BallPos->transform().position();
    if (BallEndPos) pointB = BallEndPos->transform().position() - pf::Vec3{OffetX, 0, 0};
    if (auto* a = petAnimator()) a->setBool("Move", true);
    CurrentTime = MaxMoveTime;
    gameOn_ = true;
    startRoutine(walkIn());
}

// After the first frame, the pet turns away from 0 to 1 s, walks from 0.5 to 2.5 s, turns back
// until 3.5 s, and only then may the ball be thrown. Changing one duration means changing the
// waits that follow it.
pf::Routine MoveItemBall::walkIn() {
    co_await pf::nextFrame();
    const float yaw = idleYaw();
    if (auto* p = Player.get()) pf::kits::localRotateTo(p->transform(), {0, yaw + 180, 0}, 1);
    co_await pf::waitSeconds(0.5f);
    if (auto* p = Player.get(); p && TargetPlayerPos)
        pf::kits::moveTo(p->transform(), TargetPlayerPos->transform().position(), 2);
    co_await pf::waitSeconds(2);
    if (auto* p = Player.get()) pf::kits::localRotateTo(p->transform(), {0, yaw, 0}, 1);
    co_await pf::waitSeconds(1);
    if (auto* a = petAnimator()) a->setBool("Move", false);
    IsFirst = true;
}

bool MoveItemBall::rayHitsBall() const {
    pf::Camera* cam = TargetCamera.get();
    if (!cam) return false;
    const pf::Vec2 p(pf::input().mousePosition());
    pf::RaycastHit hit;
    // Only the layer "Player" is tested, so the ball must be on that layer as well as carry the
    // tag "ball".
    if (!pf::Physics::raycast(cam->screenPointToRay({p.x, p.y, 0}), hit, 800, pf::Layers::mask({"Player"})))
        return false;
    return hit.collider->gameObject().compareTag("ball");
}

void MoveItemBall::launch(pf::Vec3 a, pf::Vec3 b) {
    const float t = time;
    // The upward speed is solved so that the ball is at b's height after t seconds. With equal
    // heights, t = 3 and g = -10 it is 0 + 10 * 3 / 2 = 15. The x and z parts run from b to a and
    // are applied along the ball's own axes, so turning the ball object changes its path. The time
    // must not be zero.
    speed = {(a.x - b.x) / t, (b.y - a.y) / t - g * t / 2, (a.z - b.z) / t};
    if (!isNormal) speed.z = -speed.z;
    Gravity = pf::Vec3{0};
    dTime = 0;
    IsMove = true;
}

void MoveItemBall::fixedUpdate() {
    const bool pressed = pf::input().getMouseButtonDown(0);
    pf::GameObject* ball = Ball.get();
    if (IsFirst && pressed && rayHitsBall()) {
        IsFirst = false;
        IsBackIdle = false;
        IsMove = true;
        // A game that ended while the ball flew back leaves these set; a new one starts out.
        IsBack = false;
        IsJump = false;
        launch(pointA, pointB);
        play(BounceAudio);
        if (auto* spin = BallRotate.get()) spin->setEnabled(true);
    }
    const float step = pf::Time::fixedDeltaTime();
    // Neither flag is set during the walk-in, so that time is not charged to the child.
    if (useGameTimer && gameOn_ && !IsBackIdle && (IsFirst || IsMove)) {
        timerLeft_ += step;
        // A step of 0.02 s makes two ticks, and what is left over waits for the next step. The
        // loop stops early once a tick has started the walk home.
        while (timerLeft_ >= 0.01f && !IsBackIdle) {
            timerLeft_ -= 0.01f;
            DecreaseTime();
        }
        if (auto* dog = moveControl_.get()) dog->SetProgress(std::max(CurrentTime, 0.0f) / MaxMoveTime);
        if (IsBackIdle) return;
    }
    if (!IsMove || IsBackIdle || !ball) return;
    pf::Transform& bt = ball->transform();
    // The child can hit only a returning ball that has not yet passed the child's end. Forward
    // launches it again, so the rest of this step already moves it on the new path.
    if (pressed && IsBack && BallPos && bt.position().z >= BallPos->transform().position().z && rayHitsBall()) {
        IsMove = false;
        IsBack = false;
        Forward();
        play(BounceAudio);
    }
    dTime += step;
    // This is the speed gained since launch, not an acceleration. With g = -10 and a step of 0.02
    // the first value is -0.2, so a ball launched upward at 15 rises by 14.8 * 0.02 = 0.296.
    Gravity = {0, g * dTime, 0};
    bt.translate(speed * step, pf::Space::Self);
    bt.translate(Gravity * step, pf::Space::Self);
    const pf::Vec3 at = bt.position();
    if (IsBack) {
        const float p = BallPos ? BallPos->transform().position().z : pointB.z;
        // Height and depth must both be passed for a miss; a ball still high above the child's end
        // stays in play.
        if (at.y <= pointB.y && at.z <= p) {
            MoveToIdlePos();
            return;
        }
        const float d = colorDis;
        pf::Color zone = SetColor;
        bool inZone = true;
        // The zones count from the child's end. With p = 0 and d = 2, a ball at z = 5 gets Color3,
        // at 3 Color2 and at 1 Color1; nearer than p the colour is left alone.
        if (at.z >= p && at.z <= p + d)
            zone = Color1;
        else if (at.z >= p + d && at.z <= p + 2 * d)
            zone = Color2;
        else if (at.z >= p + 2 * d) {
            if (auto* c = Circle.get(); c && !c->activeSelf()) c->setActive(true);
            zone = Color3;
        } else {
            inZone = false;
        }
        if (inZone)
            if (auto* r = CircleRender.get()) {
                auto m = r->material();
                // Each step covers part of the way to the zone's colour, a fifth at 0.02 s, so it
                // fades over instead of jumping. The clamp keeps a long step from overshooting.
                SetColor = pf::Color::lerp(m->getColor("_TintColor"), zone, std::clamp(10 * step, 0.0f, 1.0f));
                m->setColor("_TintColor", SetColor);
            }
        return;
    }
    const bool near = isNormal ? at.z >= pointB.z - 0.5f : at.z <= pointB.z + 0.5f;
    const bool reached = isNormal ? at.z >= pointB.z : at.z <= pointB.z;
    // The jump begins half a unit before the pet's end, and IsJump holds it to one trigger per
    // flight until Back clears it.
    if (near && !IsJump) {
        IsJump = true;
        if (auto* a = petAnimator()) a->setTrigger("Jump");
    }
    // Height alone would not do: a throw starting level with or below pointB would count as
    // arrived at once.
    if (at.y <= pointB.y && reached) {
        IsMove = false;
        IsBack = true;
        Back();
        play(BounceAudio);
    }
}

void MoveItemBall::Forward() {
    pf::GameObject* ball = Ball.get();
    if (!ball) return;
    pointA = ball->transform().position();
    pointB = BallEndPos ? BallEndPos->transform().position() : pointB;
    pointB.x += world().random().range(-1.0f, 1.0f);
    launch(pointA, pointB);
    if (auto* p = Player.get()) {
        const pf::Vec3 here = p->transform().position();
        // The pet runs to the landing point, shifted by OffetX, and arrives 0.2 s before the ball:
        // with time = 3 the run takes 2.8 s.
        startRoutine(runTo({pointB.x + OffetX, here.y, here.z}, time - 0.2f));
    }
}

pf::Routine MoveItemBall::runTo(pf::Vec3 to, float seconds) {
    if (auto* a = petAnimator()) a->setBool("Run", true);
    // A flight shorter than the 0.2 s lead would give a negative duration, so it becomes zero.
    if (auto* p = Player.get()) pf::kits::moveTo(p->transform(), to, std::max(seconds, 0.0f));
    co_await pf::waitSeconds(std::max(seconds, 0.0f));
    if (auto* a = petAnimator()) a->setBool("Run", false);
}

void MoveItemBall::Back() {
    pf::GameObject* ball = Ball.get();
    if (!ball) return;
    pointA = ball->transform().position();
    pointB = BallPos ? BallPos->transform().position() : pointB;
    // The return strays far less than the throw, 0.2 to either side against 1, which keeps the
    // ball near the child.
    pointB.x += world().random().range(-0.2f, 0.2f);
    launch(pointA, pointB);
    IsJump = false;
}

void MoveItemBall::endAsMiss() {
    // A second call would start another walk and another ending on top of the first.
    if (!gameOn_ || IsBackIdle) return;
    // The walk-in may still be moving the pet; the walk home takes over.
    cancelTimers();
    IsFirst = false;
    // Has to follow cancelTimers, which would otherwise kill the walk home and the routine that
    // calls ActionEnd.
    MoveToIdlePos();
}

void MoveItemBall::MoveToIdlePos() {
    // No second throw while the pet walks home.
    IsFirst = false;
    show(Ball, false);
    if (auto* a = petAnimator()) a->setBool("Run", true);
    // Holds the clock and the ball still in fixedUpdate until the next StartMove.
    IsBackIdle = true;
    if (auto* p = Player.get(); p && PlayerPos) pf::kits::moveTo(p->transform(), PlayerPos->transform().position(), 2);
    // Matches the length of the walk above; a shorter wait would let ActionEnd cut it off.
    startRoutine(endAfter(2));
}

pf::Routine MoveItemBall::endAfter(float seconds) {
    co_await pf::waitSeconds(seconds);
    ActionEnd();
}

void MoveItemBall::ActionEnd() {
    if (auto* p = pet()) p->ResetPlayerIdlePos();
    if (auto* a = petAnimator()) {
        a->setBool("Run", false);
        a->setTrigger("Happy");
    }
    cancelTimers();
    IsMove = false;
    gameOn_ = false;
    play(DogAudio2);
    show(Ball, false);
    // The ring marks the child's end for the next game only.
    show(Circle, false);
    if (auto* spin = BallRotate.get()) spin->setEnabled(false);
    // Comes last, when the game's own flags are cleared, because the controller may accept another
    // toy from here on.
    if (auto* dog = moveControl_.get()) dog->MoveItemEnd();
}

void MoveItemBall::Stop() {
    // The walk-in and the pet's runs would go on moving the pet after the game.
    cancelTimers();
    IsMove = false;
    IsFirst = false;
    gameOn_ = false;
    show(Ball, false);
    show(Circle, false);
    if (auto* a = petAnimator()) {
        a->setBool("Run", false);
        a->setBool("Move", false);
    }
    // MoveItemDog::stopToy relies on this report: it clears playing_, so the controller does not
    // end the toy a second time.
    if (auto* dog = moveControl_.get()) dog->MoveItemEnd();
}

void MoveItemBall::DecreaseTime() {
    CurrentTime -= 0.01f;
    // At 0.01 a call, a MaxMoveTime of 40 lasts about 4000 calls. Calls that come during the walk
    // home do not start it again.
    if (CurrentTime <= 0 && !IsBackIdle) MoveToIdlePos();
}

std::string MoveItemBall::dumpState() const {
    nlohmann::json j;
    j["IsFirst"] = IsFirst;
    j["IsMove"] = IsMove;
    j["IsBack"] = IsBack;
    j["IsBackIdle"] = IsBackIdle;
    j["CurrentTime"] = CurrentTime;
    if (auto* b = Ball.get()) {
        const pf::Vec3 p = b->transform().position();
        j["ball"] = {p.x, p.y, p.z};
    }
    return j.dump();
}

}  // namespace pet
