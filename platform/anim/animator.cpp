// The animator's run-time state machine. One update is cut into steps at the exact moments
// exit times are reached, so where a transition starts does not depend on the frame rate.
// Times are double, and a moment within kDueSlack seconds past a step's end counts as reached
// in that step, as the world's timers count a due time: frame lengths only approach their
// decimal values, and an event at the end of a 1 s state belongs to the 30th frame of 1/30 s.
// Game code runs inside an update (events, behaviours) and may call back into the animator;
// every such call is followed by a generation check, and the update stops if the animator
// was replayed, given a new controller or destroyed meanwhile.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// A plain function, so that its address can be passed to componentsWhere as the test that picks
// the components to be hooked.
bool declaresAnimatorMove(const Component& c) {
    return hasMethod(c, "OnAnimatorMove");
}

// Creation order only: which world an animator lives in is its system's business.
uint64_t gSerial = 0;

// A chain of instant transitions that never settles must not hang the frame.
constexpr int kMaxSteps = 64;
// Events of one state fired at most this often per update (a tiny looping state, a long frame).
constexpr int kMaxPasses = 64;

const char* typeWord(AnimParamType t) {
    switch (t) {
        case AnimParamType::Bool:
            return "bool";
        case AnimParamType::Int:
            return "int";
        case AnimParamType::Float:
            return "float";
        case AnimParamType::Trigger:
            return "trigger";
    }
    return "?";
}

// Keeps four decimals, so 0.123456 becomes 1234.56, then 1235, then 0.1235. Dumps then do not
// differ over the last bits of a double.
double round4(double v) {
    return std::round(v * 1e4) / 1e4;
}

}  // namespace

// ---- lifetime

Animator::Animator() : serial_(++gSerial) {}

// A copy takes the settings and the controller but not the playback: reset puts the parameters
// back to their defaults and each layer at its default state. It draws its own serial, so it sorts
// after its source in the update order.
Animator::Animator(const Animator& other)
    : Component(other), speed(other.speed), keepStateOnDisable(other.keepStateOnDisable), serial_(++gSerial) {
    controller_ = other.controller_;
    reset(false);
}

// Leaving also blanks this animator in any walk that is under way, so one destroyed by a callback
// is skipped rather than followed through a dangling pointer.
Animator::~Animator() {
    if (system_) system_->leave(*this);
}

// The system_ test keeps a second call from inserting the same animator twice.
void Animator::awake() {
    if (auto* s = world().service<AnimatorSystem>(); s && !system_) s->join(*this);
}

// The reset has to come before the flags change, because it is wasDisabled_ that tells a re-enable
// from the first enable. With keepStateOnDisable the layers and parameters go on from where they
// stopped.
void Animator::onEnable() {
    // Before the first enable nothing can have changed: every write was dropped.
    if (wasDisabled_ && !keepStateOnDisable) reset(true);
    wasDisabled_ = false;
    running_ = true;
}

// Nothing is cleared here. State and parameters can still be read while disabled, writes are
// dropped by takesWrite, and any reset waits for the next enable.
void Animator::onDisable() {
    wasDisabled_ = true;
    running_ = false;
}

// The generation bump inside reset stops an update in progress at its next check. That update
// holds its own reference to the old controller, so replacing it here does not pull the
// definitions from under it.
void Animator::setController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    reset(true);
}

// Rebuilds all run-time data from the controller. No exit callbacks run for the states dropped,
// and the default states are not entered here: the next advance does that. The two counters go up
// first, so both a running update and the record of a resting state become stale even when there
// is no controller.
void Animator::reset(bool trace) {
    ++generation_;
    ++paramsVersion_;
    values_.clear();
    layers_.clear();
    behaviours_.clear();
    warned_.clear();
    if (!controller_) return;
    // values_ runs parallel to the controller's parameter list; the index that param returns is
    // used for both.
    for (const auto& p : controller_->parameters()) {
        Value v;
        v.b = p.defaultBool;
        v.i = p.defaultInt;
        v.f = p.defaultFloat;
        values_.push_back(v);
    }
    auto make = [](const std::vector<AnimBehaviourDef>& defs) {
        BehaviourList list;
        for (const auto& d : defs) {
            std::shared_ptr<StateBehaviour> b = StateBehaviourRegistry::create(d.type);
            if (!b) {  // the registry changed after the asset loaded
                log::error("anim: behaviour \"{}\" is no longer registered", d.type);
                continue;
            }
            // The fields are set before the behaviour joins the list, so its first callback
            // already sees the values from the asset.
            for (const auto& [field, value] : d.fields) b->setField(field, value);
            list.push_back(std::move(b));
        }
        return list;
    };
    for (const auto& ld : controller_->layers()) {
        Layer l;
        l.current.state = ld.defaultState;
        layers_.push_back(l);
        LayerBehaviours lb;
        // One list is pushed per state and per machine, even an empty one, because enter and exit
        // index these by the controller's own state and machine numbers.
        for (const auto& s : ld.states) lb.states.push_back(make(s.behaviours));
        for (const auto& m : ld.machines) lb.machines.push_back(make(m.behaviours));
        behaviours_.push_back(std::move(lb));
    }
    // Relies on the controller having at least one layer. The copy constructor passes false and so
    // skips this line.
    if (trace) traceState(0, layers_[0].current.state);
}

