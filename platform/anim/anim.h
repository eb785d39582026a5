#pragma once
// Animator state machines driven by JSON controller assets (assets/anim/NAME.json; the format
// is described in platform/anim/FORMAT.md). A controller is a shared, read-only asset checked
// in full when it loads; every Animator keeps its own parameter values, states and behaviour
// instances. The world's AnimatorSystem advances its animators once per frame, after the per-frame
// calls.
//
//   auto& anim = door.add<pf::Animator>();
//   anim.setController(pf::AnimatorController::loadResource("Door"));
//   anim.setTrigger("Open");
//   if (anim.getCurrentStateInfo(0).isTag("Closed")) ...
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/methods.h"

namespace pf {

class Animation;
class Animator;
class AnimatorController;
class AnimatorSystem;
class World;

// ---- state info

struct AnimatorStateInfo {
    std::string name;  // short state name; empty when there is no state
    std::string tag;
    int32_t nameHash = 0;  // Animator::stringToHash(name)
    int32_t tagHash = 0;   // Animator::stringToHash(tag)
    // Passes through the state: keeps growing past 1 (1.5 = halfway through the second pass).
    // Double, so that a state looping for days still moves on by its frames' share of a pass.
    double normalizedTime = 0;
    float length = 0;  // seconds of one pass at speed 1
    bool loop = false;
    float speed = 1;  // the state's own speed (the animator's speed multiplies it)
    // Where the state lives, so that asking for a name its layer lacks is reported.
    std::shared_ptr<const AnimatorController> controller;
    int layer = 0;

    bool valid() const { return !name.empty(); }
    // A name no state of the layer has (a misspelling) is logged once per controller.
    bool isName(std::string_view n) const;
    bool isTag(std::string_view t) const;
};

struct StateMachineInfo {
    std::string name;
    int32_t nameHash = 0;
};

// ---- state behaviours

// Code attached to states (or to a sub-machine, then it hears every state inside it).
// Each Animator gets its own instances, made from the registry when its controller is set.
class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    virtual void onStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void onStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void onStateMachineEnter(Animator& /*animator*/, const StateMachineInfo& /*machine*/, int /*layer*/) {}
    // A value from the asset's "fields"; false means no such field (a load error).
    virtual bool setField(std::string_view /*name*/, const Arg& /*value*/) { return false; }
};

class StateBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateBehaviour>()>;

    template <class T>
    static void add(std::string name) {
        addFactory(std::move(name), [] { return std::make_unique<T>(); });
    }
    static void addFactory(std::string name, Factory factory);
    static void remove(std::string_view name);
    static bool has(std::string_view name);
    static std::unique_ptr<StateBehaviour> create(std::string_view name);  // nullptr when unknown
};

// Registers at static initialisation, beside the behaviour's class:
//   static const pf::RegisterStateBehaviour<CreakBehaviour> kCreak{"CreakBehaviour"};
// Only for a file that is always linked (the engine's own, a test's): in a game folder's static
// library nothing calls into a behaviour's file, so it is dropped with its initialiser. The
// game adds its behaviours with StateBehaviourRegistry::add from its folder's registration.
template <class T>
struct RegisterStateBehaviour {
    explicit RegisterStateBehaviour(std::string name) { StateBehaviourRegistry::add<T>(std::move(name)); }
};

// ---- controller asset

enum class AnimParamType { Bool, Int, Float, Trigger };
enum class AnimConditionMode { True, False, Equals, NotEqual, Greater, Less, Trigger };

struct AnimParameterDef {
    std::string name;
    AnimParamType type = AnimParamType::Bool;
    bool defaultBool = false;
    int32_t defaultInt = 0;
    float defaultFloat = 0;
};

struct AnimConditionDef {
    int parameter = -1;
    AnimConditionMode mode = AnimConditionMode::True;
    int32_t intValue = 0;
    float floatValue = 0;
};

struct AnimEventDef {
    float time = 0;  // normalized, 0 … 1 of one pass
    std::string function;
    Arg arg;  // none, int32, float or string
};

struct AnimBehaviourDef {
    std::string type;
    std::vector<std::pair<std::string, Arg>> fields;
};

struct AnimStateDef {
    std::string name, tag;
    int32_t nameHash = 0, tagHash = 0;
    float length = 1;
    float speed = 1;
    bool loop = false;
    int machine = -1;                  // index into AnimLayerDef::machines, or -1
    std::vector<AnimEventDef> events;  // sorted by time
    std::vector<AnimBehaviourDef> behaviours;
};

struct AnimEntryDef {
    int toState = -1;
    std::vector<AnimConditionDef> conditions;
};

