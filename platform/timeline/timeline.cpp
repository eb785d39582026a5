/*
 * Turns a JSON timeline into tracks of timed cues and plays it on scene objects, moved on by the
 * game clock. The director's play() records which objects were active and fires the cues due at
 * the start time. Each update() then moves time_ and hands the stretch just covered to advance(),
 * which triggers animations and sounds and finally switches objects on or off. That switching is
 * worked out from the time alone, while the other cues fire only when time passes over them.
 * stop() applies each track's after-play rule.
 */
#include "platform/timeline/timeline.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/resources.h"

namespace pf {

// ---- the asset

namespace {

constexpr double kMaxSeconds = 24 * 3600;
constexpr size_t kMaxTracks = 256;
constexpr size_t kMaxClips = 4096;

void warnUnknown(const nlohmann::json& o, std::initializer_list<std::string_view> known, std::string_view source,
                 std::string_view where) {
    for (const auto& [key, value] : o.items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            log::warning("Timeline '{}': {}unknown key \"{}\" is ignored", source, where, key);
}

// Applied to timeline names and sound paths alike. It refuses an empty or absolute path, a
// backslash, and ".." anywhere, so even a file called "a..b" is turned down.
bool safeAssetPath(std::string_view p) {
    return !p.empty() && p.front() != '/' && p.find("..") == std::string_view::npos &&
           p.find('\\') == std::string_view::npos;
}

// The reference points into the vector, so adding another track may move the storage and leave it
// dangling; finish with one track before adding the next.
Timeline::Track& addTrack(std::vector<Timeline::Track>& tracks, Timeline::TrackKind kind, std::string name,
                          std::string binding) {
    Timeline::Track& t = tracks.emplace_back();
    t.kind = kind;
    t.name = std::move(name);
    t.binding = std::move(binding);
    return t;
}

}  // namespace

Timeline::Track& Timeline::addActivationTrack(std::string trackName, std::string bindingPath) {
    return addTrack(tracks, TrackKind::Activation, std::move(trackName), std::move(bindingPath));
}

Timeline::Track& Timeline::addAnimationTrack(std::string trackName, std::string bindingPath) {
    return addTrack(tracks, TrackKind::Animation, std::move(trackName), std::move(bindingPath));
}

Timeline::Track& Timeline::addAudioTrack(std::string trackName, std::string bindingPath) {
    return addTrack(tracks, TrackKind::Audio, std::move(trackName), std::move(bindingPath));
}

// An explicit length wins, and cues beyond it are not reached. Otherwise the latest end counts,
// where an animation cue contributes just its start and a sound without a loaded clip has length
// 0: an activation to 2, an animation at 3 and a 1 s sound at 2.5 give 3.5.
double Timeline::duration() const {
    if (length > 0) return length;
    double end = 0;
    for (const Track& t : tracks) {
        for (const auto& a : t.activations) end = std::max(end, a.end);
        for (const auto& a : t.animations) end = std::max(end, a.start);
        for (const auto& s : t.sounds) end = std::max(end, s.start + (s.clip ? s.clip->length() : 0.0));
    }
    return end;
}

// Does not return null: the first invalid value drops the tracks read so far and yields an empty
// timeline, which play() later treats as nothing to play.
std::shared_ptr<Timeline> Timeline::fromJson(std::string_view text, std::string_view source) {
    using nlohmann::json;
    std::string why;
    auto fail = [&](std::string_view what) {
        log::error("Timeline '{}': {}; using an empty timeline", source, what);
        return std::make_shared<Timeline>();
    };
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    // An absent optional key returns true and leaves out untouched, so the caller's initial value
    // serves as the default.
    auto seconds = [](const json& o, const char* key, double& out, bool required) {
        if (!o.contains(key)) return !required;
        if (!o[key].is_number()) return false;
        const double v = o[key].get<double>();
        if (!std::isfinite(v) || v < 0 || v > kMaxSeconds) return false;
        out = v;
        return true;
    };
    auto text_ = [](const json& o, const char* key, std::string& out) {
        if (!o.contains(key)) return true;
        if (!o[key].is_string()) return false;
        out = o[key].get<std::string>();
        return true;
    };
    warnUnknown(j, {"name", "duration", "tracks"}, source, "");
    auto tl = std::make_shared<Timeline>();
    tl->name = std::string(source);
    if (!text_(j, "name", tl->name)) return fail("\"name\" is not text");
    if (!seconds(j, "duration", tl->length, false)) return fail("\"duration\" is not seconds from 0 to 86400");
    if (!j.contains("tracks") || !j["tracks"].is_array()) return fail("no \"tracks\" list");
    if (j["tracks"].size() > kMaxTracks) return fail("more than 256 tracks");
    for (size_t ti = 0; ti < j["tracks"].size(); ++ti) {
        const json& jt = j["tracks"][ti];
        const std::string at = fmt::format("track {}", ti);
        if (!jt.is_object()) return fail(at + " is not an object");
        warnUnknown(jt, {"kind", "name", "binding", "postPlayback", "clips"}, source, at + ": ");
        std::string kind, name, binding, post = "Revert";
        if (!text_(jt, "kind", kind) || !text_(jt, "name", name) || !text_(jt, "binding", binding) ||
            !text_(jt, "postPlayback", post))
            return fail(at + ": \"kind\", \"name\", \"binding\" and \"postPlayback\" are text");
        Track t;
        // An unnamed track is called "track 0", "track 1" and so on by its position, and
        // setGenericBinding has to use that name to reach it.
        t.name = name.empty() ? at : name;
        t.binding = binding;
        if (kind == "activation")
            t.kind = TrackKind::Activation;
        else if (kind == "animation")
            t.kind = TrackKind::Animation;
        else if (kind == "audio")
            t.kind = TrackKind::Audio;
        else
            return fail(at + ": \"kind\" is not \"activation\", \"animation\" or \"audio\"");
        if (post == "Revert")
            t.postPlayback = PostPlayback::Revert;
        else if (post == "Active")
            t.postPlayback = PostPlayback::Active;
        else if (post == "Inactive")
            t.postPlayback = PostPlayback::Inactive;
        else if (post == "LeaveAsIs")
            t.postPlayback = PostPlayback::LeaveAsIs;
        else
            return fail(at + ": \"postPlayback\" is not \"Revert\", \"Active\", \"Inactive\" or \"LeaveAsIs\"");
        if (!jt.contains("clips") || !jt["clips"].is_array()) return fail(at + " has no \"clips\" list");
        if (jt["clips"].size() > kMaxClips) return fail(at + " has more than 4096 clips");
        for (size_t ci = 0; ci < jt["clips"].size(); ++ci) {
            const json& jc = jt["clips"][ci];
            const std::string cat = fmt::format("{}, clip {}", at, ci);
            if (!jc.is_object()) return fail(cat + " is not an object");
            warnUnknown(jc, {"start", "end", "state", "trigger", "layer", "clip", "volume"}, source, cat + ": ");
            double start = 0;
            if (!seconds(jc, "start", start, true)) return fail(cat + ": \"start\" is not seconds from 0 to 86400");
            switch (t.kind) {
                case TrackKind::Activation: {
                    // An end equal to start is accepted, but such a clip never shows, because
                    // applyActivations needs a clip of some length.
                    double end = 0;
                    if (!seconds(jc, "end", end, true) || end < start)
                        return fail(cat + ": \"end\" is not seconds at or after \"start\"");
                    t.activations.push_back({start, end});
                    break;
                }
                case TrackKind::Animation: {
                    AnimationCue cue;
                    cue.start = start;
                    if (!text_(jc, "state", cue.state) || !text_(jc, "trigger", cue.trigger))
                        return fail(cat + ": \"state\" and \"trigger\" are text");
                    // The two tests agree when both names are given or both are missing, so this
                    // lets through exactly one of them.
                    if (cue.state.empty() == cue.trigger.empty())
                        return fail(cat + " names either a \"state\" or a \"trigger\"");
                    if (jc.contains("layer")) {
                        if (!jc["layer"].is_number_integer() || jc["layer"].get<int64_t>() < 0 ||
                            jc["layer"].get<int64_t>() > 64)
                            return fail(cat + ": \"layer\" is not a layer index");
                        cue.layer = jc["layer"].get<int>();
                    }
                    t.animations.push_back(std::move(cue));
                    break;
                }
                case TrackKind::Audio: {
                    AudioCue cue;
                    cue.start = start;
                    // A missing "clip" leaves the path empty, which safeAssetPath refuses, so the
                    // key is required.
                    if (!text_(jc, "clip", cue.clipPath) || !safeAssetPath(cue.clipPath))
                        return fail(cat + ": \"clip\" is not an asset path under assets/");
                    if (jc.contains("volume")) {
                        if (!jc["volume"].is_number() || !(jc["volume"].get<double>() >= 0) ||
                            jc["volume"].get<double>() > 1)
                            return fail(cat + ": \"volume\" is not from 0 to 1");
                        cue.volume = jc["volume"].get<float>();
                    }
                    cue.clip = loadWav(Resources::path(cue.clipPath));
                    // A sound that cannot be read is left silent; the rest of the timeline plays.
                    if (!cue.clip) log::error("Timeline '{}': {}: {} could not be read", source, cat, cue.clipPath);
                    t.sounds.push_back(std::move(cue));
                    break;
                }
            }
        }
        tl->tracks.push_back(std::move(t));
    }
    return tl;
}

std::shared_ptr<Timeline> Timeline::load(std::string_view name) {
    if (!safeAssetPath(name)) {
        log::error("Timeline '{}': not a name under assets/timelines; using an empty timeline", name);
        return std::make_shared<Timeline>();
    }
    // The name carries no extension: "intro" reads timelines/intro.json, and that path also
    // becomes the timeline's name when the JSON gives none.
    const std::string relative = "timelines/" + std::string(name) + ".json";
    std::optional<std::string> text = Resources::readText(relative);
    if (!text) {
        log::error("Timeline '{}': {} could not be read; using an empty timeline", name, relative);
        return std::make_shared<Timeline>();
    }
    return fromJson(*text, relative);
}

// ---- the director

void PlayableDirector::awake() {
    if (playOnAwake && playableAsset) play();
}

void PlayableDirector::play(std::shared_ptr<Timeline> timeline) {
    // stop() has to come before the swap, since it restores objects by walking the tracks of the
    // asset in place. Passing the asset that is already playing changes nothing and does not
    // restart it.
    if (timeline != playableAsset) {
        stop();
        playableAsset = std::move(timeline);
    }
    play();
}

void PlayableDirector::play() {
    if (state_ == State::Playing) return;
    if (state_ == State::Paused) {
        resume();
        return;
    }
    if (!playableAsset || playableAsset->empty()) {
        log::warning("PlayableDirector '{}': nothing to play (no timeline, or an empty one)", gameObject().name);
        // Here stopped fires although played did not, so code waiting for the end still gets its
        // signal.
        stopped.invoke(*this);
        return;
    }
    // Taken before any cue runs, so Revert has the state from before playback. Tracks whose object
    // cannot be found now are left out.
    saved_.clear();
    for (const Timeline::Track& t : playableAsset->tracks) {
        if (t.kind != Timeline::TrackKind::Activation) continue;
        if (GameObject* go = resolve(t)) saved_.push_back({Ref<GameObject>(go), go->activeSelf()});
    }
    state_ = State::Playing;
    time_ = std::clamp(initialTime, 0.0, duration());
    played.invoke(*this);
    // An empty stretch with its start included fires cues lying exactly at the start time: with
    // initialTime 2, a cue at 2 runs and one at 1 is skipped.
    advance(time_, time_, true);
}

void PlayableDirector::stop() {
    if (state_ == State::Stopped) return;
    // Set before objects are switched, so that a stop() reached from within returns at once.
    state_ = State::Stopped;
    restoreActivations();
    time_ = initialTime;
    stopped.invoke(*this);
}

void PlayableDirector::pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    paused.invoke(*this);
}

void PlayableDirector::resume() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    played.invoke(*this);
}

