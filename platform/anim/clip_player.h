#pragma once
// Named clips played on an object without a state machine: each clip moves, turns and scales
// parts of the object (found by path below it) away from their rest pose. A clip plays at its
// own speed (negative: backwards), on a layer, with a weight; a higher layer's clip blends over
// what the lower layers made. Clips are data (assets/clips/NAME.json, described in
// platform/anim/FORMAT.md) or built in code. The world's AnimatorSystem advances its Animations
// after its animators, once per frame, in scaled time.
//
//   auto& anim = chick.add<pf::Animation>();
//   anim.addClip(pf::AnimationClip::loadResource("Hop"));
//   anim.state("Hop")->speed = -2;  // back down the arc
//   anim.play("Hop");
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace pf {

class AnimatorSystem;
class GameObject;
class World;

enum class WrapMode {
    Once,          // stops at its end (its start when backwards); its parts go back to rest
    Loop,          // starts over
    PingPong,      // turns round at either end
    ClampForever,  // holds its last pose and keeps playing
};

struct ClipKey {
    float time = 0;  // seconds from the clip's start
    Vec3 value{0};
};

struct ClipTrack {
    std::string path;     // below the animated object ("" is the object itself, "Model/Head")
    bool linear = false;  // straight between keys; otherwise a smooth curve through them
    // Changes from the rest pose: metres added in the parent's frame, Euler degrees turned
    // after the rest rotation, factors multiplying the rest scale.
    std::vector<ClipKey> position, rotation, scale;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds at speed 1
    WrapMode wrapMode = WrapMode::Once;
    std::vector<ClipTrack> tracks;

    // Never throws; null and `error` naming the fault for a malformed clip.
    static std::shared_ptr<const AnimationClip> parse(std::string_view jsonText, std::string_view name,
                                                      std::string* error);
    // clips/<name>.json under the resources root, cached; a missing or malformed file logs an
    // error naming it and gives null.
    static std::shared_ptr<const AnimationClip> loadResource(std::string_view name);
    static void clearCache();
};

// Samples one channel at `time` seconds; `fallback` when the channel has no keys.
Vec3 sampleClipKeys(const std::vector<ClipKey>& keys, float time, bool linear, Vec3 fallback);

struct AnimationState {
    std::shared_ptr<const AnimationClip> clip;
    std::string name;
    float speed = 1;  // negative plays backwards
    float weight = 1;
    int layer = 0;
    WrapMode wrapMode = WrapMode::Once;
    double time = 0;       // seconds into the clip
    bool enabled = false;  // playing

    float length() const { return clip ? clip->length : 0; }
    float normalizedTime() const;
};

class Animation : public Component {
public:
    Animation() = default;
    Animation(const Animation& other);  // a copy starts stopped and binds to its own object's parts
    ~Animation() override;

    // Played when the component starts, when playAutomatically.
    std::shared_ptr<const AnimationClip> clip;
    bool playAutomatically = false;

    // Adds (or replaces) the state of that name; the clip's own name when empty. The default
    // clip is added as well the first time it is needed.
    AnimationState* addClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
    // Null for a name no clip has (logged once per name).
    AnimationState* state(std::string_view name);
    const AnimationState* state(std::string_view name) const;
    int clipCount() const { return static_cast<int>(states_.size()); }

    // Starts the state (from its start: time 0, or its end when the speed is negative) unless
    // it plays already, in which case it goes on from where it is; the other states of its
    // layer stop. False when there is no such clip.
    bool play(std::string_view name);
    bool play();  // the default clip
    // To the start by the state's direction (its end when the speed is negative).
    void rewind(std::string_view name);
    void stop(std::string_view name);
    void stop();
    bool isPlaying(std::string_view name) const;
    bool isPlaying() const;

    std::string dumpState() const override;

    // Engine side: one step of `scaledDelta` seconds, then the pose.
    void advance(double scaledDelta);

private:
    struct Part {
        std::string path;
        Ref<GameObject> object;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1};
        bool moved = false, turned = false, scaled = false;  // driven by the last pose
    };

    void awake() override;
    void start() override;
    Part* part(const std::string& path);
    void pose();
    static void startState(AnimationState& s);

    std::vector<AnimationState> states_;
    std::vector<Part> parts_;
    std::vector<std::string> reported_;
    AnimatorSystem* system_ = nullptr;  // the world's pass it joined when it woke

    friend class AnimatorSystem;
};

}  // namespace pf