struct AnimMachineDef {
    std::string name;
    int32_t nameHash = 0;
    int defaultState = -1;
    std::vector<AnimEntryDef> entries;  // first whose conditions hold picks the state
    std::vector<AnimBehaviourDef> behaviours;
};

struct AnimTransitionDef {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int toState = -1;  // one of these two is set
    int toMachine = -1;
    std::vector<AnimConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalized
    float duration = 0;                // seconds
    float offset = 0;                  // normalized start time in the target
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimLayerDef {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimStateDef> states;
    std::vector<AnimMachineDef> machines;
    std::vector<AnimTransitionDef> transitions;  // asset order
    std::vector<int> anyStateTransitions;        // indices into transitions
    std::vector<std::vector<int>> fromState;     // per state: indices into transitions

    int findState(std::string_view name) const;  // -1 when unknown
    int findMachine(std::string_view name) const;
};

class AnimatorController {
public:
    // Loading never throws: a malformed or inconsistent asset logs an error naming the asset
    // and the offending name, and gives nullptr.
    static std::shared_ptr<AnimatorController> parse(std::string_view jsonText, std::string_view assetName);
    static std::shared_ptr<AnimatorController> loadFile(const std::filesystem::path& path);
    // <resourcesRoot>/anim/<name>.json
    static std::shared_ptr<AnimatorController> load(const std::filesystem::path& resourcesRoot, std::string_view name);
    // Same, under the assets root, cached by name (only successful loads are kept).
    static std::shared_ptr<AnimatorController> loadResource(std::string_view name);
    static void setAssetsRoot(std::filesystem::path root);  // also empties the cache
    static const std::filesystem::path& assetsRoot();       // "assets" until set
    static void clearCache();

    const std::string& name() const { return name_; }
    const std::vector<AnimParameterDef>& parameters() const { return parameters_; }
    int findParameter(std::string_view name) const;  // -1 when unknown
    const std::vector<AnimLayerDef>& layers() const { return layers_; }
    const AnimStateDef* findState(std::string_view name, int layer = 0) const;
    bool hasTag(std::string_view tag, int layer = 0) const;

    // Code that names a parameter, state or tag the asset lacks gets one error per controller
    // and name: the asset is shared, so every animator on it reports the same misspelling once.
    void reportUnknown(std::string_view kind, std::string_view name) const;
    void reportMisuse(std::string key, std::string_view text) const;

private:
    friend class ControllerParser;
    std::string name_;
    std::vector<AnimParameterDef> parameters_;
    std::vector<AnimLayerDef> layers_;
    mutable std::set<std::string, std::less<>> reported_;
};

// ---- the component

class Animator : public Component {
public:
    Animator();
    Animator(const Animator& other);  // a copy starts fresh on the same controller
    ~Animator() override;

    float speed = 1;  // multiplies every state's speed
    // Off: switching the animator (or its object) off and on again starts it afresh.
    bool keepStateOnDisable = false;

    const std::shared_ptr<AnimatorController>& runtimeController() const { return controller_; }
    // A fresh instance: parameters take the controller's defaults, layers their default states.
    void setController(std::shared_ptr<AnimatorController> controller);

    // Unknown names and kind mismatches are logged once per controller and name, and ignored.
    //
    // Writes only reach a running animator. It runs from its onEnable to its onDisable; while
    // it does not (its object inactive, the animator switched off, or not enabled yet since it
    // was added), setBool, setInteger, setFloat, setTrigger, resetTrigger and play are dropped
    // with a trace line (anim OBJECT setTrigger("Close") dropped: …), not kept for later, as
    // a real engine has no running graph to write into then. Enabling it starts from the
    // controller's defaults (default values, default states), except a re-enable with
    // keepStateOnDisable, which goes on from the values and states it had when switched off.
    // Names are checked either way; reads answer at any time with the values held.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  // a trigger reads as latched or not
    void setInteger(std::string_view name, int32_t value);
    int32_t getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    // Eases toward `value` (a critically damped spring reaching it in about `dampTime`).
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(std::string_view name) const;
    // Stays latched until a transition that tests it starts.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    AnimatorStateInfo getCurrentStateInfo(int layer = 0) const;
    AnimatorStateInfo getNextStateInfo(int layer = 0) const;  // empty unless in a transition
    bool isInTransition(int layer = 0) const;
    // How far the running transition has come, 0…1 of its duration (0 when there is none).
    float transitionProgress(int layer = 0) const;
    // Switches at once to the state (a state name, not a sub-machine), cancelling any
    // transition; enter calls for it run at the next update. Dropped unless running (above).
    void play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    int layerCount() const { return static_cast<int>(layers_.size()); }

    static int32_t stringToHash(std::string_view text);

    std::string dumpState() const override;

