/*
 * Plays keyframed clips onto a model made of separate parts, following an animator's states.
 * ModelClips::parse turns JSON into clips keyed by state name, and load caches them and can lay a
 * kind's clips over those of its body. At its first lateUpdate a ModelPose binds track names to
 * transforms and blend shapes and records the rest pose. After that, each frame samples the
 * current state's clip, and the next state's during a transition, blends the two and writes the
 * result as offsets from rest. The bindings point into the shared clips, so that set must stay
 * alive and unchanged once bound.
 */
#include "platform/kits/model_pose.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/scene/json_asset.h"
#include "platform/scene/resources.h"
#include "platform/time/time.h"

namespace pf {
namespace {

using nlohmann::json;

// [[t, x, y, z], …] (or [[t, w], …] for weights), times in 0…1 and rising.
std::vector<ModelKey> keys(const json& v, const std::string& what, size_t values, float lo, float hi) {
    // An empty list is refused rather than read as "no keys"; leaving the channel out is how a
    // clip says that. The code after each refuse relies on it not returning.
    if (!v.is_array() || v.empty()) refuse(what + " is not a list of keys");
    std::vector<ModelKey> out;
    for (const json& k : v) {
        // The extra number is the time, so a position key holds 4 numbers and a weight key 2.
        if (!k.is_array() || k.size() != values + 1)
            refuse(fmt::format("{} has a key that is not {} numbers", what, values + 1));
        // Finiteness is tested after the conversion to float, so a number that becomes infinite as
        // a float is refused as well.
        for (const json& n : k)
            if (!n.is_number() || !std::isfinite(n.get<float>())) refuse(what + " has a key that is not numbers");
        ModelKey key;
        key.t = k[0].get<float>();
        if (key.t < 0 || key.t > 1) refuse(fmt::format("{} has a key at {} outside 0…1", what, key.t));
        // Equal times are allowed and make a step: sampling exactly at that time gives the earlier
        // key, and just past it the motion continues from the later one.
        if (!out.empty() && key.t < out.back().t) refuse(what + " has keys out of time order");
        for (size_t i = 0; i < values; ++i) {
            const float f = k[i + 1].get<float>();
            if (f < lo || f > hi) refuse(fmt::format("{} has a value {} outside [{}, {}]", what, f, lo, hi));
            // A weight track has one value, which lands in x; sample reads it back from there.
            key.v[static_cast<int>(i)] = f;
        }
        out.push_back(key);
    }
    return out;
}

// One map holds both sorts of entry: a body's clips under its name, and merged clips under
// "body+kind".
std::map<std::string, std::shared_ptr<const ModelClips>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const ModelClips>, std::less<>> c;
    return c;
}

float smooth(float x) {
    return x * x * (3 - 2 * x);
}

}  // namespace

// Finds the first key at or after t and eases from the key before it. With keys 0 at time 0 and 10
// at time 0.5, t = 0.125 gives u = 0.25 and a value of 1.56. Before the first key and after the
// last the end value holds, so a looping track jumps at the wrap unless its first and last keys
// agree. The scan needs keys in rising time, which parse enforces.
Vec3 sampleKeys(const std::vector<ModelKey>& k, float t, Vec3 fallback) {
    if (k.empty()) return fallback;
    if (t <= k.front().t) return k.front().v;
    for (size_t i = 1; i < k.size(); ++i)
        if (t <= k[i].t) {
            const float span = k[i].t - k[i - 1].t;
            const float u = span > 0 ? (t - k[i - 1].t) / span : 1;
            return glm::mix(k[i - 1].v, k[i].v, smooth(u));
        }
    return k.back().v;
}

