/*
 * Turns JSON keyframe clips into shared immutable objects and blends them onto the transforms of
 * an object and the parts below it. Text passes through parse, which validates it in full before a
 * clip exists, and loadResource keeps the results in one cache for the process. A component wraps
 * each clip in a state holding its time, speed, layer and weight; play and stop mostly flip those
 * states. Movement happens in advance, which steps the times and then calls pose, where all
 * playing states are mixed from the rest pose afresh. Parts are bound, and their rest pose
 * recorded, the first time a playing clip names them.
 */
#include "platform/anim/clip_player.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/json_asset.h"
#include "platform/scene/resources.h"

namespace pf {
namespace {

using nlohmann::json;

// Both limits are also spelled out in the refusal messages, so a new value here needs the same
// change in those texts.
constexpr float kMaxLength = 3600;
constexpr float kMaxValue = 100000;

// Checks and converts one channel. The sampler depends on what is enforced here: at least one key,
// and strictly rising times, so that no two neighbours give a zero span to divide by.
std::vector<ClipKey> keys(const json& v, const std::string& what, float length) {
    if (!v.is_array() || v.empty()) refuse(what + " is not a list of keys");
    std::vector<ClipKey> out;
    for (const json& k : v) {
        // The size check has to come first, because the four elements are indexed directly below.
        if (!k.is_array() || k.size() != 4) refuse(what + " has a key that is not [time, x, y, z]");
        // Range is tested on the double, before the value is narrowed to float.
        for (const json& n : k)
            if (!n.is_number() || !std::isfinite(n.get<double>()) || std::abs(n.get<double>()) > kMaxValue)
                refuse(what + " has a key that is not four numbers within ±100000");
        ClipKey key{k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}};
        if (key.time < 0 || key.time > length)
            refuse(fmt::format("{} has a key at {} s, outside the clip's 0…{} s", what, key.time, length));
        // Times are compared as floats, after narrowing, so two that differ only beyond float
        // precision count as equal and are refused.
        if (!out.empty() && key.time <= out.back().time) refuse(what + " has keys out of time order");
        out.push_back(key);
    }
    return out;
}

// Matching is exact and lower case: "loop" is accepted, "Loop" is refused.
WrapMode wrapNamed(const json& v) {
    if (!v.is_string()) refuse("\"wrap\" is not text");
    const std::string s = v.get<std::string>();
    if (s == "once") return WrapMode::Once;
    if (s == "loop") return WrapMode::Loop;
    if (s == "pingpong") return WrapMode::PingPong;
    if (s == "clampforever") return WrapMode::ClampForever;
    refuse("\"wrap\" is \"" + s + "\", not once, loop, pingpong or clampforever");
}

// The transparent comparator lets find take a string_view without building a string first.
std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> c;
    return c;
}

// Where a state's time samples the clip.
float sampleTime(const AnimationState& s) {
    const double len = s.length();
    if (len <= 0) return 0;
    double t = s.time;
    switch (s.wrapMode) {
        // Time is a public field, so it may lie outside the clip here. With length 2, a time of
        // -0.5 gives fmod -0.5 and then 1.5.
        case WrapMode::Loop:
            t = std::fmod(t, len);
            if (t < 0) t += len;
            break;
        // One cycle is two lengths, out and back. With length 2, a time of 3 lies past the turn
        // and samples at 4 - 3 = 1.
        case WrapMode::PingPong:
            t = std::fmod(t, 2 * len);
            if (t < 0) t += 2 * len;
            if (t > len) t = 2 * len - t;
            break;
        // Once and ClampForever both hold at the nearer end.
        default:
            t = std::clamp(t, 0.0, len);
    }
    return static_cast<float>(t);
}

}  // namespace