double PlayableDirector::duration() const {
    return playableAsset ? playableAsset->duration() : 0;
}

// Jumps without firing the cues passed over, nor one lying exactly at t, as the next update()
// starts just after it. While stopped the value does not last, because play() begins at
// initialTime.
void PlayableDirector::setTime(double t) {
    if (!std::isfinite(t)) return;
    time_ = std::clamp(t, 0.0, duration());
    if (state_ != State::Stopped) applyActivations(time_);
}

void PlayableDirector::setGenericBinding(std::string_view trackName, GameObject& object) {
    for (Bound& b : bindings_) {
        if (b.track == trackName) {
            b.object = object;
            return;
        }
    }
    bindings_.push_back({std::string(trackName), Ref<GameObject>(object)});
}

GameObject* PlayableDirector::binding(std::string_view trackName) const {
    if (!playableAsset) return nullptr;
    for (const Timeline::Track& t : playableAsset->tracks)
        if (t.name == trackName) return resolve(t);
    return nullptr;
}

// An object set for the track's name wins, and its reference is returned even if null, without
// trying the track's own binding. The lookup is repeated at each use, so an object rebound or
// created during play is picked up.
GameObject* PlayableDirector::resolve(const Timeline::Track& track) const {
    for (const Bound& b : bindings_)
        if (b.track == track.name) return b.object.get();
    if (track.binding.empty()) return nullptr;
    // Inactive objects are what activation tracks show: look among every object, not only active ones.
    if (GameObject* go = world().find(track.binding)) return go;
    for (const auto& o : world().objects())
        if (!o->isDestroyed() && o->name == track.binding) return o.get();
    return nullptr;
}

