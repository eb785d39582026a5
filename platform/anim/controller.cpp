// Loading and checking controller assets. Every name is resolved to an index here, so the
// per-frame code never searches by string and an asset with a typo never reaches a scene.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/anim/anim.h"
#include "platform/core/file.h"
#include "platform/log/log.h"

namespace pf {

using nlohmann::json;

// ---- behaviour registry

namespace {
// The map lives inside a function, so it is built on the first call. A registration that runs from
// another file's static initialiser therefore still finds a constructed map. The transparent
// comparator lets find() take a string_view without building a string.
std::map<std::string, StateBehaviourRegistry::Factory, std::less<>>& factories() {
    static std::map<std::string, StateBehaviourRegistry::Factory, std::less<>> f;
    return f;
}
}  // namespace

// Registering a name that is already present replaces its factory.
void StateBehaviourRegistry::addFactory(std::string name, Factory factory) {
    factories()[std::move(name)] = std::move(factory);
}

// An unknown name is ignored. The lookup goes through find() because it accepts a string_view
// under the transparent comparator.
void StateBehaviourRegistry::remove(std::string_view name) {
    auto it = factories().find(name);
    if (it != factories().end()) factories().erase(it);
}

bool StateBehaviourRegistry::has(std::string_view name) {
    return factories().find(name) != factories().end();
}

// An unknown name gives nullptr, which the parser's behaviours() relies on to refuse an asset.
// Each successful call runs the factory again.
std::unique_ptr<StateBehaviour> StateBehaviourRegistry::create(std::string_view name) {
    auto it = factories().find(name);
    return it == factories().end() ? nullptr : it->second();
}

// ---- lookups

int AnimLayerDef::findState(std::string_view n) const {
    // A linear scan that returns the first match. In a parsed layer the match is also the only
    // one, since state() refuses a repeated name.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimLayerDef::findMachine(std::string_view n) const {
    for (size_t i = 0; i < machines.size(); ++i)
        if (machines[i].name == n) return static_cast<int>(i);
    return -1;
}

// The index returned here is what a condition stores, so the order of parameters_ must not change
// once conditions have been parsed.
int AnimatorController::findParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == n) return static_cast<int>(i);
    return -1;
}

// The result points into the layer's own vector, so it is valid only while the controller lives
// and its states are not added to or removed. A layer out of range gives nullptr, as an unknown
// name does.
const AnimStateDef* AnimatorController::findState(std::string_view n, int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
    int s = layers_[static_cast<size_t>(layer)].findState(n);
    return s < 0 ? nullptr : &layers_[static_cast<size_t>(layer)].states[static_cast<size_t>(s)];
}

bool AnimatorController::hasTag(std::string_view tag, int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
    for (const auto& st : layers_[static_cast<size_t>(layer)].states)
        if (st.tag == tag) return true;
    return false;
}

// The key joins kind and name without the layer, so a wrong state name asked for on two layers of
// one controller is logged once.
void AnimatorController::reportUnknown(std::string_view kind, std::string_view name) const {
    reportMisuse(fmt::format("{} {}", kind, name),
                 fmt::format("anim: controller \"{}\" has no {} \"{}\"", name_, kind, name));
}

void AnimatorController::reportMisuse(std::string key, std::string_view text) const {
    // insert() reports true only for a key not seen before. A check repeated every frame with the
    // same wrong name thus logs a single line per controller.
    if (reported_.insert(std::move(key)).second) log::error("{}", text);
}

// The names are compared first, and the controller is searched only on a mismatch. That search
// tells an ordinary "not in this state now" from a name that no state of the layer has; only the
// latter is reported, and both return false.
bool AnimatorStateInfo::isName(std::string_view n) const {
    if (!valid()) return false;
    if (name == n) return true;
    if (controller && !controller->findState(n, layer)) controller->reportUnknown("state", n);
    return false;
}

// Works as isName() does, but a tag counts as known as soon as one state of the layer carries it.
bool AnimatorStateInfo::isTag(std::string_view t) const {
    if (!valid()) return false;
    if (tag == t) return true;
    if (controller && !controller->hasTag(t, layer)) controller->reportUnknown("tag", t);
    return false;
}

// ---- parser