Vec3 sampleClipKeys(const std::vector<ClipKey>& k, float t, bool linear, Vec3 fallback) {
    if (k.empty()) return fallback;
    // Outside the keyed range the nearest key's value holds, so keys need not start at 0 or reach
    // the clip's length. A single key is fully handled by these two returns, which is why the
    // search below can begin at index 1 and must stop before the end.
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    size_t i = 1;
    while (k[i].time < t) ++i;
    const ClipKey &a = k[i - 1], &b = k[i];
    const float span = b.time - a.time;
    const float u = (t - a.time) / span;
    if (linear) return glm::mix(a.value, b.value, u);
    // Cubic Hermite with Catmull-Rom slopes (one-sided at the ends), so that a hop's arc
    // leaves the ground with speed and turns over smoothly at its top.
    auto slope = [&](size_t j) {
        // Keys 0, 1, 0 at times 0, 1, 2 give the middle key slope (0 - 0) / 2 = 0, a flat top, and
        // the first key slope 1. Halfway up, the curve then reads 0.125 + 0.5 = 0.625, where a
        // straight line would read 0.5.
        const size_t lo = j == 0 ? 0 : j - 1, hi = j + 1 < k.size() ? j + 1 : j;
        return (k[hi].value - k[lo].value) / (k[hi].time - k[lo].time);
    };
    // Slopes are per second while u runs 0 to 1 across the span, so they are scaled by the span.
    const Vec3 ma = slope(i - 1) * span, mb = slope(i) * span;
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * ma + (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * mb;
}

std::shared_ptr<const AnimationClip> AnimationClip::parse(std::string_view jsonText, std::string_view name,
                                                          std::string* error) {
    return parseJsonAsset<std::shared_ptr<const AnimationClip>>(
        jsonText, error, [&](json& doc) -> std::shared_ptr<const AnimationClip> {
            if (!doc.is_object()) refuse("not a JSON object");
            auto clip = std::make_shared<AnimationClip>();
            clip->name = std::string(name);
            // Unknown keys only warn and the clip still loads; "comment" passes silently at this
            // level, but not inside a track.
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "length" && it.key() != "wrap" && it.key() != "tracks" && it.key() != "comment")
                    log::warning("clip {}: unknown key \"{}\"", name, it.key());
            // Length is read before the tracks, wherever it stands in the text, because every key
            // time is checked against it. Without it the default of 1 second applies.
            if (doc.contains("length")) {
                const json& l = doc["length"];
                if (!l.is_number() || !(l.get<double>() > 0) || l.get<double>() > kMaxLength)
                    refuse("\"length\" is not a number of seconds above 0 and up to 3600");
                clip->length = l.get<float>();
            }
            if (doc.contains("wrap")) clip->wrapMode = wrapNamed(doc["wrap"]);
            if (!doc.contains("tracks") || !doc["tracks"].is_object()) refuse("\"tracks\" is missing or not an object");
            for (auto it = doc["tracks"].begin(); it != doc["tracks"].end(); ++it) {
                const std::string what = "track \"" + it.key() + "\"";
                if (!it->is_object()) refuse(what + " is not an object");
                ClipTrack track;
                track.path = it.key();
                for (auto ch = it->begin(); ch != it->end(); ++ch) {
                    const std::string& c = ch.key();
                    if (c == "pos")
                        track.position = keys(*ch, what + " \"pos\"", clip->length);
                    else if (c == "rot")
                        track.rotation = keys(*ch, what + " \"rot\"", clip->length);
                    else if (c == "scale")
                        track.scale = keys(*ch, what + " \"scale\"", clip->length);
                    else if (c == "curve") {
                        if (*ch != "linear" && *ch != "smooth")
                            refuse(what + " \"curve\" is not \"linear\" or \"smooth\"");
                        track.linear = *ch == "linear";
                    } else
                        log::warning("clip {}: {} has an unknown key \"{}\"", name, what, c);
                }
                clip->tracks.push_back(std::move(track));
            }
            return clip;
        });
}

std::shared_ptr<const AnimationClip> AnimationClip::loadResource(std::string_view name) {
    // Only successes are cached, so a failing name is read and logged again on each call.
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    const std::string n(name);
    const std::string rel = "clips/" + n + ".json";
    // This text survives only if the read yields nothing; the other failures overwrite it.
    std::string error = "the file is missing";
    std::shared_ptr<const AnimationClip> clip;
    // Any ".." is refused, even inside a word, while a subfolder such as "birds/Hop" is accepted.
    if (n.empty() || n.find("..") != std::string::npos || n.front() == '/')
        error = "not a plain clip name";
    else if (auto text = Resources::readText(rel))
        clip = parse(*text, n, &error);
    if (!clip) {
        log::error("clip {}: {}", Resources::path(rel), error);
        return nullptr;
    }
    cache()[n] = clip;
    return clip;
}

// States that hold a clip keep it alive; a later load of the same name builds a new object.
void AnimationClip::clearCache() {
    cache().clear();
}

// Not limited to 0…1: a PingPong state of length 2 at time 3, on its way back, reads 1.5.
float AnimationState::normalizedTime() const {
    const float len = length();
    return len > 0 ? static_cast<float>(time / len) : 0;
}

// ---- the component