void PlayableDirector::update() {
    if (state_ != State::Playing || !playableAsset) return;
    const GameClock& clock = world().clock();
    const double dt = unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime();
    if (!(dt > 0)) return;
    const double end = duration();
    double next = time_ + dt;
    if (next < end) {
        // time_ moves first so that cue handlers read the new time. The stretch excludes its
        // start: going from 0.98 to 1.02 fires a cue at 1.0, and the next frame begins after 1.02.
        const double before = time_;
        time_ = next;
        advance(before, time_, false);
        return;
    }
    switch (extrapolationMode) {
        // Stays Playing at the end without firing stopped; before < end lets the last stretch run
        // once, and later frames do nothing.
        case WrapMode::Hold: {
            const double before = time_;
            time_ = end;
            if (before < end) advance(before, end, false);
            break;
        }
        case WrapMode::Loop: {
            advance(time_, end, false);
            if (end <= 0) break;
            // The overshoot carries into the next round: length 4 at 3.9 with a 0.3 step fires up
            // to 4, then continues at 0.2 with the cues from 0 to 0.2. Whole rounds within one
            // long step are dropped.
            time_ = std::fmod(next - end, end);
            advance(0, time_, true);
            break;
        }
        case WrapMode::None:
            advance(time_, end, false);
            // A handler may have stopped or paused the director during the last cues, and a paused
            // one is left paused.
            if (state_ == State::Playing) stop();
            break;
    }
}

