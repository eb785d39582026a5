#pragma once
// Timelines: a sequence of tracks played against one clock by a director component.
//   activation track: its object is active between a clip's start and end;
//   animation track:  at a time, play an animator state (or set a trigger) on its object;
//   audio track:      at a time, play a sound through its object's audio player.
// A track names its object ("binding": a scene path); the director may bind tracks in code.
//
//   auto& director = stage.add<pf::PlayableDirector>();
//   director.playableAsset = pf::Timeline::load("PetDance");   // assets/timelines/PetDance.json
//   director.stopped.add([](pf::PlayableDirector&) { … });
//   director.play();
//
// The data format is in FORMAT.md next to this header.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

namespace pf {

class AudioClip;
class GameObject;

class Timeline {
public:
    enum class TrackKind { Activation, Animation, Audio };
    // What an activation track leaves its object as when the director stops.
    enum class PostPlayback { Revert, Active, Inactive, LeaveAsIs };

    struct ActivationClip {
        double start = 0, end = 0;  // active for start ≤ t < end
    };
    struct AnimationCue {
        double start = 0;
        std::string state;    // played on the animator (layer `layer`), when set
        std::string trigger;  // set on the animator, when set
        int layer = 0;
    };
    struct AudioCue {
        double start = 0;
        std::string clipPath;  // asset path ("audio/greeting.wav"), loaded with the timeline
        std::shared_ptr<AudioClip> clip;
        float volume = 1;
    };
    struct Track {
        TrackKind kind = TrackKind::Activation;
        std::string name;
        std::string binding;  // scene path of the object, used when the director binds none
        PostPlayback postPlayback = PostPlayback::Revert;
        std::vector<ActivationClip> activations;
        std::vector<AnimationCue> animations;
        std::vector<AudioCue> sounds;
    };

    std::string name;
    std::vector<Track> tracks;
    // Seconds; 0 means the end of the last clip or cue (a sound counts with its length).
    double length = 0;

    // assets/timelines/<name>.json. A missing or malformed file logs an error naming it and
    // gives an empty timeline (no tracks, duration 0), so the caller's fallback runs.
    static std::shared_ptr<Timeline> load(std::string_view name);
    // The same from text; `source` names it in the log.
    static std::shared_ptr<Timeline> fromJson(std::string_view text, std::string_view source);

    Track& addActivationTrack(std::string trackName, std::string bindingPath = {});
    Track& addAnimationTrack(std::string trackName, std::string bindingPath = {});
    Track& addAudioTrack(std::string trackName, std::string bindingPath = {});

    bool empty() const { return tracks.empty(); }
    double duration() const;
};

// Plays a timeline on the frame loop (during the per-frame calls).
class PlayableDirector : public Component {
public:
    enum class State { Stopped, Playing, Paused };
    enum class WrapMode {
        None,  // stop at the end (the stopped event fires)
        Hold,  // stay on the last frame, still playing
        Loop,  // start over
    };

    std::shared_ptr<Timeline> playableAsset;
    WrapMode extrapolationMode = WrapMode::None;
    bool playOnAwake = false;
    bool unscaledTime = false;
    double initialTime = 0;

    Event<PlayableDirector&> played;
    Event<PlayableDirector&> paused;
    Event<PlayableDirector&> stopped;  // at the end (WrapMode::None) and on stop()

    // Stopped: from initialTime; paused: goes on; playing: nothing changes. Without a timeline
    // (or with an empty one) it logs a warning and stops at once (the stopped event fires).
    void play();
    void play(std::shared_ptr<Timeline> timeline);
    // Back to initialTime; activation tracks leave their objects as their postPlayback says.
    void stop();
    void pause();
    // Goes on after a pause (nothing otherwise).
    void resume();

    State state() const { return state_; }
    double time() const { return time_; }
    // Jumps; cues between the old and the new time do not fire. Activations follow at once.
    void setTime(double t);
    double duration() const;

    // The object a track acts on, instead of its binding path.
    void setGenericBinding(std::string_view trackName, GameObject& object);
    // The bound object of a track (by code or by its path), or nullptr.
    GameObject* binding(std::string_view trackName) const;

    std::string dumpState() const override;

private:
    void awake() override;
    void update() override;
    void onDisable() override;

    // Fires the cues with after < start ≤ upTo (or start == after when `includeAfter`) and
    // puts activation tracks in their state at upTo.
    void advance(double after, double upTo, bool includeAfter);
    void applyActivations(double t);
    void restoreActivations();
    GameObject* resolve(const Timeline::Track& track) const;

    struct Bound {
        std::string track;
        Ref<GameObject> object;
    };
    struct Saved {
        Ref<GameObject> object;
        bool active;
    };
    std::vector<Bound> bindings_;
    std::vector<Saved> saved_;  // activation targets as they were before playing
    State state_ = State::Stopped;
    double time_ = 0;
};

}  // namespace pf
