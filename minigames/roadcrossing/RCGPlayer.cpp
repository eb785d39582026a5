/*
 * Drives the character as a small state machine. Move turns it and sets targetPosition, update
 * slides it there, and endHop scores the row and checks for water; a request made during a hop or
 * a delay waits in nextMove. On a ride the character is a child of the platform and the slide is
 * suspended until Detach, which Move calls before a new hop. Score and life changes go to the
 * controller object as messages. targetPosition and speedMultiplier are static, so all characters
 * share them.
 */
#include "minigames/roadcrossing/RCGPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "minigames/roadcrossing/registration_internal.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace pet::RoadCrossing {

void registerRCGPlayerOperations() {
    static const pf::Methods<RCGPlayer> kMethods{"RCGPlayer",
                                                 {{"Move", &RCGPlayer::Move},
                                                  {"CancelMove", &RCGPlayer::CancelMove},
                                                  {"ChangeHeight", &RCGPlayer::ChangeHeight},
                                                  {"AddCoin", &RCGPlayer::AddCoin},
                                                  {"Die", &RCGPlayer::Die},
                                                  {"Spawn", &RCGPlayer::Spawn},
                                                  {"Victory", &RCGPlayer::Victory},
                                                  {"SetPlayerSpeed", &RCGPlayer::SetPlayerSpeed},
                                                  {"AttachToThis", &RCGPlayer::AttachToThis},
                                                  {"AttachAnimation", &RCGPlayer::AttachAnimation},
                                                  {"Detach", &RCGPlayer::Detach}}};
}

namespace {
// These are sent by name, so they must match the controller's method names; the compiler does not
// check them.
const auto kChangeScore = pf::MethodName::fromData("ChangeScore");
const auto kChangeLives = pf::MethodName::fromData("ChangeLives");
// Index into deathEffect.
constexpr int32_t kDrowned = 1;
// A hop must end with z between -6 and 6, while a ride may carry the character out to 7 either way
// before update drowns it.
constexpr float kEdge = 6;  // sideways extent of the playable grid
constexpr int kCoinLayer = 1;
constexpr float kCoinWeight = 0.5f;
constexpr float kGlideRate = 10;    // fraction of the way per second of physics step
constexpr float kGlideSnap = 0.1f;  // this close, the glide snaps
}  // namespace

void RCGPlayer::start() {
    // The multiplier is static and outlives the scene, so a speed set in an earlier run would
    // otherwise carry over.
    speedMultiplier = 1;
    targetPosition = transform().position();
    if (!gameController) gameController = world().findWithTag("GameController");
    animation_ = getComponent<pf::Animation>();
    if (!animation_ && (animationMove || animationCoin || animationSpawn || animationVictory))
        animation_ = gameObject().add<pf::Animation>();
}

pf::AnimationState* RCGPlayer::clipState(const std::shared_ptr<const pf::AnimationClip>& clip) {
    pf::Animation* anim = animation_.get();
    if (!anim || !clip) return nullptr;
    // A state found by name counts only if it holds this very clip; a different clip of the same
    // name goes on to addClip.
    if (anim->clipCount() > 0)
        if (const pf::AnimationState* known = std::as_const(*anim).state(clip->name); known && known->clip == clip)
            return anim->state(clip->name);
    return anim->addClip(clip);
}

void RCGPlayer::playFromStart(const std::shared_ptr<const pf::AnimationClip>& clip) {
    if (!clipState(clip)) return;
    // Rewound first, so that a clip still part way through begins again.
    animation_->rewind(clip->name);
    animation_->play(clip->name);
}

void RCGPlayer::Move(std::string moveDirection) {
    if (isVictorious) return;
    // Only one request is kept: a later one replaces it, and update starts it once the hop and the
    // delay are over.
    if (isMoving || moveDelay > 0) {
        nextMove = moveDirection;
        return;
    }
    currentMove = moveDirection;
    // Any ride is left before the position is read, because Detach rounds x to a whole row and the
    // hop must be measured from there.
    Detach();
    isMoving = true;
    std::string dir = moveDirection;
    std::transform(dir.begin(), dir.end(), dir.begin(), [](unsigned char c) { return std::tolower(c); });
    pf::Vec3 p = transform().position();
    previousPosition = p;
    // Only this hop rounds its target: from x 2.02, z 1.4 it aims at x 3, z 1, which brings a
    // character that a ride left between columns back onto the grid. The other hops move exactly
    // one unit from where it stands.
    if (dir == "forward") {
        transform().setRotation(pf::math::euler(0, 0, 0));
        // Halves go to even, as the engine's rounding does.
        targetPosition = {std::nearbyint(p.x + 1), p.y, std::nearbyint(p.z)};
    } else if (dir == "backward") {
        transform().setRotation(pf::math::euler(0, 180, 0));
        targetPosition = p - pf::Vec3{1, 0, 0};
    } else if (dir == "right") {
        transform().setRotation(pf::math::euler(0, 90, 0));
        targetPosition = p - pf::Vec3{0, 0, 1};
    } else if (dir == "left") {
        transform().setRotation(pf::math::euler(0, -90, 0));
        targetPosition = p + pf::Vec3{0, 0, 1};
    } else {
        isMoving = false;  // "stop" or an unknown word
        return;
    }
    // From z 6 a hop to the left would aim at 7 and is refused. The turn has already been made, so
    // the character still faces the wall.
    if (std::abs(targetPosition.z) > kEdge) {
        isMoving = false;  // the lanes' side edge is a wall
        return;
    }
    // Replaces the y copied from the present position with the height last given to ChangeHeight.
    targetPosition.y = moveHeight;
    if (pf::Animator* a = animatorObject.get()) {
        a->play("Jump", 0, 0);
    } else if (pf::AnimationState* hop = clipState(animationMove)) {
        // At speed 2.8 and multiplier 1 a one-unit hop takes about 0.36 s, and so does a
        // one-second clip played at that rate.
        hop->speed = speed * speedMultiplier;
        playFromStart(animationMove);
    }
    play(soundMove);
}