// ---- parameters

void Animator::warnOnce(const std::string& key, const std::string& text) const {
    // insert reports true only for a key not seen before. The set is shared with errorOnce and
    // emptied by reset, so a message can appear again after a replay from the start or a new
    // controller.
    if (warned_.insert(key).second) log::warning("{}", text);
}

void Animator::errorOnce(const std::string& key, const std::string& text) const {
    if (warned_.insert(key).second) log::error("{}", text);
}

// Turns a name into an index into values_, or -1 after reporting why it cannot. Callers must test
// for a negative result before they index.
int Animator::param(std::string_view name, AnimParamType want, const char* op) const {
    if (!controller_) {
        errorOnce("\n", fmt::format("anim {}: {}(\"{}\") without a controller", gameObject().name, op, name));
        return -1;
    }
    int i = controller_->findParameter(name);
    if (i < 0) {
        controller_->reportUnknown("parameter", name);
        return -1;
    }
    AnimParamType have = controller_->parameters()[static_cast<size_t>(i)].type;
    // A trigger may be read as a bool but not written as one. The two cases are told apart by the
    // text of op, so getBool must go on passing exactly that word.
    bool readsTrigger =
        want == AnimParamType::Bool && have == AnimParamType::Trigger && std::string_view(op) == "getBool";
    if (have != want && !readsTrigger) {
        controller_->reportMisuse(fmt::format("{} {}", op, name),
                                  fmt::format("anim: controller \"{}\": {}(\"{}\") on a {} parameter",
                                              controller_->name(), op, name, typeWord(have)));
        return -1;
    }
    return i;
}

bool Animator::takesWrite(const char* op, std::string_view name) const {
    if (running_) return true;
    log::trace("anim {} {}(\"{}\") dropped: the animator is not enabled", gameObject().name, op, name);
    return false;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->findParameter(name) >= 0;
}

// The name is resolved before the enabled test, so a wrong name is reported even while the
// animator is off. Writing the value already held leaves paramsVersion_ alone, which lets a
// resting state go on skipping its transition tests.
void Animator::setBool(std::string_view name, bool value) {
    int i = param(name, AnimParamType::Bool, "setBool");
    if (i < 0 || !takesWrite("setBool", name) || values_[static_cast<size_t>(i)].b == value) return;
    values_[static_cast<size_t>(i)].b = value;
    ++paramsVersion_;
    log::trace("anim {} bool {} {}", gameObject().name, name, value ? "true" : "false");
}

bool Animator::getBool(std::string_view name) const {
    int i = param(name, AnimParamType::Bool, "getBool");
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

void Animator::setInteger(std::string_view name, int32_t value) {
    int i = param(name, AnimParamType::Int, "setInteger");
    if (i < 0 || !takesWrite("setInteger", name) || values_[static_cast<size_t>(i)].i == value) return;
    values_[static_cast<size_t>(i)].i = value;
    ++paramsVersion_;
    log::trace("anim {} int {} {}", gameObject().name, name, value);
}

int32_t Animator::getInteger(std::string_view name) const {
    int i = param(name, AnimParamType::Int, "getInteger");
    return i < 0 ? 0 : values_[static_cast<size_t>(i)].i;
}

// Clears the velocity too, so a later damped write starts from rest and not with the speed of an
// earlier approach.
void Animator::setFloat(std::string_view name, float value) {
    int i = param(name, AnimParamType::Float, "setFloat");
    if (i < 0 || !takesWrite("setFloat", name)) return;
    values_[static_cast<size_t>(i)].f = value;
    values_[static_cast<size_t>(i)].velocity = 0;
    ++paramsVersion_;
}

// Moves the value part of the way to the target and keeps the speed in velocity between calls, so
// it has to be called repeatedly, with the time since the last call, to arrive.
void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    int i = param(name, AnimParamType::Float, "setFloat");
    if (i < 0 || !takesWrite("setFloat", name)) return;
    Value& v = values_[static_cast<size_t>(i)];
    ++paramsVersion_;
    if (dampTime <= 0) {
        v.f = value;
        v.velocity = 0;
        return;
    }
    // With no time passed the value and its velocity stay as they are.
    if (deltaTime <= 0) return;
    // Critically damped spring (the usual smooth-damp approximation of exp).
    float omega = 2.0f / dampTime;
    // With dampTime 0.1 and deltaTime 0.02, omega is 20, x is 0.4 and decay about 0.670. Going
    // from 0 at rest towards 1, change is -1 and temp -0.4, so out is 1 - 1.4 * 0.670, about 0.06,
    // and velocity about 5.4: a soft start that speeds up on the next calls.
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = v.f - value;
    float temp = (v.velocity + omega * change) * deltaTime;
    v.velocity = (v.velocity - omega * temp) * decay;
    float out = value + (change + temp) * decay;
    // The two sides agree when the result has passed the target: above it when coming from below,
    // at or below it when coming from above. The value then rests on the target with no speed left
    // to carry it on.
    if ((value - v.f > 0) == (out > value)) {  // never overshoot the target
        out = value;
        v.velocity = 0;
    }
    v.f = out;
}