// Any structural error refuses the whole document, not just the clip it is in, so callers get
// either a full set or null with the reason in error.
std::shared_ptr<const ModelClips> ModelClips::parse(std::string_view jsonText, std::string_view assetName,
                                                    std::string* error) {
    return parseJsonAsset<std::shared_ptr<const ModelClips>>(
        jsonText, error, [&](json& doc) -> std::shared_ptr<const ModelClips> {
            if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_object())
                refuse("there is no \"clips\" object of clips by state");
            auto out = std::make_shared<ModelClips>();
            out->name = std::string(assetName);
            for (auto it = doc["clips"].begin(); it != doc["clips"].end(); ++it) {
                const json& c = it.value();
                const std::string where = "clip \"" + it.key() + "\"";
                if (!c.is_object()) refuse(where + " is not an object");
                // An unknown key in a clip only warns, while an unknown channel inside a part is
                // refused below. "comment" is accepted and otherwise ignored.
                for (auto f = c.begin(); f != c.end(); ++f)
                    if (f.key() != "loop" && f.key() != "tracks" && f.key() != "shapes" && f.key() != "voice" &&
                        f.key() != "voiceGain" && f.key() != "comment")
                        log::warning("clips {}: unknown key \"{}\" in {}", assetName, f.key(), where);
                ModelClip clip;
                clip.state = it.key();
                clip.loop = c.value("loop", true);
                if (c.contains("tracks")) {
                    if (!c["tracks"].is_object()) refuse(where + ": \"tracks\" is not an object of parts");
                    // The JSON library iterates an object in key order, so tracks are stored
                    // sorted by part name and not as written. bind and sample depend on this when
                    // a general and a sided track reach the same part.
                    for (auto t = c["tracks"].begin(); t != c["tracks"].end(); ++t) {
                        ModelTrack track;
                        track.part = t.key();
                        const std::string tw = where + " part \"" + t.key() + "\"";
                        if (!t.value().is_object()) refuse(tw + " is not an object of channels");
                        for (auto ch = t.value().begin(); ch != t.value().end(); ++ch) {
                            if (ch.key() == "pos")
                                track.position = keys(ch.value(), tw + " pos", 3, -10, 10);
                            else if (ch.key() == "rot")
                                track.rotation = keys(ch.value(), tw + " rot", 3, -720, 720);
                            else if (ch.key() == "scale")
                                track.scale = keys(ch.value(), tw + " scale", 3, 0, 10);
                            else
                                refuse(tw + " has an unknown channel \"" + ch.key() + "\"");
                        }
                        clip.tracks.push_back(std::move(track));
                    }
                }
                if (c.contains("shapes")) {
                    if (!c["shapes"].is_object()) refuse(where + ": \"shapes\" is not an object of blend shapes");
                    // Weights may go below 0 and above 100, within -100…200, so a clip can push a
                    // shape past its usual range.
                    for (auto s = c["shapes"].begin(); s != c["shapes"].end(); ++s)
                        clip.shapes.push_back(
                            {s.key(), keys(s.value(), where + " shape \"" + s.key() + "\"", 1, -100, 200)});
                }
                if (c.contains("voice")) {
                    if (!c["voice"].is_string()) refuse(where + ": \"voice\" is not a blend shape name");
                    clip.voiceShape = c["voice"].get<std::string>();
                }
                if (c.contains("voiceGain")) {
                    if (!c["voiceGain"].is_number() || c["voiceGain"].get<float>() < 0 ||
                        c["voiceGain"].get<float>() > 1e5f)
                        refuse(where + ": \"voiceGain\" is out of range");
                    clip.voiceGain = c["voiceGain"].get<float>();
                }
                out->clips.push_back(std::move(clip));
            }
            return out;
        });
}

// Returns an empty set instead of null when the file is missing or refused, so callers need no
// check. That empty set is not cached: the next call reads the file again and logs the error
// again.
std::shared_ptr<const ModelClips> ModelClips::load(const std::string& body) {
    auto it = cache().find(body);
    if (it != cache().end()) return it->second;
    const std::string rel = "models/" + body + ".clips.json";
    auto text = Resources::readText(rel);
    // Stands as the reason when there is no text to parse.
    std::string error = "the file is missing";
    std::shared_ptr<const ModelClips> clips;
    if (text) clips = parse(*text, body, &error);
    if (!clips) {
        log::error("clips {}: {}; the model rests", Resources::path(rel), error);
        auto empty = std::make_shared<ModelClips>();
        empty->name = body;
        return empty;
    }
    cache()[body] = clips;
    return clips;
}