void RCGPlayer::update() {
    if (isVictorious) return;
    float dt = pf::Time::deltaTime();
    // The limits follow the character along x only, so they stay centred on the lanes.
    if (pf::GameObject* limits = moveLimits.get()) limits->transform().setPosition({transform().position().x, 0, 0});
    // The multiplier shortens the delay too: 0.5 s at multiplier 2 is over in 0.25 s.
    moveDelay = std::max(0.0f, moveDelay - dt * speedMultiplier);
    // With time stopped, a key press would still start or queue a move, so keys are read only
    // while time runs.
    if (pf::Time::timeScale() > 0) {
        const pf::Input& in = pf::input();
        float h = in.getAxis("Horizontal"), v = in.getAxis("Vertical");
        // A key tapped within one frame reads as its press; a held one as the axis.
        if (in.getKeyDown(pf::Key::Right)) h = 1;
        if (in.getKeyDown(pf::Key::Left)) h = -1;
        if (in.getKeyDown(pf::Key::Up)) v = 1;
        if (in.getKeyDown(pf::Key::Down)) v = -1;
        // With both axes in use neither move is made, as there are no diagonal hops. A held key
        // asks again each frame, so hops follow one another.
        if (h != 0 && v == 0) Move(h > 0 ? "right" : "left");
        if (v != 0 && h == 0) Move(v > 0 ? "forward" : "backward");
    }
    if (isMoving && !attachedToObject) {
        pf::Vec3 p = transform().position();
        pf::Vec3 d = targetPosition - p;
        float dist = glm::length(d);
        if (dist > 0.1f) {
            float stepLen = dt * speed * speedMultiplier;
            // A step at least as long as the rest lands exactly on the target instead of passing
            // it. The hop then ends on the next frame, through the branch below.
            transform().setPosition(stepLen >= dist ? targetPosition : p + d / dist * stepLen);
        } else {
            transform().setPosition(targetPosition);
            endHop(transform().position().x);
        }
    } else if (!isMoving && moveDelay <= 0 && nextMove != "stop") {
        // A move asked for during the hop; the hop's own direction again is dropped, so that a
        // finger that swipes twice for one hop does not hop twice.
        std::string queued = nextMove;
        nextMove = "stop";
        if (queued != currentMove) Move(queued);
    }
    // A ride that carries the character off the lanes' edge drowns it.
    if (attachedToObject && std::abs(transform().position().z) > kEdge + 1) Die(kDrowned);
}

// Follows the glide target by reading its position anew each step, so a moving ride is tracked. At
// a step of 0.02 s the factor is 0.2, about a fifth of the remaining way; such an approach never
// quite arrives, hence the snap.
void RCGPlayer::fixedUpdate() {
    pf::GameObject* to = glideTarget_.get();
    if (!to) return;
    pf::Vec3 target = to->transform().position(), p = transform().position();
    if (glm::length(target - p) > kGlideSnap) {
        transform().setPosition(pf::math::slerp(p, target, pf::Time::deltaTime() * kGlideRate));
    } else {
        transform().setPosition(target);
        glideTarget_.reset();
    }
}

// Ends a hop or a boarding. moveProgress is the furthest row reached, so stepping back and forward
// again pays nothing: with 4 reached, landing at x 4.98 rounds to 5 and sends moveScore once, and
// landing on 4 sends nothing.
void RCGPlayer::endHop(float landedRow) {
    isMoving = false;
    int32_t row = static_cast<int32_t>(std::lround(landedRow));
    if (row > moveProgress) {
        if (pf::GameObject* gc = gameController.get()) gc->sendMessage(kChangeScore, moveScore);
        moveProgress = row;
    }
    // Landed in water with nothing to ride.
    if (!attachedToObject) {
        for (pf::Collider* c : pf::Physics::overlapSphere(transform().position(), 0.2f))
            if (c->gameObject().compareTag("Water")) {
                Die(kDrowned);
                return;
            }
    }
}