float Animator::getFloat(std::string_view name) const {
    int i = param(name, AnimParamType::Float, "getFloat");
    return i < 0 ? 0.0f : values_[static_cast<size_t>(i)].f;
}

// The trigger stays set until a transition or machine entry that asks for it is taken, or until
// resetTrigger. Setting it twice before that still counts once.
void Animator::setTrigger(std::string_view name) {
    int i = param(name, AnimParamType::Trigger, "setTrigger");
    if (i < 0 || !takesWrite("setTrigger", name)) return;
    values_[static_cast<size_t>(i)].b = true;
    ++paramsVersion_;
    log::trace("anim {} trigger {}", gameObject().name, name);
}

void Animator::resetTrigger(std::string_view name) {
    int i = param(name, AnimParamType::Trigger, "resetTrigger");
    if (i >= 0 && takesWrite("resetTrigger", name)) {
        values_[static_cast<size_t>(i)].b = false;
        ++paramsVersion_;
    }
}

// Conditions are joined by "and", and an empty list holds. That is how a transition with only an
// exit time, or an unconditional entry, gets taken.
bool Animator::conditionsHold(const std::vector<AnimConditionDef>& conditions) const {
    for (const auto& c : conditions) {
        const Value& v = values_[static_cast<size_t>(c.parameter)];
        // Greater and Less serve both number types, so the parameter's declared type decides which
        // field is compared. Both are strict: an int of 3 is not greater than 3.
        bool isFloat = controller_->parameters()[static_cast<size_t>(c.parameter)].type == AnimParamType::Float;
        bool ok = false;
        switch (c.mode) {
            case AnimConditionMode::True:
            case AnimConditionMode::Trigger:
                ok = v.b;
                break;
            case AnimConditionMode::False:
                ok = !v.b;
                break;
            case AnimConditionMode::Equals:
                ok = v.i == c.intValue;
                break;
            case AnimConditionMode::NotEqual:
                ok = v.i != c.intValue;
                break;
            case AnimConditionMode::Greater:
                ok = isFloat ? v.f > c.floatValue : v.i > c.intValue;
                break;
            case AnimConditionMode::Less:
                ok = isFloat ? v.f < c.floatValue : v.i < c.intValue;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears only the triggers the chosen conditions asked for; other triggers stay set. The version
// goes up even when none was cleared, so a resting record made before this no longer matches.
void Animator::consumeTriggers(const std::vector<AnimConditionDef>& conditions) {
    for (const auto& c : conditions)
        if (c.mode == AnimConditionMode::Trigger) values_[static_cast<size_t>(c.parameter)].b = false;
    ++paramsVersion_;
}

// ---- queries

int32_t Animator::stringToHash(std::string_view text) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Read as unsigned, so bytes above 127 hash the same whether or not the platform's char is
    // signed. The multiplication wraps in 32 bits, and the final cast may give a negative number.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

AnimatorStateInfo Animator::info(int layer, const Track& t) const {
    AnimatorStateInfo out;
    if (!controller_ || t.state < 0) return out;
    const AnimStateDef& s = controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(t.state)];
    out.controller = controller_;
    out.layer = layer;
    out.name = s.name;
    out.tag = s.tag;
    out.nameHash = s.nameHash;
    out.tagHash = s.tagHash;
    // Not wrapped for looping states: 2.25 means a quarter of the way through the third pass.
    out.normalizedTime = t.time;
    out.length = s.length;
    out.loop = s.loop;
    out.speed = s.speed;
    return out;
}

AnimatorStateInfo Animator::getCurrentStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return info(layer, layers_[static_cast<size_t>(layer)].current);
}

// Outside a transition the answer is a default-constructed info, the same as for a layer out of
// range.
AnimatorStateInfo Animator::getNextStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount() || !layers_[static_cast<size_t>(layer)].inTransition) return {};
    return info(layer, layers_[static_cast<size_t>(layer)].next);
}

bool Animator::isInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].inTransition;
}

// For example, 0.1 s into a 0.4 s transition gives 0.25. A duration of zero counts as complete,
// which also avoids the division.
float Animator::transitionProgress(int layer) const {
    if (!isInTransition(layer)) return 0;
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return l.duration > 0 ? static_cast<float>(std::clamp(l.elapsed / l.duration, 0.0, 1.0)) : 1.0f;
}

// Only the first layer is traced. Tracing is tested before the state's name is looked up, so the
// call costs little when it is off.
void Animator::traceState(int layer, int state) const {
    if (layer != 0 || state < 0 || !log::tracing()) return;
    log::trace("anim {} state {}", gameObject().name, controller_->layers()[0].states[static_cast<size_t>(state)].name);
}