// Resolves a kind as its body's clips with the kind's own laid over them. Without a kind file, or
// with one that is refused, the body's shared set is returned as it is and nothing is cached under
// the combined key.
std::shared_ptr<const ModelClips> ModelClips::load(const std::string& body, const std::string& kind) {
    if (kind.empty() || kind == body) return load(body);
    const std::string key = body + "+" + kind;
    auto it = cache().find(key);
    if (it != cache().end()) return it->second;
    std::shared_ptr<const ModelClips> base = load(body);
    const std::string rel = "models/" + kind + ".clips.json";
    auto text = Resources::readText(rel);
    if (!text) return base;  // most kinds move as their body does
    std::string error;
    auto own = parse(*text, kind, &error);
    if (!own) {
        log::error("clips {}: {}; {} moves as {} does", Resources::path(rel), error, kind, body);
        return base;
    }
    // Works on a copy, because base is the set that the cache and other models of this body share.
    auto merged = std::make_shared<ModelClips>(*base);
    merged->name = kind;
    for (const ModelClip& c : own->clips) {
        // A kind's clip replaces the body's clip for that state whole, with its tracks, shapes and
        // voice; channels are not merged. States the body lacks are appended.
        auto same = std::find_if(merged->clips.begin(), merged->clips.end(),
                                 [&](const ModelClip& m) { return m.state == c.state; });
        if (same != merged->clips.end())
            *same = c;
        else
            merged->clips.push_back(c);
    }
    cache()[key] = merged;
    return merged;
}

// Drops only the cache's references. Models that already hold a set keep it, and later loads read
// the files anew.
void ModelClips::clearCache() {
    cache().clear();
}

// The pointer leads into this set's vector and is valid only while the set lives and its clips are
// not changed.
const ModelClip* ModelClips::find(std::string_view state) const {
    for (const ModelClip& c : clips)
        if (c.state == state) return &c;
    return nullptr;
}

// ---- the pose

// The copy's animator and face are found on its own object and model when it binds; the
// original's voice player is not the copy's, so a copy speaks only once it is given one.
ModelPose::ModelPose(const ModelPose& other) : Component(other), clips(other.clips), modelRoot(other.modelRoot) {}

// Resolves names to indices once, so that the per-frame work needs no name lookups for parts or
// shapes. The transforms found now become the rest pose that offsets are added to, so it has to
// run before anything else moves the parts.
void ModelPose::bind() {
    // Set before the early return, so a missing root or clip set is not searched for again each
    // frame; parts_ then stays empty and lateUpdate stops early.
    bound_ = true;
    if (!animator) animator = getComponent<Animator>();
    Transform* root = transform().find(modelRoot);
    if (!root || !clips) return;

    // Every transform under the model root by name, in tree order.
    std::unordered_map<std::string, int> index;
    // A depth-first walk with an explicit stack; children are pushed in reverse so that they are
    // popped in tree order.
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t != root) {
            // emplace keeps the first part of a given name, so tracks drive that one. A later
            // namesake still gets an entry in parts_ and is held at rest. The root is left out, so
            // the pose never writes its transform.
            index.emplace(t->gameObject().name, static_cast<int>(parts_.size()));
            parts_.push_back({&t->gameObject(), t->localPosition(), t->localRotation(), t->localScale()});
        }
        for (auto c = t->children().rbegin(); c != t->children().rend(); ++c) stack.push_back(*c);
    }
    // A face assigned beforehand is kept. Otherwise the first skinned renderer met wins, the root
    // included; here children are pushed in forward order, so the last child is looked at first.
    if (!face) {
        std::vector<Transform*> look{root};
        while (!look.empty() && !face) {
            Transform* t = look.back();
            look.pop_back();
            face = t->gameObject().get<SkinnedMeshRenderer>();
            for (Transform* c : t->children()) look.push_back(c);
        }
    }
    SkinnedMeshRenderer* f = face.get();
    const int shapeCount = f ? f->blendShapeCount() : 0;
    // Starting from 0 means that a shape with any other weight at the first pose counts as written
    // by someone else and is left alone.
    lastWritten_.assign(static_cast<size_t>(shapeCount), 0);
    yielded_.assign(static_cast<size_t>(shapeCount), false);
    // Collects the shapes that any clip uses, not just the current one, so a shape raised in one
    // state goes back to 0 in a state that does not mention it.
    std::vector<bool> owned(static_cast<size_t>(shapeCount), false);
    for (const ModelClip& clip : clips->clips) {
        Bound b;
        for (const ModelTrack& track : clip.tracks) {
            // A part a kind left out is skipped: one body's clips serve all its kinds.
            if (auto it = index.find(track.part); it != index.end()) {
                b.tracks.push_back({it->second, &track, false});
            } else {
                // With no part of the exact name, a track "Arm" drives "Arm.L" as written and
                // "Arm.R" mirrored. If the clip also has a track "Arm.L", that sorts after "Arm",
                // so it is sampled later and replaces the shared one on that side.
                auto l = index.find(track.part + ".L"), r = index.find(track.part + ".R");
                if (l != index.end()) b.tracks.push_back({l->second, &track, false});
                if (r != index.end()) b.tracks.push_back({r->second, &track, true});
            }
        }
        if (f) {
            for (const ModelShapeTrack& s : clip.shapes) {
                const int at = f->getBlendShapeIndex(s.shape);
                // A shape this face lacks is skipped, as a missing part is.
                if (at < 0) continue;
                b.shapes.push_back({at, &s});
                owned[static_cast<size_t>(at)] = true;
            }
            b.voiceShape = clip.voiceShape.empty() ? -1 : f->getBlendShapeIndex(clip.voiceShape);
            if (b.voiceShape >= 0) owned[static_cast<size_t>(b.voiceShape)] = true;
        }
        // Both maps are filled together under the same state, so a state with a clip also has a
        // Bound; lateUpdate relies on this when it dereferences boundFor unchecked.
        byState_[clip.state] = std::move(b);
        clipOf_[clip.state] = &clip;
    }
    for (int i = 0; i < shapeCount; ++i)
        if (owned[static_cast<size_t>(i)]) ownedShapes_.push_back(i);
    // These buffers run parallel to parts_ and the face's shapes, and sample writes into them by
    // index without a range check.
    from_.resize(parts_.size());
    to_.resize(parts_.size());
    shapesFrom_.assign(static_cast<size_t>(shapeCount), 0);
    shapesTo_.assign(static_cast<size_t>(shapeCount), 0);
}

