/*
 * Eases a mouth weight towards the loudness of the playing source on each late update and writes
 * it where it exceeds the face's current value.
 */
#include "platform/kits/lip_sync.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"

namespace pf {

float LipSync::rmsLevel(int channels, std::span<const float> audioData) {
    return channels > 0 ? pf::rmsLevel(audioData, static_cast<size_t>(channels)) : 0.0f;
}

void LipSync::lateUpdate() {
    SkinnedMeshRenderer* f = face.get();
    AudioSource* s = source.get();
    if (!f) return;
    // One lookup, made once a face is present, so a missing shape is warned about once.
    if (shape_ == -2) {
        shape_ = f->getBlendShapeIndex(mouthShape);
        if (shape_ < 0) log::warning("LipSync: the face has no blend shape \"{}\"", mouthShape);
    }
    if (shape_ < 0) return;
    float level = 0;
    if (s && s->isPlaying()) {
        std::span<const float> block(s->outputData());
        level = analyser ? analyser(s->outputChannels(), block) : rmsLevel(s->outputChannels(), block);
        // A NaN would pass through the clamp and stay in weight_ for good.
        if (!std::isfinite(level)) level = 0;
    }
    float target = std::clamp(level * gain, 0.0f, 100.0f);
    float dt = world().clock().deltaTime();
    // At 18 per second a frame of 0.1 s would give 1.8 and overshoot; the cap makes it land on the
    // target.
    float k = std::clamp(dt * smoothing, 0.0f, 1.0f);
    weight_ += (target - weight_) * k;
    if (weight_ < 0.01f) weight_ = 0;
    if (weight_ > f->getBlendShapeWeight(shape_)) f->setBlendShapeWeight(shape_, weight_);
}

std::string LipSync::dumpState() const {
    return fmt::format("{{\"weight\":{:.2f}}}", weight_);
}

}  // namespace pf