// Jumps to a state at once and drops any transition. The states left behind get their exit
// callbacks here, but the new one is only marked as not entered; the next advance enters it before
// time moves.
void Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    if (!controller_ || layer < 0 || layer >= layerCount()) {
        errorOnce("\n", fmt::format("anim {}: play(\"{}\") without a controller or layer {}", gameObject().name,
                                    stateName, layer));
        return;
    }
    int s = controller_->layers()[static_cast<size_t>(layer)].findState(stateName);
    if (s < 0) {
        controller_->reportUnknown("state", stateName);
        return;
    }
    if (!takesWrite("play", stateName)) return;
    // Holding the new number, and not the old one, lets the exit callbacks below notice a further
    // play or reset made from inside them.
    uint64_t gen = ++generation_;  // an update in progress stops here
    Layer& l = layers_[static_cast<size_t>(layer)];
    // Copies, because the layer is rewritten before any callback runs. A behaviour that queries
    // the animator on exit sees the new state, and one that calls play itself is not overwritten
    // when control comes back here.
    Track old = l.current, oldNext = l.next;
    bool wasInTransition = l.inTransition;
    // A negative start time becomes 0, while a time above 1 is kept as given.
    l.current = Track{s, std::max(static_cast<double>(normalizedTime), 0.0), false, false};
    l.next = {};
    l.inTransition = false;
    l.elapsed = l.duration = 0;
    traceState(layer, s);
    // The incoming state of a dropped transition exits first, then the outgoing one. A track that
    // was never entered gets no exit, so enter and exit stay paired.
    if (wasInTransition && oldNext.entered && !exit(layer, oldNext, gen)) return;
    if (old.entered) exit(layer, old, gen);
}

std::string Animator::dumpState() const {
    nlohmann::ordered_json j;
    j["controller"] = controller_ ? controller_->name() : "";
    j["enabled"] = enabled();
    // Only the first layer is written. The ordered JSON type keeps the keys in the order they are
    // added here, so dumps can be compared as text.
    if (controller_ && !layers_.empty()) {
        AnimatorStateInfo cur = getCurrentStateInfo(0);
        j["state"] = cur.name;
        j["tag"] = cur.tag;
        j["normalizedTime"] = round4(cur.normalizedTime);
        j["inTransition"] = layers_[0].inTransition;
        if (layers_[0].inTransition) j["next"] = getNextStateInfo(0).name;
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        const auto& defs = controller_->parameters();
        for (size_t i = 0; i < defs.size(); ++i) {
            switch (defs[i].type) {
                case AnimParamType::Bool:
                case AnimParamType::Trigger:
                    p[defs[i].name] = values_[i].b;
                    break;
                case AnimParamType::Int:
                    p[defs[i].name] = values_[i].i;
                    break;
                case AnimParamType::Float:
                    p[defs[i].name] = round4(values_[i].f);
                    break;
            }
        }
        j["parameters"] = std::move(p);
    }
    return j.dump();
}

// ---- update

void Animator::advance(double scaledDelta) {
    // Written as a negated comparison so that a NaN delta is turned away along with zero and
    // negative ones.
    if (!controller_ || !(scaledDelta > 0)) return;
    // A callback may drop the last outside reference. This one keeps the object in memory until
    // the update returns, so the generation checks still have something to read.
    auto keepSelf = shared_from_this();
    auto keepController = controller_;  // a callback may swap it while this update still reads it
    uint64_t gen = generation_;
    // A negative speed counts as 0. The layers still run with a dt of 0, so a new state is entered
    // and transitions that need no time can start while the clock stands still.
    double dt = scaledDelta * std::max(speed, 0.0f);
    for (int l = 0; l < layerCount(); ++l) {
        advanceLayer(l, dt, gen);
        if (!alive(gen)) return;
    }
    // The per-update hook (root motion, climbing): components that declare the operation, found
    // in the world's kept list of them (a class's operations are fixed) rather than by name.
    std::vector<std::shared_ptr<Component>> movers;
    for (Component* c : world().componentsWhere(&declaresAnimatorMove))
        if (&c->gameObject() == &gameObject() && !c->isDestroyed())
            movers.push_back(std::static_pointer_cast<Component>(c->shared_from_this()));
    // Gathered first and called afterwards, because a hook may create or destroy components. The
    // second test skips one that an earlier hook destroyed or disabled.
    for (auto& c : movers)
        if (!c->isDestroyed() && c->enabled()) callMethod(*c, "OnAnimatorMove");
}