const ModelPose::Bound* ModelPose::boundFor(const std::string& state) {
    auto it = byState_.find(state);
    return it == byState_.end() ? nullptr : &it->second;
}

// Writes only the parts and shapes the clip has tracks for, so the caller must clear both buffers
// first. A looping clip at time 3.25 is sampled at 0.25, a non-looping one at 1, where it holds
// its end. A channel without keys falls back to no offset, no turn or a scale of 1.
void ModelPose::sample(const Bound& b, const ModelClip& clip, double time, std::vector<Sample>& out,
                       std::vector<float>& shapes) const {
    // The pass's fraction from the animator's double time: a state looping for days still moves.
    const float t = static_cast<float>(clip.loop ? time - std::floor(time) : std::clamp(time, 0.0, 1.0));
    for (const Binding& bind : b.tracks) {
        Sample& s = out[static_cast<size_t>(bind.part)];
        Vec3 p = sampleKeys(bind.track->position, t, Vec3{0});
        Vec3 r = sampleKeys(bind.track->rotation, t, Vec3{0});
        // Reflects the motion across the plane x = 0: a position (0.1, 0.2, 0) becomes (-0.1, 0.2,
        // 0) and angles (10, 20, 30) become (10, -20, -30). Scale is the same on both sides.
        if (bind.mirror) {
            p.x = -p.x;
            r.y = -r.y;
            r.z = -r.z;
        }
        s.position = p;
        s.rotation = math::euler(r);
        s.scale = sampleKeys(bind.track->scale, t, Vec3{1});
    }
    for (const ShapeBinding& sb : b.shapes)
        shapes[static_cast<size_t>(sb.shape)] = sampleKeys(sb.track->weights, t, Vec3{0}).x;
    // The voice is added to whatever weight the clip gave the shape, so this must follow the shape
    // loop: a clip weight of 30 with mouth_ at 80 gives 100, not 110.
    if (b.voiceShape >= 0) {
        float& w = shapes[static_cast<size_t>(b.voiceShape)];
        w = std::min(w + mouth_, 100.0f);
    }
}

// Silence, a missing player and a stopped one all read 0, which lets the mouth close at the
// release rate instead of freezing open.
float ModelPose::voiceLevel() const {
    const AudioSource* v = voice.get();
    if (!v || !v->isPlaying()) return 0;
    return rmsLevel(v->outputData());
}