Animation::Animation(const Animation& other)
    : Component(other), clip(other.clip), playAutomatically(other.playAutomatically), states_(other.states_) {
    // Speed, layer, weight and wrap mode carry over. Parts, reported names and the system pointer
    // are not copied, since they belong to the other object.
    for (AnimationState& s : states_) {
        s.enabled = false;
        s.time = 0;
    }
}

Animation::~Animation() {
    if (system_) system_->leave(*this);
}

void Animation::awake() {
    if (auto* s = world().service<AnimatorSystem>(); s && !system_) s->join(*this);
}

void Animation::start() {
    if (playAutomatically && clip) play();
}

AnimationState* Animation::addClip(std::shared_ptr<const AnimationClip> c, std::string name) {
    if (!c) return nullptr;
    // The name must be taken before c is moved into the state.
    if (name.empty()) name = c->name;
    AnimationState fresh;
    fresh.name = name;
    fresh.wrapMode = c->wrapMode;
    fresh.clip = std::move(c);
    for (AnimationState& s : states_)
        if (s.name == name) {
            // Replacing resets everything, including speed, layer and weight, and stops the state
            // if it was playing.
            s = fresh;
            return &s;
        }
    // Growing the vector can move every state, so pointers handed out earlier may dangle after a
    // new name is added.
    states_.push_back(std::move(fresh));
    return &states_.back();
}