// Spends dt in slices: up to the next exit time, up to the end of a transition, or all that is
// left. With 0.5 s to spend and an exit time 0.2 s ahead that starts a 0.25 s transition, the
// slices are 0.2 in the old state, 0.25 in both, and 0.05 in the new one.
void Animator::advanceLayer(int li, double dt, uint64_t gen) {
    // This reference is good only while the generation holds, since reset clears layers_. After
    // anything that can run game code, alive must be tested before l is touched again.
    Layer& l = layers_[static_cast<size_t>(li)];
    // Reached on the first update after a reset or a play. The -1 means no previous state, so the
    // machine around the state is announced as entered too.
    if (!l.current.entered && !enter(li, l.current, -1, false, gen)) return;
    double remaining = dt;
    for (int stepNo = 0;; ++stepNo) {
        // Past the limit no new transition starts. The time left is played out in the current
        // state, or a running transition is finished first, and so the loop ends.
        bool mayStart = stepNo < kMaxSteps;
        if (stepNo == kMaxSteps)
            warnOnce("\t",
                     fmt::format("anim {}: more than {} transitions in one update", gameObject().name, kMaxSteps));
        std::vector<Fired> fired;
        if (!l.inTransition) {
            // A state that found nothing to take keeps finding nothing until a parameter or
            // the state changes: the idle pet tests its transitions once, not every frame.
            if (mayStart && !(l.stillAt == paramsVersion_ && l.stillState == l.current.state)) {
                // Tested before any time is spent, and the continue spends none, so a chain of
                // instant transitions can settle within one update, even one with a dt of 0.
                if (const AnimTransitionDef* t = immediateTransition(li)) {
                    startTransition(li, *t, gen);
                    if (!alive(gen)) return;
                    continue;
                }
                // A state may rest only if time alone cannot open one of its transitions. An exit
                // time that stays open once passed could become due with no parameter change, and
                // the shortcut would miss it.
                if (!timedImmediate(li)) {
                    l.stillAt = paramsVersion_;
                    l.stillState = l.current.state;
                }
            }
            // Comes after the immediate test, so a transition that opens at the very end of the
            // update starts in it and not one frame later.
            if (remaining <= 0) break;
            double seconds = remaining, point = 0;
            const AnimTransitionDef* at = mayStart ? nextExitPoint(li, remaining, seconds, point) : nullptr;
            // The exit point is passed on as the exact position to land on. Adding seconds times
            // rate could stop a hair short and find the same exit point again.
            step(li, l.current, seconds, at ? &point : nullptr, 0, fired);
            // The slice may exceed the time left by as much as kDueSlack, hence the floor at 0.
            remaining = at ? std::max(remaining - seconds, 0.0) : 0.0;
            if (!fire(fired, li, gen)) return;
            // Tested again because the events just fired may have changed the parameters. If the
            // conditions no longer hold, the loop carries on in the same state from this point
            // with the time left.
            if (at && conditionsHold(at->conditions)) {
                startTransition(li, *at, gen);
                if (!alive(gen)) return;
            }
        } else {
            if (remaining <= 0) break;
            // While a transition runs no other is looked for; only its end or the end of the
            // update cuts the slice.
            bool ends = l.duration - l.elapsed <= remaining + kDueSlack;
            double seconds = ends ? l.duration - l.elapsed : remaining;
            // Both states move on together and share one event list. The outgoing state has order
            // 0, so its events come first when two fall at the same moment.
            step(li, l.current, seconds, nullptr, 0, fired);
            step(li, l.next, seconds, nullptr, 1, fired);
            // Set to the duration itself when the transition ends, so rounding in the sum cannot
            // leave a sliver of time over.
            l.elapsed = ends ? l.duration : l.elapsed + seconds;
            remaining = ends ? std::max(remaining - seconds, 0.0) : 0.0;
            if (!fire(fired, li, gen)) return;
            if (ends) {
                finishTransition(li, gen);
                if (!alive(gen)) return;
            }
        }
    }
}

// A transition that may start at this very moment: any-state first, then the current state's.
const AnimTransitionDef* Animator::immediateTransition(int li) const {
    const AnimLayerDef& def = controller_->layers()[static_cast<size_t>(li)];
    const Track& cur = layers_[static_cast<size_t>(li)].current;
    const AnimStateDef& st = def.states[static_cast<size_t>(cur.state)];
    for (int i : def.anyStateTransitions) {
        const AnimTransitionDef& t = def.transitions[static_cast<size_t>(i)];
        // A transition into the machine that already holds the current state counts as one to
        // itself. Without this test an any-state transition whose condition stays true would
        // restart at each step.
        bool toSelf = t.toState == cur.state || (t.toMachine >= 0 && t.toMachine == st.machine);
        if (toSelf && !t.canTransitionToSelf) continue;
        if (conditionsHold(t.conditions)) return &t;
    }
    for (int i : def.fromState[static_cast<size_t>(cur.state)]) {
        const AnimTransitionDef& t = def.transitions[static_cast<size_t>(i)];
        if (t.hasExitTime) {
            // In a looping state an exit time below 1 is a point met on each pass, so being at 3.2
            // does not open an exit at 0.75. Other exit times stay open once passed: at 1.4, an
            // exit time of 1 can be taken as soon as its conditions hold.
            bool perPass = st.loop && t.exitTime < 1;
            if (perPass || cur.time < t.exitTime) continue;  // reached only by stepping
        }
        if (conditionsHold(t.conditions)) return &t;
    }
    return nullptr;
}