    // Engine side: one step of `scaledDelta` seconds (AnimatorSystem calls it).
    void advance(double scaledDelta);

private:
    struct Value {
        bool b = false;
        int32_t i = 0;
        float f = 0;
        float velocity = 0;  // for damped floats
    };
    struct Track {
        int state = -1;
        double time = 0;       // normalized
        bool entered = false;  // enter calls have run
        bool fresh = false;    // not advanced since entering: an event at its start time fires
    };
    struct Layer {
        Track current, next;
        bool inTransition = false;
        double elapsed = 0, duration = 0;
        // The current state had no transition to take at once at this parameter version (kept
        // only for states whose immediate transitions do not depend on the time in the state).
        uint64_t stillAt = 0;
        int stillState = -1;
    };
    using BehaviourList = std::vector<std::shared_ptr<StateBehaviour>>;
    struct LayerBehaviours {
        std::vector<BehaviourList> states, machines;
    };
    struct Fired {
        double at;  // fraction of the step
        int order;
        const AnimEventDef* event;
    };

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void reset(bool trace);
    int param(std::string_view name, AnimParamType want, const char* op) const;
    // True when running; otherwise traces the dropped write.
    bool takesWrite(const char* op, std::string_view name) const;
    void warnOnce(const std::string& key, const std::string& text) const;
    void errorOnce(const std::string& key, const std::string& text) const;
    bool conditionsHold(const std::vector<AnimConditionDef>& conditions) const;
    void consumeTriggers(const std::vector<AnimConditionDef>& conditions);
    AnimatorStateInfo info(int layer, const Track& t) const;
    void traceState(int layer, int state) const;

    void advanceLayer(int layer, double dt, uint64_t gen);
    const AnimTransitionDef* immediateTransition(int layer) const;
    // Whether the current state's immediate transitions depend on its time as well as the parameters.
    bool timedImmediate(int layer) const;
    const AnimTransitionDef* nextExitPoint(int layer, double remaining, double& seconds, double& point) const;
    void startTransition(int layer, const AnimTransitionDef& t, uint64_t gen);
    void finishTransition(int layer, uint64_t gen);
    void step(int layer, Track& t, double seconds, const double* snapTo, int order, std::vector<Fired>& out);
    bool fire(std::vector<Fired>& events, int layer, uint64_t gen);
    bool enter(int layer, Track& t, int previousState, bool machineAlreadyEntered, uint64_t gen);
    bool exit(int layer, const Track& t, uint64_t gen);
    bool alive(uint64_t gen) const { return generation_ == gen && !isDestroyed(); }

    std::shared_ptr<AnimatorController> controller_;
    std::vector<Value> values_;
    std::vector<Layer> layers_;
    std::vector<LayerBehaviours> behaviours_;
    uint64_t generation_ = 0;           // bumped by play/setController/reset: a running update stops
    uint64_t paramsVersion_ = 1;        // moves with every write of a parameter
    uint64_t serial_ = 0;               // creation order
    AnimatorSystem* system_ = nullptr;  // the world's pass it joined when it woke
    bool wasDisabled_ = false;
    bool running_ = false;  // between onEnable and onDisable: parameter writes and play apply
    mutable std::set<std::string, std::less<>> warned_;

    friend class AnimatorSystem;
};

// ---- the per-frame pass

// Owned by the runtime and registered with world.setService(&system); the world's animators
// and named-clip players (Animation, platform/anim/clip_player.h) join it when they wake, so a
// step visits its own world's only. update() runs once per frame after the per-frame calls:
// every enabled Animator on an active object, in creation order, then every Animation the same
// way. One destroyed during the pass is skipped; one that wakes during it waits for the next.
class AnimatorSystem {
public:
    explicit AnimatorSystem(World& world) : world_(world) {}
    ~AnimatorSystem();  // its members stay, unjoined; its registration goes; the world may be gone
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;
    // Scaled seconds; at time scale 0 (delta 0) nothing advances.
    void update(double scaledDelta);

    int animatorCount() const { return static_cast<int>(animators_.members.size()); }
    int clipPlayerCount() const { return static_cast<int>(players_.members.size()); }

private:
    friend class Animator;
    friend class Animation;
    template <class T>
    struct Members {
        std::vector<T*> members;              // woken, in creation order
        std::vector<std::vector<T*>*> walks;  // the copies passes are stepping (a pass may nest)
        std::vector<T*> spare;                // a walk's storage, kept between frames
    };
    template <class T>
    static void leave(Members<T>& m, T& c);
    template <class T>
    static void step(Members<T>& m, double scaledDelta);

    void join(Animator& a);
    void join(Animation& a);
    void leave(Animator& a);
    void leave(Animation& a);

    World& world_;
    Members<Animator> animators_;
    Members<Animation> players_;
};

}  // namespace pf
