#pragma once
// Tweens: a value of an object (position, rotation, scale, colour, alpha, a point along a path,
// or anything through a setter) driven from where it is toward a target over a duration, with
// an ease, a delay, loops and callbacks. The world's TweenSystem steps them once per frame,
// after the routines and delayed calls and before the late calls; a tween made during a frame
// starts moving in the next one.
//
//   auto spin = pf::kits::rotateLocalTo(pet, {0, 360, 0}, 4, pf::kits::RotateMode::LocalAxisAdd);
//   pf::kits::moveTo(camera, target, 1.5).setEase(pf::kits::Ease::OutQuad).onComplete([&] { … });
//   pf::kits::killTweensOf(camera.transform());
//
// A tween of an object ends quietly (no callback) once that object is destroyed. Tweens run on
// scaled game time unless setUnscaled; time is kept in double.
//
// The two routine tweens at the end serve callers that await a tween from their own routine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/math/math.h"

namespace pf {
class Transform;
class Material;
class World;
}  // namespace pf

namespace pf::ui {
class Image;
}

namespace pf::kits {

class Path;

// ---- ease curves

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased fraction of t (clamped to 0…1): 0 at 0 and 1 at 1; back and elastic overshoot between.
double ease(Ease e, double t);
// By the enumerator's name ("OutQuad"); none for an unknown one.
std::optional<Ease> easeFromName(std::string_view name);
std::string_view easeName(Ease e);

enum class LoopType {
    Restart,  // every loop runs from the start value to the target again
    Yoyo,     // every second loop runs back
};

enum class RotateMode {
    Fast,          // the shortest way to the target rotation (never more than 180°)
    Beyond360,     // Euler angles from the current ones to the target ones as given (720 = two turns)
    LocalAxisAdd,  // the target is an Euler turn added to the start rotation about its own axes
};

// How a tween along a path moves its object.
struct PathOptions {
    bool local = false;         // the points are in the parent's frame (local position)
    bool relative = false;      // the points are offsets from where the object is when it starts
    bool orientToPath = false;  // turn the object to face along the path
    float lookAhead = 0.01f;    // fraction of the path ahead of the object it faces toward
    Vec3 up{0, 1, 0};
};

namespace detail {
struct TweenState;
}

// What a caller keeps to control or ask about a tween. An empty handle, or one whose tween ended,
// was killed or lost its object, answers false or 0 and ignores what it is told.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}

    // Not ended nor killed (a paused or delayed tween is active).
    bool active() const;
    // Active and not paused.
    bool isPlaying() const;
    // Ran through its last loop (not killed before).
    bool isComplete() const;

    // Ends it. With `complete` it first jumps to its end value and its completion callback runs.
    void kill(bool complete = false);
    void pause();
    void play();
    void togglePause();
    // While active: back to the start value and the first loop; with includeDelay the delay first.
    void restart(bool includeDelay = true);

    // One loop in seconds; with loops, all of them (infinity for endless loops).
    double duration(bool includeLoops = false) const;
    // Seconds into the current loop (the delay not counted).
    double elapsed() const;
    int completedLoops() const;

    // Settings. Each returns the handle so they chain after the call that made the tween; set
    // them in the frame it was made (before it starts moving).
    TweenHandle& setEase(Ease e);
    TweenHandle& setDelay(double seconds);
    TweenHandle& setLoops(int loops, LoopType type = LoopType::Restart);  // -1: endless
    TweenHandle& setUnscaled(bool unscaled = true);
    TweenHandle& setRelative(bool relative = true);  // the target is an offset from the start value
    // Runs once when the last loop ends (or on kill(true)); not when killed otherwise.
    TweenHandle& onComplete(std::function<void()> fn);
    // Runs at the end of every loop.
    TweenHandle& onStepComplete(std::function<void()> fn);
    // The tween also ends quietly when `target` is destroyed; killTweensOf(target) reaches it.
    TweenHandle& setTarget(const Object& target);

    bool operator==(const TweenHandle& o) const { return state_ == o.state_; }

private:
    // Shared, so a handle can still tell that its tween completed after the system let it go.
    std::shared_ptr<detail::TweenState> state_;
};

