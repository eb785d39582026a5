#pragma once
// The lip-sync component: opens a face's mouth blend shape by the level of what an audio
// player sends to the mix, measured each frame by a replaceable amplitude analyser. It runs
// late, after the pose has written the face, and only ever opens the mouth further than the
// pose did, so a clip's own mouth keys still show through silence.
#include <functional>
#include <span>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace pf {

class AudioSource;
class SkinnedMeshRenderer;

class LipSync : public Component {
public:
    // (channels, interleaved block) → level 0…1.
    using Analyser = std::function<float(int channels, std::span<const float> audioData)>;

    Ref<AudioSource> source;
    Ref<SkinnedMeshRenderer> face;
    std::string mouthShape = "MouthOpen";
    float gain = 160;      // weight (0…100) per unit of level
    float smoothing = 18;  // per second: how fast the weight follows the level
    Analyser analyser;     // empty: the root-mean-square level

    float weight() const { return weight_; }  // what the mouth was given last frame
    std::string dumpState() const override;

    static float rmsLevel(int channels, std::span<const float> audioData);

private:
    void lateUpdate() override;
    float weight_ = 0;
    int shape_ = -2;  // −2: not looked up yet, −1: the face has no such shape
};

}  // namespace pf