// Turns a running hop round: the target becomes the place it left, and isMoving stays set, so
// update slides the character back and ends the hop through endHop. The delay runs down meanwhile
// and holds back new moves.
void RCGPlayer::CancelMove(float moveDelayTime) {
    // Back down the arc from where the hop has got to.
    if (!animatorObject)
        if (pf::AnimationState* hop = clipState(animationMove)) {
            hop->speed = -speed * speedMultiplier;
            animation_->play(animationMove->name);
        }
    targetPosition = previousPosition;
    moveDelay = moveDelayTime;
}

// Moves the target of a running hop as well, and the height stays in force for later hops until
// the next call.
void RCGPlayer::ChangeHeight(pf::GameObject* targetObject) {
    if (!targetObject) return;
    moveHeight = targetObject->transform().position().y;
    targetPosition.y = moveHeight;
}

void RCGPlayer::AddCoin(int32_t addValue) {
    if (pf::GameObject* gc = gameController.get()) gc->sendMessage(kChangeScore, addValue);
    if (animationMove)
        if (pf::AnimationState* coin = clipState(animationCoin)) {
            coin->layer = kCoinLayer;
            coin->weight = kCoinWeight;
            coin->speed = speed * speedMultiplier;
            playFromStart(animationCoin);
        }
    play(soundCoin);
}

// Costs one life through the controller. An inactive character is ignored, so a second hit after
// the first takes no further life. Detach runs first, so the character does not stay a child of
// its ride while it is out of play.
void RCGPlayer::Die(int32_t deathType) {
    if (isInvulnerable || !gameObject().activeSelf()) return;
    Detach();
    // A type outside the list or an empty slot only means no effect is shown; the death still
    // counts.
    if (deathType >= 0 && static_cast<size_t>(deathType) < deathEffect.size())
        if (pf::GameObject* fx = deathEffect[static_cast<size_t>(deathType)].get())
            world().instantiate(*fx, transform().position(), transform().rotation()).setActive(true);
    isMoving = false;
    nextMove = "stop";
    glideTarget_.reset();
    gameObject().setActive(false);
    if (pf::GameObject* gc = gameController.get()) gc->sendMessage(kChangeLives, -1);
}

// The character must be put in its place before this call, since the present position becomes the
// target. moveProgress is kept, so rows scored before a death do not score again.
void RCGPlayer::Spawn() {
    gameObject().setActive(true);
    isMoving = false;
    nextMove = "stop";
    targetPosition = transform().position();
    playFromStart(animationSpawn);
}

void RCGPlayer::Victory() {
    // Both Move and update return early from here on, so input and sliding stop.
    isVictorious = true;
    playFromStart(animationVictory);
}

void RCGPlayer::SetPlayerSpeed(float setValue) {
    speedMultiplier = setValue;
    // A hop being cancelled keeps going backwards.
    if (pf::AnimationState* hop = clipState(animationMove)) hop->speed = std::copysign(speed * setValue, hop->speed);
    if (pf::AnimationState* coin = clipState(animationCoin)) coin->speed = speed * setValue;
}

void RCGPlayer::AttachToThis(pf::GameObject* attachedObject) {
    if (!attachedObject) return;
    // Must be set before endHop, which skips its water check for a riding character; otherwise
    // boarding a log on a river would drown it.
    attachedToObject = attachedObject;
    transform().setParent(&attachedObject->transform(), true);
    // The ride's row is the one reached; where on the ride the character stands is left to a
    // glide (AttachAnimation) when the ride asks for one, so that it does not jump there.
    isMoving = false;
    endHop(attachedObject->transform().position().x);
}

void RCGPlayer::AttachAnimation(pf::GameObject* attachedObject) {
    if (attachedObject) glideTarget_ = *attachedObject;
}

// Does no more than drop the glide when there is no ride, so Move and Die can call it without
// checking.
void RCGPlayer::Detach() {
    glideTarget_.reset();
    if (!attachedToObject) return;
    attachedToObject.reset();
    transform().setParent(nullptr, true);
    // Back on the grid's rows; the sideways place is where the ride left it.
    pf::Vec3 p = transform().position();
    transform().setPosition({std::nearbyint(p.x), p.y, p.z});
}

void RCGPlayer::play(const std::vector<std::shared_ptr<pf::AudioClip>>& clips) {
    if (clips.empty() || soundSourceTag.empty()) return;
    // Drawn before the source is looked up, so the world's random sequence advances even when no
    // source is found.
    auto clip = clips[static_cast<size_t>(world().random().range(0, static_cast<int>(clips.size())))];
    if (pf::GameObject* src = world().findWithTag(soundSourceTag))
        if (auto* s = src->get<pf::AudioSource>(); s && clip) s->playOneShot(clip);
}

std::string RCGPlayer::dumpState() const {
    nlohmann::json j;
    pf::Vec3 p = transform().position();
    j["position"] = {p.x, p.y, p.z};
    j["moveProgress"] = moveProgress;
    j["isMoving"] = isMoving;
    j["riding"] = static_cast<bool>(attachedToObject);
    return j.dump();
}

}  // namespace pet::RoadCrossing