// Says whether waiting could open a transition in immediateTransition. Exit times met on each pass
// are left out because nextExitPoint looks for those even when the state is resting.
bool Animator::timedImmediate(int li) const {
    const AnimLayerDef& def = controller_->layers()[static_cast<size_t>(li)];
    const Track& cur = layers_[static_cast<size_t>(li)].current;
    const AnimStateDef& st = def.states[static_cast<size_t>(cur.state)];
    for (int i : def.fromState[static_cast<size_t>(cur.state)]) {
        const AnimTransitionDef& t = def.transitions[static_cast<size_t>(i)];
        if (t.hasExitTime && !(st.loop && t.exitTime < 1)) return true;
    }
    return false;
}

// The earliest exit time of the current state reached within `remaining` seconds.
const AnimTransitionDef* Animator::nextExitPoint(int li, double remaining, double& seconds, double& point) const {
    const AnimLayerDef& def = controller_->layers()[static_cast<size_t>(li)];
    const Track& cur = layers_[static_cast<size_t>(li)].current;
    const AnimStateDef& st = def.states[static_cast<size_t>(cur.state)];
    // Normalized time per second: a state of 2 s at speed 1 moves 0.5 a second.
    double rate = static_cast<double>(st.speed) / st.length;
    // A state that stands still or runs backwards reaches no exit time, and the division by rate
    // below needs it above zero.
    if (rate <= 0) return nullptr;
    const AnimTransitionDef* best = nullptr;
    for (int i : def.fromState[static_cast<size_t>(cur.state)]) {
        const AnimTransitionDef& t = def.transitions[static_cast<size_t>(i)];
        // A transition whose conditions fail does not cut the step.
        if (!t.hasExitTime || !conditionsHold(t.conditions)) continue;
        double p;
        if (st.loop && t.exitTime < 1) {
            // Finds the next pass over the exit time. For 0.75 at time 2.3, floor(1.55) is 1 and p
            // is 2.75; at exactly 2.75 the result is 3.75, so the same point is not taken twice.
            // The loop below catches a rounding that leaves p at or behind the current time.
            p = t.exitTime + std::floor(cur.time - t.exitTime) + 1;
            while (p <= cur.time) p += 1;
        } else {
            // One already passed belongs to immediateTransition, which takes it without spending
            // time.
            if (t.exitTime <= cur.time) continue;
            p = t.exitTime;
        }
        double s = (p - cur.time) / rate;
        // The comparison is strict, so of two transitions due at the same moment the one listed
        // first for the state wins.
        if (s <= remaining + kDueSlack && (!best || s < seconds)) {
            best = &t;
            seconds = s;
            point = p;
        }
    }
    return best;
}

// The triggers are used up before any callback runs, so one set by a behaviour during the change
// is kept for a later transition. An instant transition exits the old state here, before the new
// one is entered; one with a duration enters the new state now and leaves the old one's exit to
// finishTransition.
void Animator::startTransition(int li, const AnimTransitionDef& t, uint64_t gen) {
    consumeTriggers(t.conditions);
    const AnimLayerDef& def = controller_->layers()[static_cast<size_t>(li)];
    Layer& l = layers_[static_cast<size_t>(li)];
    int previous = l.current.state;
    bool instant = t.duration <= 0;
    if (instant) {
        // Passed as a copy, since a behaviour that replays or resets the animator rewrites the
        // layer while exit is still using the track.
        Track old = l.current;
        if (!exit(li, old, gen)) return;
    }
    int target = t.toState;
    bool machineEntered = false;
    if (t.toMachine >= 0) {
        const AnimMachineDef& m = def.machines[static_cast<size_t>(t.toMachine)];
        // Coming from inside the same machine gives no machine callback, but an entry is still
        // chosen below.
        if (def.states[static_cast<size_t>(previous)].machine != t.toMachine) {
            // Before the entry choice, so a behaviour can steer it (a random variant).
            BehaviourList list = behaviours_[static_cast<size_t>(li)].machines[static_cast<size_t>(t.toMachine)];
            for (auto& b : list) {
                b->onStateMachineEnter(*this, StateMachineInfo{m.name, m.nameHash}, li);
                if (!alive(gen)) return;
            }
        }
        // Tells enter not to announce the machine a second time.
        machineEntered = true;
        // The first entry whose conditions hold wins, in listed order, and uses up its own
        // triggers; the default state is the fallback.
        target = m.defaultState;
        for (const auto& e : m.entries)
            if (conditionsHold(e.conditions)) {
                consumeTriggers(e.conditions);
                target = e.toState;
                break;
            }
    }
    Track to{target, t.offset, false, false};
    if (instant) {
        l.current = to;
        traceState(li, target);
        // The result is not needed because nothing is read afterwards; advanceLayer makes the
        // generation check on return.
        enter(li, l.current, previous, machineEntered, gen);
    } else {
        l.inTransition = true;
        // The layer is filled in before enter runs, so a behaviour that asks during its callback
        // already sees the transition and its target.
        l.next = to;
        l.elapsed = 0;
        l.duration = t.duration;
        enter(li, l.next, previous, machineEntered, gen);
    }
}