// Fires in track order, not by time: within one step a cue at 1.2 on the first track runs before
// one at 1.0 on the second. Activation comes last and uses only upTo.
void PlayableDirector::advance(double after, double upTo, bool includeAfter) {
    if (!playableAsset) return;
    // The asset may be swapped by a cue's handler; hold the one being played.
    std::shared_ptr<Timeline> tl = playableAsset;
    auto due = [&](double start) { return (start > after || (includeAfter && start == after)) && start <= upTo; };
    for (const Timeline::Track& t : tl->tracks) {
        if (t.kind == Timeline::TrackKind::Activation) continue;
        GameObject* go = resolve(t);
        for (const auto& cue : t.animations) {
            if (!due(cue.start)) continue;
            Animator* anim = go ? go->get<Animator>() : nullptr;
            if (!anim) {
                log::warning("PlayableDirector '{}': track '{}' has no animator to play on", gameObject().name, t.name);
                continue;
            }
            if (!cue.state.empty())
                anim->play(cue.state, cue.layer);
            else
                anim->setTrigger(cue.trigger);
        }
        for (const auto& cue : t.sounds) {
            if (!due(cue.start) || !cue.clip) continue;
            // A sound track with no object found plays on the director's own AudioSource; an
            // object that is found but lacks one gets only the warning.
            AudioSource* src = go ? go->get<AudioSource>() : getComponent<AudioSource>();
            if (!src) {
                log::warning("PlayableDirector '{}': track '{}' has no audio player to play '{}' on", gameObject().name,
                             t.name, cue.clipPath);
                continue;
            }
            src->playOneShot(cue.clip, cue.volume);
        }
        // Leaving here also skips applyActivations, which would otherwise undo what stop() just
        // restored.
        if (state_ != State::Playing) return;  // a handler stopped it
    }
    applyActivations(upTo);
}