// ---- tweens of objects

// World position, or the local one in the parent's frame.
TweenHandle moveTo(Transform& t, Vec3 to, double duration);
TweenHandle localMoveTo(Transform& t, Vec3 to, double duration);
// Euler angles in degrees (see RotateMode), world or local.
TweenHandle rotateTo(Transform& t, Vec3 euler, double duration, RotateMode mode = RotateMode::Fast);
TweenHandle localRotateTo(Transform& t, Vec3 euler, double duration, RotateMode mode = RotateMode::Fast);
TweenHandle rotateTo(Transform& t, Quat to, double duration);  // world, the shortest way
TweenHandle scaleTo(Transform& t, Vec3 to, double duration);   // local scale
TweenHandle scaleTo(Transform& t, float to, double duration);
// The image's colour, or only its alpha.
TweenHandle colorTo(ui::Image& image, Color to, double duration);
TweenHandle fadeTo(ui::Image& image, float alpha, double duration);
// A colour property of a material ("_Color", "_TintColor", …). The material is held weakly;
// link the tween to its renderer's object with setTarget so it ends with it.
TweenHandle colorTo(const std::shared_ptr<Material>& material, std::string_view property, Color to, double duration);
TweenHandle fadeTo(const std::shared_ptr<Material>& material, std::string_view property, float alpha, double duration);
// Along a path: from its first point (the eased fraction is a fraction of the path's length, so
// the speed is even). An empty path (fewer than two points) logs and gives an empty handle.
TweenHandle moveAlongPath(Transform& t, std::shared_ptr<const Path> path, double duration, PathOptions options = {});
// Any value: calls `set` with from…to; give it a target with setTarget to end it with one.
TweenHandle tweenValue(double from, double to, double duration, std::function<void(double)> set);

// ---- by target (a Transform stands for its object)

// Each returns how many tweens it reached.
int killTweensOf(const Object& target, bool complete = false);
int killTweensOf(const Transform& target, bool complete = false);
int pauseTweensOf(const Object& target);
int pauseTweensOf(const Transform& target);
int playTweensOf(const Object& target);
int playTweensOf(const Transform& target);
int tweenCountOf(const Object& target);
int tweenCountOf(const Transform& target);

// ---- the system

// Holds and steps the tweens of one world; the runtime registers it as a service.
class TweenSystem {
public:
    TweenSystem();
    ~TweenSystem();
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void attach(World& world);
    void detach();

    // One frame: scaled and unscaled seconds.
    void update(double deltaTime, double unscaledDeltaTime);
    // Active tweens (paused and delayed ones included).
    int count() const;
    void killAll(bool complete = false);

    // For the functions above: adds a tween made by them (the frame it starts in is recorded).
    TweenHandle add(std::shared_ptr<detail::TweenState> tween);
    // Calls fn on each active tween of `target` (every one for nullptr); how many.
    int forTarget(const Object* target, const std::function<void(detail::TweenState&)>& fn);
    bool contains(const detail::TweenState* tween) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World* world_ = nullptr;
};

// The current world's tweens (the runtime registers them).
// Fallback (World::serviceOr): a system owned by the world that nothing steps; tweens made on it never move.
TweenSystem& tweens();

// ---- routine tweens

// Calls apply(t) once per frame with t rising linearly from 0 to exactly 1 over `duration`
// seconds of scaled game time (unscaled when asked). A duration ≤ 0 applies 1 at once.
//
//   startRoutine(pf::kits::fadeColor(fader, {0, 0, 0, 1}, 0.2f));
//   co_await pf::kits::fadeColor(fader, {0, 0, 0, 1}, 0.2f);
Routine tween(float duration, std::function<void(float)> apply, bool unscaled = false);

// Fades the image's colour from what it is when the tween starts to `to`. Lasts the full
// duration even when the image is unset or goes away meanwhile, so callers can time by it.
Routine fadeColor(Ref<ui::Image> image, Color to, float duration, bool unscaled = false);

}  // namespace pf::kits