// The exit callbacks run while the layer still counts as in transition. The incoming track then
// becomes current with the time it has gathered, and is not entered again, since that happened
// when the transition started.
void Animator::finishTransition(int li, uint64_t gen) {
    Layer& l = layers_[static_cast<size_t>(li)];
    Track old = l.current;
    if (!exit(li, old, gen)) return;
    l.current = l.next;
    l.next = {};
    l.inTransition = false;
    l.elapsed = l.duration = 0;
    traceState(li, l.current.state);
}

// Moves a state's time on by `seconds` (or exactly to `snapTo`) and collects the events passed.
void Animator::step(int li, Track& t, double seconds, const double* snapTo, int order, std::vector<Fired>& out) {
    const AnimStateDef& st = controller_->layers()[static_cast<size_t>(li)].states[static_cast<size_t>(t.state)];
    const double rate = static_cast<double>(st.speed) / st.length;
    double from = t.time;
    // Snapping cannot move the time backwards: a point behind the track leaves it where it is.
    double to = snapTo ? std::max(*snapTo, from) : from + seconds * rate;
    // An event within the slack past a step's end fires in it; the next step starts past it too.
    const double slack = kDueSlack * std::max(rate, 0.0);
    // A fresh track includes its own starting point, so an event at 0 fires on entry. Later steps
    // begin one slack past their start, because the step before already reached that far, and so
    // an event near the border fires once.
    const double after = t.fresh ? from : from + slack, until = to + slack;
    auto add = [&](double pos, const AnimEventDef& e) {
        // Stores how far through the step the event lies, as a fraction, so that events of two
        // states with different rates can be sorted together. A step that covers no distance gives
        // 0.
        out.push_back({to > from ? (pos - from) / (to - from) : 0.0, order, &e});
    };
    auto due = [&](double pos) { return (t.fresh ? pos >= after : pos > after) && pos <= until; };
    for (const AnimEventDef& e : st.events) {
        if (!st.loop) {
            if (due(e.time)) add(e.time, e);
            continue;
        }
        // Every pass: positions e.time + k, k = 0, 1, …
        double k = t.fresh ? std::ceil(after - e.time) : std::floor(after - e.time) + 1;
        // Starts at the first pass not yet covered. For an event at 0.25 and a step from 1.1 to
        // 1.6, leaving the slack aside, floor(0.85) + 1 is 1: it fires at 1.25, and 2.25 is out of
        // reach. The floor at 0 rules out passes before the first.
        k = std::max(k, 0.0);
        // Passes beyond the limit are dropped and not put off, since the state's time moves on to
        // the end of the step all the same.
        for (int n = 0; n < kMaxPasses && e.time + k <= until; ++n, k += 1)
            if (due(e.time + k)) add(e.time + k, e);
    }
    t.time = to;
    t.fresh = false;
}

// Sends the collected events in time order, and the stable sort keeps the order of collection for
// those that tie fully. A false result means the update is out of date and the caller must return
// without touching the layer.
bool Animator::fire(std::vector<Fired>& events, int li, uint64_t gen) {
    (void)li;
    if (events.empty()) return true;
    std::stable_sort(events.begin(), events.end(),
                     [](const Fired& a, const Fired& b) { return a.at < b.at || (a.at == b.at && a.order < b.order); });
    for (const Fired& f : events) {
        int receivers = gameObject().sendMessage(MethodName::fromData(f.event->function), f.event->arg);
        if (receivers == 0)
            warnOnce("event " + f.event->function,
                     fmt::format("anim {}: event \"{}\" has no receiver", gameObject().name, f.event->function));
        // A receiver that replayed or reset the animator cancels the events still waiting in this
        // list.
        if (!alive(gen)) return false;
    }
    return true;
}

// Runs the callbacks from the outside in: the machine's own entry when coming from another machine
// or from nowhere, then onStateEnter on the machine's behaviours, then on the state's. Marking the
// track as entered first means that a play made from one of them still gives this state its exit.
bool Animator::enter(int li, Track& t, int previousState, bool machineAlreadyEntered, uint64_t gen) {
    t.entered = true;
    t.fresh = true;
    const AnimLayerDef& def = controller_->layers()[static_cast<size_t>(li)];
    const AnimStateDef& st = def.states[static_cast<size_t>(t.state)];
    const LayerBehaviours& lb = behaviours_[static_cast<size_t>(li)];
    BehaviourList machine;
    if (st.machine >= 0) {
        // The lists are copied so that the shared pointers keep the behaviours alive if a callback
        // resets the animator and clears behaviours_.
        machine = lb.machines[static_cast<size_t>(st.machine)];
        bool fromOutside = previousState < 0 || def.states[static_cast<size_t>(previousState)].machine != st.machine;
        if (fromOutside && !machineAlreadyEntered) {
            const AnimMachineDef& m = def.machines[static_cast<size_t>(st.machine)];
            for (auto& b : machine) {
                b->onStateMachineEnter(*this, StateMachineInfo{m.name, m.nameHash}, li);
                if (!alive(gen)) return false;
            }
        }
    }
    BehaviourList own = lb.states[static_cast<size_t>(t.state)];
    // Taken once before the first callback, so the behaviours share one picture of the state and t
    // is not read after game code has run.
    AnimatorStateInfo si = info(li, t);
    for (auto& b : machine) {
        b->onStateEnter(*this, si, li);
        if (!alive(gen)) return false;
    }
    for (auto& b : own) {
        b->onStateEnter(*this, si, li);
        if (!alive(gen)) return false;
    }
    return true;
}