class ControllerParser {
public:
    // Only a view of the asset name is kept, so the caller's text must outlive the parser.
    explicit ControllerParser(std::string_view asset) : asset_(asset) {}

    // Reading the text and building the controller have separate try blocks, so the log tells
    // broken JSON from well-formed JSON with an unsuitable value. Either way the caller gets
    // nullptr and no exception from the JSON library.
    std::shared_ptr<AnimatorController> run(std::string_view text) {
        json root;
        try {
            root = json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {  // out_of_range too: a number no double holds
            return fail(fmt::format("malformed JSON ({})", e.what()));
        }
        try {
            // All indexes and definitions are copied out of the tree, so the controller does not
            // depend on root once build() returns.
            return build(root);
        } catch (const json::exception& e) {  // a type we did not check first; still no crash
            return fail(fmt::format("unexpected value ({})", e.what()));
        }
    }

private:
    std::shared_ptr<AnimatorController> fail(const std::string& why) {
        // Only the first failure is logged, which keeps one error line per asset even if a caller
        // further out reports again.
        if (!failed_) log::error("anim asset \"{}\": {}", asset_, why);
        failed_ = true;
        return nullptr;
    }
    // Gives the bool methods a one-line exit: the message goes through fail(), and the false
    // travels up through each caller until build() returns nullptr.
    bool error(const std::string& why) {
        fail(why);
        return false;
    }

    // An unknown key is only a warning and the asset still loads. The caller must have checked
    // that obj is an object, because key() throws on the iterator of a list.
    void checkKeys(const json& obj, std::initializer_list<const char*> allowed, const std::string& where) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) log::warning("anim asset \"{}\": {} has unknown key \"{}\"", asset_, where, it.key());
        }
    }

    // Optional typed members: false (with the error logged) only when present with a wrong type.
    bool getString(const json& o, const char* key, std::string& out, const std::string& where) {
        // An absent key leaves out as it was, so a caller sets its default before the call. The
        // same holds for getBool() and getFloat().
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_string()) return error(fmt::format("{}: \"{}\" must be text", where, key));
        out = it->get<std::string>();
        return true;
    }
    bool getBool(const json& o, const char* key, bool& out, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return error(fmt::format("{}: \"{}\" must be true or false", where, key));
        out = it->get<bool>();
        return true;
    }
    bool getFloat(const json& o, const char* key, float& out, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number()) return error(fmt::format("{}: \"{}\" must be a number", where, key));
        out = it->get<float>();
        // A number can fit a double and still be too large for a float: 1e39 parses without
        // complaint, turns into infinity in the conversion and is refused here.
        if (!std::isfinite(out)) return error(fmt::format("{}: \"{}\" is not finite", where, key));
        return true;
    }
    // Logs nothing itself, so that each caller can word the error for its own field. On failure
    // out is left untouched.
    bool getInt(const json& v, int32_t& out) {
        if (v.is_number_integer()) {
            auto i = v.get<int64_t>();
            // The range is tested in 64 bits before narrowing: 3000000000 is refused instead of
            // turning into a negative number.
            if (i < INT32_MIN || i > INT32_MAX) return false;
            out = static_cast<int32_t>(i);
            return true;
        }
        if (v.is_number_float()) {  // 3.0 is accepted, 3.5 is not
            double d = v.get<double>();
            // The range test must come before the cast, because converting a double that does not
            // fit an int32_t is undefined.
            if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
            out = static_cast<int32_t>(d);
            return true;
        }
        return false;
    }
    // nullptr means either "absent" or "not a list", and only ok tells them apart. The method
    // never sets ok to true, so callers start with true and test it after the call. The pointer
    // leads into the JSON tree owned by run().
    const json* getArray(const json& o, const char* key, const std::string& where, bool& ok) {
        auto it = o.find(key);
        if (it == o.end()) return nullptr;
        if (!it->is_array()) ok = error(fmt::format("{}: \"{}\" must be a list", where, key));
        return ok ? &*it : nullptr;
    }

    // Parameters are read before layers because conditions inside the layers are resolved to
    // parameter indexes. The controller is handed out only when every part succeeded; an early
    // return drops the half-built one.
    std::shared_ptr<AnimatorController> build(const json& root) {
        if (!root.is_object()) return fail("the top level must be an object");
        checkKeys(root, {"name", "parameters", "layers"}, "controller");
        auto c = std::make_shared<AnimatorController>();
        // The asset name stands in until a "name" key overrides it.
        c->name_ = std::string(asset_);
        if (!getString(root, "name", c->name_, "controller")) return nullptr;
        // The other methods add parameters and layers through this pointer, and conditions() looks
        // up parameters through it, so it must be set before either loop.
        ctrl_ = c.get();

        bool ok = true;
        if (const json* ps = getArray(root, "parameters", "controller", ok))
            for (size_t i = 0; i < ps->size() && ok; ++i) ok = parameter((*ps)[i], i);
        if (!ok) return nullptr;

        const json* ls = getArray(root, "layers", "controller", ok);
        if (!ok) return nullptr;
        if (!ls || ls->empty()) return fail("needs at least one layer");
        for (size_t i = 0; i < ls->size() && ok; ++i) ok = layer((*ls)[i], i);
        if (!ok) return nullptr;
        return c;
    }

    // The parameter is appended only after all checks pass, so its position in the file's list is
    // also its index in parameters_.
    bool parameter(const json& p, size_t index) {
        std::string where = fmt::format("parameter {}", index);
        if (!p.is_object()) return error(where + " must be an object");
        checkKeys(p, {"name", "type", "default"}, where);
        AnimParameterDef d;
        std::string type;
        if (!getString(p, "name", d.name, where) || !getString(p, "type", type, where)) return false;
        if (d.name.empty()) return error(where + " has no name");
        where = fmt::format("parameter \"{}\"", d.name);
        // The parameter itself is not in the list yet, so any hit is an earlier one of the same
        // name.
        if (ctrl_->findParameter(d.name) >= 0) return error(where + " is declared twice");
        if (type == "bool")
            d.type = AnimParamType::Bool;
        else if (type == "int")
            d.type = AnimParamType::Int;
        else if (type == "float")
            d.type = AnimParamType::Float;
        else if (type == "trigger")
            d.type = AnimParamType::Trigger;
        else
            return error(fmt::format("{}: unknown type \"{}\" (bool, int, float, trigger)", where, type));
        // The default must match the declared type: an int takes 3 or 3.0 but not 3.5, and a float
        // takes any number. Without the key the definition keeps its initial value.
        if (auto it = p.find("default"); it != p.end()) {
            bool fits = false;
            switch (d.type) {
                case AnimParamType::Bool:
                    fits = it->is_boolean();
                    if (fits) d.defaultBool = it->get<bool>();
                    break;
                case AnimParamType::Int:
                    fits = getInt(*it, d.defaultInt);
                    break;
                case AnimParamType::Float:
                    fits = it->is_number();
                    if (fits) d.defaultFloat = it->get<float>();
                    break;
                case AnimParamType::Trigger:
                    // A trigger cannot start out set, so false is the only default it takes. The
                    // type test comes first because get<bool>() throws on another type.
                    fits = it->is_boolean() && !it->get<bool>();
                    break;
            }
            if (!fits) return error(where + ": default does not fit its type");
        }
        ctrl_->parameters_.push_back(std::move(d));
        return true;
    }

    // The steps depend on each other: machine names, then states, then machine bodies, then the
    // default state and the transitions. Each step resolves names against lists that the earlier
    // ones have completed. The layer is built in a local and joins the controller only at the end.
    bool layer(const json& l, size_t index) {
        std::string where = fmt::format("layer {}", index);
        if (!l.is_object()) return error(where + " must be an object");
        checkKeys(l, {"name", "weight", "defaultState", "states", "machines", "transitions"}, where);
        AnimLayerDef d;
        // Without a name the first layer is "Base Layer" and the next ones are "Layer 1", "Layer
        // 2" and so on.
        d.name = index == 0 ? "Base Layer" : fmt::format("Layer {}", index);
        if (!getString(l, "name", d.name, where) || !getFloat(l, "weight", d.weight, where)) return false;
        where = fmt::format("layer \"{}\"", d.name);
        bool ok = true;
        const json* states = getArray(l, "states", where, ok);
        if (!ok) return false;
        if (!states || states->empty()) return error(where + " has no states");
        const json* machines = getArray(l, "machines", where, ok);
        if (!ok) return false;

        // Names first, so states and machines may refer to each other in any order.
        if (machines)
            for (size_t i = 0; i < machines->size(); ++i) {
                // This pass also checks that each machine is an object, so machine() can read the
                // same entry later without testing it again.
                const json& m = (*machines)[i];
                AnimMachineDef md;
                if (!m.is_object()) return error(fmt::format("{}: machine {} must be an object", where, i));
                if (!getString(m, "name", md.name, where)) return false;
                if (md.name.empty()) return error(fmt::format("{}: machine {} has no name", where, i));
                if (d.findMachine(md.name) >= 0)
                    return error(fmt::format("{}: machine \"{}\" declared twice", where, md.name));
                md.nameHash = Animator::stringToHash(md.name);
                // Each list entry adds exactly one machine or ends the load, so d.machines[i]
                // belongs to entry i. The second pass below pairs them by that index.
                d.machines.push_back(std::move(md));
            }
        for (size_t i = 0; i < states->size(); ++i)
            if (!state((*states)[i], i, d, where)) return false;
        // Machine bodies wait until the states exist, because their default and entry states are
        // stored as state indexes and must belong to the machine.
        if (machines)
            for (size_t i = 0; i < machines->size(); ++i)
                if (!machine((*machines)[i], d.machines[i], d, where)) return false;

        // When the key is absent or empty, the layer keeps the default state index it was
        // constructed with.
        std::string def;
        if (!getString(l, "defaultState", def, where)) return false;
        if (!def.empty()) {
            d.defaultState = d.findState(def);
            if (d.defaultState < 0) return error(fmt::format("{}: unknown default state \"{}\"", where, def));
        }

        // One list per state, sized before the transitions are read, because transition() indexes
        // it by source state without growing it.
        d.fromState.resize(d.states.size());
        if (const json* ts = getArray(l, "transitions", where, ok))
            for (size_t i = 0; i < ts->size(); ++i)
                if (!transition((*ts)[i], i, d, where)) return false;
        // getArray() returns nullptr for a missing list as well as for a wrong type. A layer
        // without transitions is valid, so only ok can stop it here.
        if (!ok) return false;
        ctrl_->layers_.push_back(std::move(d));
        return true;
    }

    // Needs the layer's machine names and earlier states in place. The state's index is its
    // position in the file, since it is appended last and nothing reorders the list.
    bool state(const json& s, size_t index, AnimLayerDef& layer, const std::string& layerWhere) {
        std::string where = fmt::format("{}: state {}", layerWhere, index);
        if (!s.is_object()) return error(where + " must be an object");
        AnimStateDef d;
        if (!getString(s, "name", d.name, where)) return false;
        if (d.name.empty()) return error(where + " has no name");
        where = fmt::format("{}: state \"{}\"", layerWhere, d.name);
        checkKeys(s, {"name", "tag", "length", "loop", "speed", "machine", "events", "behaviours"}, where);
        // transition() tests for these names before it looks up states, so a state called "Any
        // State" could never be named as a source.
        if (isAnyState(d.name)) return error(where + ": the name is reserved");
        if (layer.findState(d.name) >= 0) return error(where + " is declared twice");
        // States and machines share one set of names, because the "to" of a transition may mean
        // either.
        if (layer.findMachine(d.name) >= 0) return error(where + " has the name of a machine");
        std::string machineName;
        if (!getString(s, "tag", d.tag, where) || !getFloat(s, "length", d.length, where) ||
            !getBool(s, "loop", d.loop, where) || !getFloat(s, "speed", d.speed, where) ||
            !getString(s, "machine", machineName, where))
            return false;
        // Length has to be read and found positive before the events, since event() divides by it.
        // Speed may be 0, but not below.
        if (d.length <= 0) return error(where + ": length must be above 0");
        if (d.speed < 0) return error(where + ": speed must not be negative");
        if (!machineName.empty()) {
            d.machine = layer.findMachine(machineName);
            if (d.machine < 0) return error(fmt::format("{}: unknown machine \"{}\"", where, machineName));
        }
        // The hashes are computed once, at load, from the final name and tag.
        d.nameHash = Animator::stringToHash(d.name);
        d.tagHash = Animator::stringToHash(d.tag);
        bool ok = true;
        if (const json* es = getArray(s, "events", where, ok))
            for (size_t i = 0; i < es->size(); ++i)
                if (!event((*es)[i], i, d, where)) return false;
        if (!ok) return false;
        // Events may be listed in any order, and the stable sort keeps the file's order among
        // equal times. Times 0.5, 0.2, 0.5 become 0.2, then the first 0.5, then the second.
        std::stable_sort(d.events.begin(), d.events.end(),
                         [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
        if (!behaviours(s, d.behaviours, where)) return false;
        layer.states.push_back(std::move(d));
        return true;
    }

    // Stores the event's time as a fraction of the state's length, from 0 to 1 with both ends
    // allowed, whichever of the two keys gave it.
    bool event(const json& e, size_t index, AnimStateDef& st, const std::string& stateWhere) {
        std::string where = fmt::format("{}: event {}", stateWhere, index);
        if (!e.is_object()) return error(where + " must be an object");
        checkKeys(e, {"time", "seconds", "function", "int", "float", "string"}, where);
        AnimEventDef d;
        if (!getString(e, "function", d.function, where)) return false;
        if (d.function.empty()) return error(where + " has no function");
        bool hasTime = e.contains("time"), hasSeconds = e.contains("seconds");
        // Equal flags mean both keys or neither, and both cases are refused: there would be two
        // answers or none.
        if (hasTime == hasSeconds) return error(where + " needs exactly one of \"time\" and \"seconds\"");
        if (hasTime) {
            if (!getFloat(e, "time", d.time, where)) return false;
        } else {
            float s = 0;
            if (!getFloat(e, "seconds", s, where)) return false;
            // In a state 2 seconds long, 0.5 seconds becomes 0.25. A value of 3 seconds becomes
            // 1.5 and fails the range check below.
            d.time = s / st.length;
        }
        if (d.time < 0 || d.time > 1) return error(where + ": time lies outside the state");
        // An event carries at most one argument. All three keys write to d.arg, so the count is
        // what reveals that a second one has overwritten the first. No argument at all is allowed.
        int args = 0;
        if (auto it = e.find("int"); it != e.end()) {
            int32_t v = 0;
            if (!getInt(*it, v)) return error(where + ": \"int\" must be a whole number");
            d.arg = v;
            ++args;
        }
        if (auto it = e.find("float"); it != e.end()) {
            if (!it->is_number()) return error(where + ": \"float\" must be a number");
            d.arg = it->get<float>();
            ++args;
        }
        if (auto it = e.find("string"); it != e.end()) {
            if (!it->is_string()) return error(where + ": \"string\" must be text");
            d.arg = it->get<std::string>();
            ++args;
        }
        if (args > 1) return error(where + " has more than one argument");
        st.events.push_back(std::move(d));
        return true;
    }

    // Shared by states and machines. A behaviour is either a bare name or an object with a type
    // and optional fields, and both forms end in the same definition. A missing list is valid and
    // leaves out empty.
    bool behaviours(const json& owner, std::vector<AnimBehaviourDef>& out, const std::string& where) {
        bool ok = true;
        const json* bs = getArray(owner, "behaviours", where, ok);
        if (!ok) return false;
        if (!bs) return true;
        for (const json& b : *bs) {
            AnimBehaviourDef d;
            const json* fields = nullptr;
            if (b.is_string()) {
                d.type = b.get<std::string>();
            } else if (b.is_object()) {
                checkKeys(b, {"type", "fields"}, where + " behaviour");
                if (!getString(b, "type", d.type, where)) return false;
                if (auto it = b.find("fields"); it != b.end()) {
                    if (!it->is_object()) return error(where + ": behaviour fields must be an object");
                    fields = &*it;
                }
            } else {
                return error(where + ": a behaviour is a name or an object");
            }
            // A throwaway instance tests the type name and then each field. It is destroyed at the
            // end of the round, and only the type and field values are kept in the definition.
            auto probe = StateBehaviourRegistry::create(d.type);
            if (!probe) return error(fmt::format("{}: unknown behaviour \"{}\"", where, d.type));
            if (fields)
                for (auto it = fields->begin(); it != fields->end(); ++it) {
                    Arg v;
                    int32_t i = 0;
                    // The JSON form decides the stored type: 3 is kept as an int and 3.0 as a
                    // float. A whole number beyond 32 bits, such as 3000000000, also falls through
                    // to float. Null, lists and nested objects are refused.
                    if (it->is_boolean())
                        v = it->get<bool>();
                    else if (it->is_number_integer() && getInt(*it, i))
                        v = i;
                    else if (it->is_number())
                        v = it->get<float>();
                    else if (it->is_string())
                        v = it->get<std::string>();
                    else
                        return error(fmt::format("{}: behaviour \"{}\" field \"{}\" has no usable value", where, d.type,
                                                 it.key()));
                    // The instance itself decides whether it accepts the field. A false stops the
                    // load, so a misspelt field is found here and not during play.
                    if (!probe->setField(it.key(), v))
                        return error(fmt::format("{}: behaviour \"{}\" has no field \"{}\"", where, d.type, it.key()));
                    d.fields.emplace_back(it.key(), std::move(v));
                }
            out.push_back(std::move(d));
        }
        return true;
    }

    // Fills in the machine whose name the first pass of layer() stored. The layer's states must be
    // complete, because every state named here is looked up among them.
    bool machine(const json& m, AnimMachineDef& d, AnimLayerDef& layer, const std::string& layerWhere) {
        std::string where = fmt::format("{}: machine \"{}\"", layerWhere, d.name);
        checkKeys(m, {"name", "defaultState", "entries", "behaviours"}, where);
        std::string def;
        if (!getString(m, "defaultState", def, where)) return false;
        int self = layer.findMachine(d.name);
        // Finds a state by name and also demands that it belongs to this machine. A state of
        // another machine, or of none, is refused.
        auto memberState = [&](const std::string& name, int& out, const char* what) {
            out = layer.findState(name);
            if (out < 0) return error(fmt::format("{}: unknown {} \"{}\"", where, what, name));
            if (layer.states[static_cast<size_t>(out)].machine != self)
                return error(fmt::format("{}: {} \"{}\" is not in this machine", where, what, name));
            return true;
        };
        // Without a named default, the first state in file order that belongs to this machine is
        // taken. If Idle is in no machine and Run and Walk are in this one, the result is Run at
        // index 1. A machine that no state belongs to is refused.
        if (def.empty()) {
            for (size_t i = 0; i < layer.states.size() && d.defaultState < 0; ++i)
                if (layer.states[i].machine == self) d.defaultState = static_cast<int>(i);
            if (d.defaultState < 0) return error(where + " has no states");
        } else if (!memberState(def, d.defaultState, "default state")) {
            return false;
        }
        bool ok = true;
        if (const json* es = getArray(m, "entries", where, ok))
            for (size_t i = 0; i < es->size(); ++i) {
                const json& e = (*es)[i];
                std::string ew = fmt::format("{} entry {}", where, i);
                if (!e.is_object()) return error(ew + " must be an object");
                checkKeys(e, {"to", "conditions"}, ew);
                AnimEntryDef ed;
                std::string to;
                if (!getString(e, "to", to, ew)) return false;
                // A missing "to" ends here as well: no state has an empty name, so the lookup
                // fails.
                if (!memberState(to, ed.toState, "entry state")) return false;
                if (!conditions(e, ed.conditions, ew)) return false;
                d.entries.push_back(std::move(ed));
            }
        if (!ok) return false;
        return behaviours(m, d.behaviours, where);
    }

    // Three exact spellings are accepted; other capitalisation counts as an ordinary name.
    static bool isAnyState(std::string_view n) { return n == "any state" || n == "Any State" || n == "AnyState"; }

    // Resolves both ends to indexes, checks the timing values and files the transition under its
    // source. fromState must already hold one list per state.
    bool transition(const json& t, size_t index, AnimLayerDef& layer, const std::string& layerWhere) {
        std::string where = fmt::format("{}: transition {}", layerWhere, index);
        if (!t.is_object()) return error(where + " must be an object");
        checkKeys(t,
                  {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf"},
                  where);
        AnimTransitionDef d;
        std::string from, to;
        if (!getString(t, "from", from, where) || !getString(t, "to", to, where)) return false;
        if (from.empty() || to.empty()) return error(where + " needs \"from\" and \"to\"");
        where = fmt::format("{}: transition {} -> {}", layerWhere, from, to);
        if (isAnyState(from)) {
            d.from = AnimTransitionDef::kAnyState;
        } else {
            // Only states are searched, so a machine can be the target of a transition but not its
            // source.
            d.from = layer.findState(from);
            if (d.from < 0) return error(fmt::format("{}: unknown state \"{}\"", where, from));
        }
        d.toState = layer.findState(to);
        // A state is tried first and a machine second. Names cannot clash between the two, so the
        // order never changes the meaning.
        if (d.toState < 0) {
            d.toMachine = layer.findMachine(to);
            if (d.toMachine < 0) return error(fmt::format("{}: unknown state \"{}\"", where, to));
        }
        if (!getBool(t, "hasExitTime", d.hasExitTime, where) || !getFloat(t, "exitTime", d.exitTime, where) ||
            !getFloat(t, "duration", d.duration, where) || !getFloat(t, "offset", d.offset, where) ||
            !getBool(t, "canTransitionToSelf", d.canTransitionToSelf, where))
            return false;
        if (!conditions(t, d.conditions, where)) return false;
        if (d.exitTime < 0) return error(where + ": exit time must not be negative");
        if (d.duration < 0) return error(where + ": duration must not be negative");
        if (d.offset < 0 || d.offset > 1) return error(where + ": offset must lie in 0 … 1");
        if (d.from == AnimTransitionDef::kAnyState && d.hasExitTime)
            return error(where + ": an any-state transition has no exit time");
        // With neither a condition nor an exit time, nothing would say when the transition is due,
        // so it is refused.
        if (d.conditions.empty() && !d.hasExitTime) return error(where + " has no conditions and no exit time");
        // The size before the append is the index the transition will get: with two stored
        // already, i is 2. The lists hold these indexes, so entries of layer.transitions must not
        // be removed or reordered. Within each list they ascend in file order.
        int i = static_cast<int>(layer.transitions.size());
        if (d.from == AnimTransitionDef::kAnyState)
            layer.anyStateTransitions.push_back(i);
        else
            layer.fromState[static_cast<size_t>(d.from)].push_back(i);
        layer.transitions.push_back(std::move(d));
        return true;
    }

    // Shared by transitions and machine entries. It requires the controller's parameters to be
    // complete, and it accepts an absent or empty list; transition() adds its own rule for that
    // case.
    bool conditions(const json& owner, std::vector<AnimConditionDef>& out, const std::string& where) {
        bool ok = true;
        const json* cs = getArray(owner, "conditions", where, ok);
        if (!ok) return false;
        if (!cs) return true;
        for (const json& c : *cs) {
            if (!c.is_object()) return error(where + ": a condition must be an object");
            checkKeys(c, {"parameter", "mode", "value"}, where + " condition");
            std::string name, mode;
            if (!getString(c, "parameter", name, where) || !getString(c, "mode", mode, where)) return false;
            AnimConditionDef d;
            d.parameter = ctrl_->findParameter(name);
            if (d.parameter < 0) return error(fmt::format("{}: unknown parameter \"{}\"", where, name));
            // The parameter's declared type decides below which modes and which kind of value are
            // allowed.
            AnimParamType type = ctrl_->parameters_[static_cast<size_t>(d.parameter)].type;
            static const std::pair<const char*, AnimConditionMode> kModes[] = {
                {"true", AnimConditionMode::True},       {"false", AnimConditionMode::False},
                {"equals", AnimConditionMode::Equals},   {"notEqual", AnimConditionMode::NotEqual},
                {"greater", AnimConditionMode::Greater}, {"less", AnimConditionMode::Less},
                {"trigger", AnimConditionMode::Trigger}};
            // A missing mode stays empty, matches no entry of the table and is refused as unknown.
            bool known = false;
            for (auto& [n, m] : kModes)
                if (mode == n) d.mode = m, known = true;
            if (!known) return error(fmt::format("{}: unknown condition mode \"{}\" on \"{}\"", where, mode, name));
            // Each type has its own modes: bool takes true and false, int all four comparisons,
            // float only greater and less, and trigger only trigger. So "equals" on a float
            // parameter stops the load.
            bool fits = false;
            switch (type) {
                case AnimParamType::Bool:
                    fits = d.mode == AnimConditionMode::True || d.mode == AnimConditionMode::False;
                    break;
                case AnimParamType::Int:
                    fits = d.mode == AnimConditionMode::Equals || d.mode == AnimConditionMode::NotEqual ||
                           d.mode == AnimConditionMode::Greater || d.mode == AnimConditionMode::Less;
                    break;
                case AnimParamType::Float:
                    fits = d.mode == AnimConditionMode::Greater || d.mode == AnimConditionMode::Less;
                    break;
                case AnimParamType::Trigger:
                    fits = d.mode == AnimConditionMode::Trigger;
                    break;
            }
            if (!fits) return error(fmt::format("{}: mode \"{}\" does not fit parameter \"{}\"", where, mode, name));
            // Int and float conditions compare against a number, so "value" is required for them.
            // An int accepts 2 or 2.0 but not 2.5. For bool and trigger the mode says everything
            // and no value is read.
            if (type == AnimParamType::Int || type == AnimParamType::Float) {
                auto v = c.find("value");
                if (v == c.end()) return error(fmt::format("{}: condition on \"{}\" needs a value", where, name));
                if (type == AnimParamType::Int && !getInt(*v, d.intValue))
                    return error(fmt::format("{}: condition on \"{}\" needs a whole number", where, name));
                if (type == AnimParamType::Float) {
                    if (!v->is_number())
                        return error(fmt::format("{}: condition on \"{}\" needs a number", where, name));
                    d.floatValue = v->get<float>();
                }
            }
            out.push_back(d);
        }
        return true;
    }

    std::string_view asset_;
    // Does not own the controller; build() holds the shared_ptr while the other methods use this.
    AnimatorController* ctrl_ = nullptr;
    // Never reset, so a parser serves one asset only.
    bool failed_ = false;
};

// ---- loading

namespace {
// Returned by reference so that setAssetsRoot() can assign to it. The initial value is relative
// and thus depends on the working directory.
std::filesystem::path& rootPath() {
    static std::filesystem::path root = "assets";
    return root;
}
// Keyed by the resource name as the caller wrote it, not by path. Each entry shares ownership, so
// a controller stays loaded until the cache is cleared, even when nobody else uses it.
std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> c;
    return c;
}
}  // namespace

// The parser exists only for this call, so assetName needs to stay valid no longer than that.
std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view jsonText, std::string_view assetName) {
    return ControllerParser(assetName).run(jsonText);
}

