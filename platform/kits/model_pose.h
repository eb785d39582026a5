#pragma once
// Clips for composed models as data (assets/models/<body>.clips.json, described in
// platform/render/FORMAT.md), one per animator state, and the component that poses a built
// model from its animator each frame, late, after the animator has advanced.
//
// Channels are changes from the rest pose, so one body's clips fit every kind made from it:
// a position offset, an Euler rotation after the rest rotation, a scale factor; blend shapes
// are weights 0…100 on the face.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace pf {

class Animator;
class AudioSource;
class SkinnedMeshRenderer;
class GameObject;

struct ModelKey {
    float t = 0;  // normalized time of one pass
    Vec3 v{0};
};

struct ModelTrack {
    std::string part;  // a part, or a mirrored pair's base name (then the .R side is mirrored)
    std::vector<ModelKey> position, rotation, scale;
};

struct ModelShapeTrack {
    std::string shape;
    std::vector<ModelKey> weights;  // v.x holds the weight
};

struct ModelClip {
    std::string state;
    bool loop = true;
    std::vector<ModelTrack> tracks;
    std::vector<ModelShapeTrack> shapes;
    std::string voiceShape;  // driven by the voice's level while this clip plays
    float voiceGain = 400;   // weight per unit of RMS level
};

class ModelClips {
public:
    std::string name;
    std::vector<ModelClip> clips;

    // Never throws; null and `error` naming the fault for a malformed asset.
    static std::shared_ptr<const ModelClips> parse(std::string_view jsonText, std::string_view assetName,
                                                   std::string* error);
    // models/<body>.clips.json under the resources root, cached; an error is logged naming the
    // file and an empty set comes back (the model then rests).
    static std::shared_ptr<const ModelClips> load(const std::string& body);
    // The body's clips with a kind's own over them by state (models/<kind>.clips.json, when the
    // kind has one: a horse stands and lies down as a horse does, not as the sitting body).
    // A malformed kind file is logged and the body's clips come back.
    static std::shared_ptr<const ModelClips> load(const std::string& body, const std::string& kind);
    static void clearCache();

    const ModelClip* find(std::string_view state) const;  // null when the state has none
};

// Samples a track's channel at normalized time `t` (eased between keys, held past the ends).
Vec3 sampleKeys(const std::vector<ModelKey>& keys, float t, Vec3 fallback);

class ModelPose : public Component {
public:
    std::shared_ptr<const ModelClips> clips;
    Ref<Animator> animator;           // this object's when unset
    Ref<SkinnedMeshRenderer> face;    // the blend shapes the clips drive
    Ref<AudioSource> voice;           // whose level opens the mouth while speaking
    std::string modelRoot = "Model";  // the child the parts are found under

    ModelPose() = default;
    ModelPose(const ModelPose& other);  // a copy binds to its own object's parts and face

    std::string dumpState() const override;

private:
    struct Part {
        Ref<GameObject> object;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1};
    };
    struct Binding {
        int part;
        const ModelTrack* track;
        bool mirror;
    };
    struct ShapeBinding {
        int shape;  // index into the face's blend shapes
        const ModelShapeTrack* track;
    };
    struct Bound {
        std::vector<Binding> tracks;
        std::vector<ShapeBinding> shapes;
        int voiceShape = -1;
    };
    struct Sample {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
    };

    void lateUpdate() override;
    void bind();
    const Bound* boundFor(const std::string& state);
    void sample(const Bound& b, const ModelClip& clip, double time, std::vector<Sample>& out,
                std::vector<float>& shapes) const;
    float voiceLevel() const;

    bool bound_ = false;
    std::vector<Part> parts_;
    std::unordered_map<std::string, Bound> byState_;
    std::unordered_map<std::string, const ModelClip*> clipOf_;
    std::vector<int> ownedShapes_;    // face indices some clip drives
    std::vector<float> lastWritten_;  // per face index, what the pose wrote last
    std::vector<bool> yielded_;       // another writer owns the shape
    std::vector<Sample> from_, to_;   // per part: the current state and the one coming
    std::vector<float> shapesFrom_, shapesTo_;
    float mouth_ = 0;  // smoothed voice-driven weight
};

}  // namespace pf