// Unlike the other overload, this one neither adds the default clip nor logs.
const AnimationState* Animation::state(std::string_view name) const {
    for (const AnimationState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

AnimationState* Animation::state(std::string_view name) {
    for (AnimationState& s : states_)
        if (s.name == name) return &s;
    if (clip && clip->name == name) return addClip(clip);
    if (std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
        reported_.emplace_back(name);
        log::error("Animation on {}: no clip \"{}\"", gameObject().name, name);
    }
    return nullptr;
}

// A backward Once state ends at time 0, so starting it there would finish it on its first step. At
// speed -2 and length 1 it starts at 1 and ends after half a second.
void Animation::startState(AnimationState& s) {
    s.enabled = true;
    s.time = s.speed < 0 ? s.length() : 0;
}

bool Animation::play(std::string_view name) {
    // Looked up before the loop because the lookup may append to states_. An unknown name returns
    // early and leaves whatever is playing untouched.
    AnimationState* s = state(name);
    if (!s) return false;
    for (AnimationState& o : states_)
        if (&o != s && o.layer == s->layer) o.enabled = false;
    if (!s->enabled) startState(*s);
    return true;
}

bool Animation::play() {
    if (!clip) {
        if (std::find(reported_.begin(), reported_.end(), "") == reported_.end()) {
            reported_.emplace_back();
            log::error("Animation on {}: no default clip to play", gameObject().name);
        }
        return false;
    }
    // Goes by name, so a state already added under that name is what plays, even if it holds
    // another clip.
    return play(clip->name);
}

// Changes the time only: a playing state goes on from there, and the parts follow at the next
// pose.
void Animation::rewind(std::string_view name) {
    if (AnimationState* s = state(name)) s->time = s->speed < 0 ? s->length() : 0;
}

void Animation::stop(std::string_view name) {
    if (AnimationState* s = state(name)) {
        s->enabled = false;
        s->time = 0;
        // Posing at once returns released parts to rest now, not at the next advance.
        pose();
    }
}

void Animation::stop() {
    for (AnimationState& s : states_) {
        s.enabled = false;
        s.time = 0;
    }
    pose();
}

bool Animation::isPlaying(std::string_view name) const {
    const AnimationState* s = state(name);
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

// Finds or binds a part. A path that is not found is stored too, with no object, so the search and
// its error happen once. The returned pointer lasts only until another part is added.
Animation::Part* Animation::part(const std::string& path) {
    for (Part& p : parts_)
        if (p.path == path) return p.object ? &p : nullptr;
    Part p;
    p.path = path;
    Transform* t = path.empty() ? &transform() : transform().find(path);
    if (t) {
        p.object = t->gameObject();
        // Rest is whatever the transform holds at this first binding; later changes made elsewhere
        // do not update it.
        p.restPosition = t->localPosition();
        p.restRotation = t->localRotation();
        p.restScale = t->localScale();
    } else {
        log::error("Animation on {}: no part \"{}\" for its clips", gameObject().name, path);
    }
    parts_.push_back(p);
    return p.object ? &parts_.back() : nullptr;
}

void Animation::advance(double dt) {
    for (AnimationState& s : states_) {
        if (!s.enabled || !s.clip) continue;
        const double len = s.length();
        s.time += dt * s.speed;
        switch (s.wrapMode) {
            case WrapMode::Once:
                // The state is switched off before the pose, so the end of the clip itself is not
                // shown: the parts go to rest or to what other states make of them.
                if ((s.speed > 0 && s.time >= len) || (s.speed < 0 && s.time <= 0)) {
                    s.enabled = false;
                    s.time = 0;
                }
                break;
            case WrapMode::ClampForever:
                s.time = std::clamp(s.time, 0.0, len);
                break;
            // Overshoot carries over. With length 2, 1.9 + 0.25 = 2.15 becomes 0.15; backwards,
            // 0.1 - 0.25 = -0.15 becomes 1.85.
            case WrapMode::Loop:
                s.time = std::fmod(s.time, len);
                if (s.time < 0) s.time += len;
                break;
            // The stored time spans both directions, 0 to two lengths; sampleTime folds it back
            // into the clip.
            case WrapMode::PingPong:
                s.time = std::fmod(s.time, 2 * len);
                if (s.time < 0) s.time += 2 * len;
                break;
        }
    }
    // Runs even when nothing plays, so that parts of a state that has just ended are released.
    pose();
}

// Starts from rest on each call and never reads the current transforms, so results do not build up
// from frame to frame.
void Animation::pose() {
    struct Acc {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        bool moved = false, turned = false, scaled = false;
    };
    std::vector<const AnimationState*> playing;
    for (const AnimationState& s : states_)
        if (s.enabled && s.clip && s.weight > 0) playing.push_back(&s);
    // Stability makes states of equal layer blend in the order they were added.
    std::stable_sort(playing.begin(), playing.end(),
                     [](const AnimationState* a, const AnimationState* b) { return a->layer < b->layer; });
    for (const AnimationState* s : playing)
        for (const ClipTrack& t : s->clip->tracks) part(t.path);  // binds new parts first
    // Entries pair with parts_ by index, so parts_ must not grow from here on.
    std::vector<Acc> acc(parts_.size());
    for (size_t i = 0; i < parts_.size(); ++i)
        acc[i] = {parts_[i].restPosition, parts_[i].restRotation, parts_[i].restScale};
    for (const AnimationState* s : playing) {
        const float t = sampleTime(*s), w = std::min(s->weight, 1.0f);
        for (const ClipTrack& track : s->clip->tracks) {
            size_t i = 0;
            while (i < parts_.size() && parts_[i].path != track.path) ++i;
            if (i == parts_.size() || !parts_[i].object) continue;
            const Part& p = parts_[i];
            Acc& a = acc[i];
            if (!track.position.empty()) {
                const Vec3 to = p.restPosition + sampleClipKeys(track.position, t, track.linear, Vec3{0});
                // Each state pulls the result so far towards its own target. With rest 0, a lower
                // layer at 2 with weight 1 gives 2; a higher one at 4 with weight 0.5 then gives
                // 3. Weight 1 hides the layers below for this channel.
                a.position = glm::mix(a.position, to, w);
                a.moved = true;
            }
            if (!track.rotation.empty()) {
                const Quat to = p.restRotation * math::euler(sampleClipKeys(track.rotation, t, track.linear, Vec3{0}));
                a.rotation = math::slerp(a.rotation, to, w);
                a.turned = true;
            }
            if (!track.scale.empty()) {
                const Vec3 to = p.restScale * sampleClipKeys(track.scale, t, track.linear, Vec3{1});
                a.scale = glm::mix(a.scale, to, w);
                a.scaled = true;
            }
        }
    }
    // Parts a clip let go of this time go back to rest; parts no clip drives are left alone.
    for (size_t i = 0; i < parts_.size(); ++i) {
        Part& p = parts_[i];
        GameObject* go = p.object.get();
        if (!go) continue;
        const Acc& a = acc[i];
        // Channels are tracked apart, so a clip that only turns a part leaves its position and
        // scale to other code. After a release, rest is written once and then the flag clears.
        if (a.moved || p.moved) go->transform().setLocalPosition(a.position);
        if (a.turned || p.turned) go->transform().setLocalRotation(a.rotation);
        if (a.scaled || p.scaled) go->transform().setLocalScale(a.scale);
        p.moved = a.moved;
        p.turned = a.turned;
        p.scaled = a.scaled;
    }
}

// Lists enabled states only, with the raw stored time.
std::string Animation::dumpState() const {
    json j = json::object();
    for (const AnimationState& s : states_)
        if (s.enabled) j[s.name] = {{"time", s.time}, {"speed", s.speed}, {"layer", s.layer}, {"weight", s.weight}};
    return j.dump();
}

}  // namespace pf