// The reverse of enter: the state's own behaviours first, then those of its machine. A track that
// was not entered passes as a success with no callbacks.
bool Animator::exit(int li, const Track& t, uint64_t gen) {
    if (!t.entered) return true;
    const AnimStateDef& st = controller_->layers()[static_cast<size_t>(li)].states[static_cast<size_t>(t.state)];
    const LayerBehaviours& lb = behaviours_[static_cast<size_t>(li)];
    BehaviourList own = lb.states[static_cast<size_t>(t.state)];
    BehaviourList machine;
    if (st.machine >= 0) machine = lb.machines[static_cast<size_t>(st.machine)];
    AnimatorStateInfo si = info(li, t);
    for (auto& b : own) {
        b->onStateExit(*this, si, li);
        if (!alive(gen)) return false;
    }
    for (auto& b : machine) {
        b->onStateExit(*this, si, li);
        if (!alive(gen)) return false;
    }
    return true;
}

// ---- system

AnimatorSystem::~AnimatorSystem() {
    // Members may outlive the system. With system_ cleared, their destructors do not call back
    // into it.
    for (Animator* a : animators_.members) a->system_ = nullptr;
    for (Animation* a : players_.members) a->system_ = nullptr;
    // The world may have gone first (its members left with it).
    if (World::isLive(&world_) && world_.service<AnimatorSystem>() == this) world_.setService<AnimatorSystem>(nullptr);
}

// If the animator with serial 5 wakes after the one with serial 7, it is inserted in front of it.
// The search relies on the list being sorted, which inserting at the position found preserves.
void AnimatorSystem::join(Animator& a) {
    // An object woken late (built inactive) still steps in creation order.
    auto& m = animators_.members;
    auto it =
        std::lower_bound(m.begin(), m.end(), a.serial_, [](const Animator* x, uint64_t s) { return x->serial_ < s; });
    m.insert(it, &a);
    a.system_ = this;
}

void AnimatorSystem::join(Animation& a) {
    players_.members.push_back(&a);  // a clip player's order is the order it woke in
    a.system_ = this;
}

template <class T>
void AnimatorSystem::leave(Members<T>& m, T& c) {
    // Removed from the member list but only blanked in the running walks: erasing there would
    // shift the entries under a loop that goes by index.
    std::erase(m.members, &c);
    for (std::vector<T*>* walk : m.walks) std::replace(walk->begin(), walk->end(), &c, static_cast<T*>(nullptr));
    c.system_ = nullptr;
}

void AnimatorSystem::leave(Animator& a) {
    leave(animators_, a);
}

void AnimatorSystem::leave(Animation& a) {
    leave(players_, a);
}

template <class T>
void AnimatorSystem::step(Members<T>& m, double scaledDelta) {
    // A copy, since a callback may destroy members or wake new ones; a leaving one is blanked in it.
    std::vector<T*> walk = std::move(m.spare);
    // Reuses the buffer kept from the last pass, to save an allocation each frame. A step started
    // inside another finds spare already moved out and fills a list of its own.
    walk.assign(m.members.begin(), m.members.end());
    m.walks.push_back(&walk);
    // Runs on the way out even if advance throws; otherwise walks would keep a pointer to a local
    // that is gone. Only the last walk to end hands its buffer back.
    struct Done {
        Members<T>& m;
        std::vector<T*>& walk;
        ~Done() {
            std::erase(m.walks, &walk);
            if (m.walks.empty()) m.spare = std::move(walk);
        }
    } done{m, walk};
    // Each member is tested at its turn, so one disabled by an earlier callback is skipped. One
    // that wakes during the pass is not in the copy and waits for the next update.
    for (size_t i = 0; i < walk.size(); ++i)
        if (T* c = walk[i]; c && !c->isDestroyed() && c->isActiveAndEnabled()) c->advance(scaledDelta);
}

void AnimatorSystem::update(double scaledDelta) {
    if (!(scaledDelta > 0)) return;
    step(animators_, scaledDelta);
    // The named-clip players pose after the state machines, in the same pass.
    step(players_, scaledDelta);
}

}  // namespace pf