// The order matters: mouth_ is updated before sampling, because sample reads it, and both states
// are sampled before anything is written.
void ModelPose::lateUpdate() {
    if (!bound_) bind();
    Animator* anim = animator.get();
    if (!anim || !anim->runtimeController() || parts_.empty()) return;

    // Only the animator's layer 0 drives the pose.
    const AnimatorStateInfo cur = anim->getCurrentStateInfo(0);
    const bool blending = anim->isInTransition(0);
    const AnimatorStateInfo next = blending ? anim->getNextStateInfo(0) : AnimatorStateInfo{};
    // The transition's progress is eased too, so a quarter of the way through the next state
    // weighs about 0.16.
    const float w = blending ? smooth(anim->transitionProgress(0)) : 0;

    auto clipFor = [this](const std::string& state) -> const ModelClip* {
        auto it = clipOf_.find(state);
        return it == clipOf_.end() ? nullptr : it->second;
    };
    const ModelClip* clipA = clipFor(cur.name);
    const ModelClip* clipB = blending ? clipFor(next.name) : nullptr;

    // The mouth follows the voice with a quick attack and a slower release.
    const ModelClip* voiced = clipA && !clipA->voiceShape.empty() ? clipA : clipB;
    // The current clip supplies the gain if it names a voice shape, otherwise the incoming one
    // does. A level of 0.2 with a gain of 300 aims at 60.
    const float target = voiced ? std::clamp(voiceLevel() * voiced->voiceGain, 0.0f, 100.0f) : 0;
    const float rate = target > mouth_ ? 25.0f : 10.0f;
    // At 60 frames a second the mouth covers 25/60 of the gap when opening and 10/60 when closing:
    // from 0 towards 60 it first moves to 25, from 60 towards 0 to 50. The cap of 1 keeps a long
    // frame from overshooting the target.
    mouth_ += (target - mouth_) * std::min(1.0f, rate * Time::deltaTime());

    // Clearing keeps a part or shape that this clip leaves out from repeating last frame's value.
    // A state with no clip samples nothing and leaves the cleared buffers as its pose.
    std::fill(from_.begin(), from_.end(), Sample{});
    std::fill(shapesFrom_.begin(), shapesFrom_.end(), 0.0f);
    if (clipA) sample(*boundFor(cur.name), *clipA, cur.normalizedTime, from_, shapesFrom_);
    if (blending) {
        std::fill(to_.begin(), to_.end(), Sample{});
        std::fill(shapesTo_.begin(), shapesTo_.end(), 0.0f);
        if (clipB) sample(*boundFor(next.name), *clipB, next.normalizedTime, to_, shapesTo_);
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
        Part& p = parts_[i];
        GameObject* go = p.object.get();
        // A part whose object is gone is passed over but keeps its slot, since bindings refer to
        // parts by index.
        if (!go) continue;
        Transform* t = &go->transform();
        Sample s = from_[i];
        if (blending) {
            s.position = glm::mix(s.position, to_[i].position, w);
            s.rotation = math::slerp(s.rotation, to_[i].rotation, w);
            s.scale = glm::mix(s.scale, to_[i].scale, w);
        }
        // Built from the stored rest each frame and not from the current transform, so offsets
        // cannot pile up. It also means that changes others make to these transforms are
        // overwritten, even on parts without a track. The rest rotation stands on the left, so a
        // clip turns a part about its own rested axes.
        t->setLocalPosition(p.restPosition + s.position);
        t->setLocalRotation(p.restRotation * s.rotation);
        t->setLocalScale(p.restScale * s.scale);
    }

    // A shape someone else wrote (the controller's eye and sleep writes, a lip-sync) is theirs
    // from then on: the pose never fights another writer.
    SkinnedMeshRenderer* f = face.get();
    if (!f) return;
    for (int i : ownedShapes_) {
        const size_t k = static_cast<size_t>(i);
        if (yielded_[k]) continue;
        // The comparison is exact, so it relies on the renderer giving back a weight just as it
        // was set. It comes before the write, so the other writer's value survives, and nothing
        // here clears yielded_ again.
        if (f->getBlendShapeWeight(i) != lastWritten_[k]) {
            yielded_[k] = true;
            continue;
        }
        const float v = blending ? shapesFrom_[k] + (shapesTo_[k] - shapesFrom_[k]) * w : shapesFrom_[k];
        f->setBlendShapeWeight(i, v);
        // Remembered for next frame's check; writing the weight without recording it would make
        // the pose take its own value for another writer's.
        lastWritten_[k] = v;
    }
}

std::string ModelPose::dumpState() const {
    return fmt::format("clips={}", clips ? clips->name : "");
}

}  // namespace pf