// Depends only on t, so it serves jumps as well as steps. If two tracks resolve to the same
// object, the later track decides.
void PlayableDirector::applyActivations(double t) {
    if (!playableAsset) return;
    for (const Timeline::Track& track : playableAsset->tracks) {
        if (track.kind != Timeline::TrackKind::Activation) continue;
        GameObject* go = resolve(track);
        if (!go) continue;
        // A clip includes its start and not its end: with clips 0 to 1 and 1 to 2, time 1 belongs
        // to the second. At t = 5 of a 5 s timeline, a clip from 3 to 5 fails that test and is
        // kept on by the next one, while a clip from 3 to 4 is off.
        bool on = false;
        for (const auto& c : track.activations) on = on || (t >= c.start && t < c.end);
        // Held at the very end, the last clip that reaches it stays shown.
        if (!on && t >= duration())
            for (const auto& c : track.activations) on = on || (c.end >= duration() && c.end > c.start);
        if (go->activeSelf() != on) go->setActive(on);
    }
}

void PlayableDirector::restoreActivations() {
    if (!playableAsset) return;
    for (const Timeline::Track& track : playableAsset->tracks) {
        if (track.kind != Timeline::TrackKind::Activation) continue;
        GameObject* go = resolve(track);
        if (!go) continue;
        switch (track.postPlayback) {
            case Timeline::PostPlayback::Revert:
                // An object that was not found when play() took its record has no entry here and
                // stays as it is.
                for (const Saved& s : saved_)
                    if (s.object.get() == go) go->setActive(s.active);
                break;
            case Timeline::PostPlayback::Active:
                go->setActive(true);
                break;
            case Timeline::PostPlayback::Inactive:
                go->setActive(false);
                break;
            case Timeline::PostPlayback::LeaveAsIs:
                break;
        }
    }
    saved_.clear();
}

void PlayableDirector::onDisable() {
    // Going through stop() applies the after-play rules and fires stopped; a director already
    // stopped does nothing.
    stop();
}

std::string PlayableDirector::dumpState() const {
    const char* st = state_ == State::Playing ? "playing" : state_ == State::Paused ? "paused" : "stopped";
    // With a timeline that has no name of its own the line reads like "director playing 1.50/4.00
    // s timelines/intro.json".
    return fmt::format("director {} {:.2f}/{:.2f} s{}", st, time_, duration(),
                       playableAsset && !playableAsset->name.empty() ? " " + playableAsset->name : std::string());
}

}  // namespace pf