std::shared_ptr<AnimatorController> AnimatorController::loadFile(const std::filesystem::path& path) {
    // 4 shifted left by 20 is 4194304 bytes, or 4 MiB.
    constexpr uint64_t kMaxControllerBytes = 4u << 20;
    std::string why;
    auto text = readWholeFile(path, kMaxControllerBytes, why);
    if (!text) {
        log::error("anim asset \"{}\": cannot be read: {}", path.string(), why);
        return nullptr;
    }
    // The asset is named after the file without folder or extension: anim/hero.json gives "hero".
    // The temporary string lives until parse() returns, which is as long as the parser's view
    // needs it.
    return parse(*text, path.stem().string());
}

// With the root "assets" and the name "hero" this reads assets/anim/hero.json. The cache is
// neither consulted nor filled.
std::shared_ptr<AnimatorController> AnimatorController::load(const std::filesystem::path& resourcesRoot,
                                                             std::string_view name) {
    return loadFile(resourcesRoot / "anim" / (std::string(name) + ".json"));
}

// Callers asking for the same name share one controller, including its record of misuse already
// reported.
std::shared_ptr<AnimatorController> AnimatorController::loadResource(std::string_view name) {
    auto it = cache().find(name);
    if (it != cache().end()) return it->second;
    auto c = load(rootPath(), name);
    // Failures are not cached, so a later call tries the file again and can succeed once it is
    // corrected. Until then every call logs the error anew.
    if (c) cache().emplace(std::string(name), c);
    return c;
}

void AnimatorController::setAssetsRoot(std::filesystem::path root) {
    rootPath() = std::move(root);
    // The cache key is only the name, so entries from the old root would otherwise answer for
    // files under the new one.
    clearCache();
}

// The reference leads to the live setting and shows later calls of setAssetsRoot() too.
const std::filesystem::path& AnimatorController::assetsRoot() {
    return rootPath();
}

// Controllers still held elsewhere stay alive through their shared_ptr. The next loadResource() of
// the same name reads the file again and gives a separate object.
void AnimatorController::clearCache() {
    cache().clear();
}

}  // namespace pf
