#pragma once
// The object world: creation order, lifecycle, lookups, deferred destroy, delayed calls,
// routines and the engine services. The newest live world is the current one; the runtime
// drives its frame phases.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/time/time.h"

namespace pf {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The newest world still alive, wherever the others were destroyed. Without one,
    // current() is a programmer error reported through PF_ASSERT.
    static World& current();
    static World* currentOrNull();
    // Whether `w` is a world not yet destroyed: for a service that may outlive its world.
    static bool isLive(const World* w);

    // Objects created while a build is open (a scene or a prefab) wake together when it
    // closes: every active object's wake before any start. Outside a build they wake at once.
    GameObject& create(std::string name, GameObject* parent = nullptr);
    void beginBuild();
    void endBuild();
    bool building() const { return buildDepth_ > 0; }

    // Scene handle new objects belong to (0 = kept across loads).
    void setBuildScene(int handle) { buildScene_ = handle; }
    int buildScene() const { return buildScene_; }
    void dontDestroyOnLoad(GameObject& go);
    // Disables and destroys every object of the scene, children before nothing else sees them.
    void unloadScene(int handle);

    // Destroyed at the end of the frame (or after `delay` seconds of game time).
    void destroy(GameObject& go, float delay = 0);
    void destroy(Component& c, float delay = 0);
    void destroyImmediate(GameObject& go);
    void destroyImmediate(Component& c);

    // A copy of an object and its children: named "<name>(Clone)", wakes at once when active.
    GameObject& instantiate(GameObject& original, GameObject* parent = nullptr);
    GameObject& instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    // Lookups see active objects only, in creation order.
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const {
        for (auto& o : objects_)
            if (!o->isDestroyed() && o->activeInHierarchy())
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : componentsWhere(&isA<T>))
            if (!c->isDestroyed() && !c->gameObject().isDestroyed() && c->gameObject().activeInHierarchy())
                out.push_back(dynamic_cast<T*>(c));
        return out;
    }
    // Every object's components that `match`, objects in creation order, each object's in its own
    // order; inactive and destroyed ones included, so callers check. Kept until a component is
    // added or removed, so per-frame lookups do not walk the whole scene.
    using ComponentMatch = bool (*)(const Component&);
    const std::vector<Component*>& componentsWhere(ComponentMatch match) const;
    template <class T>
    static bool isA(const Component& c) {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> roots() const;

    // Frame phases, called by the runtime in frame order.
    void runStarts();
    void fixedUpdate();
    void update();
    void lateUpdate();
    void runRoutinesAndDelayedCalls();
    void flushDestroyed();
    void applicationPause(bool paused);
    void applicationFocus(bool focused);

    GameClock& clock() { return clock_; }
    const GameClock& clock() const { return clock_; }
    LocalClock& localClock() { return *localClock_; }
    void setLocalClock(std::unique_ptr<LocalClock> c) { localClock_ = std::move(c); }
    Random& random() { return random_; }

    // Engine services, registered by type (physics, audio, input, …). service<S>() is the
    // registration itself, null when none: for the engine code that registers services and
    // lets components join the one that is there.
    template <class S>
    S* service() const {
        const std::type_info* type = &typeid(S);
        for (const auto& [t, s] : services_)
            if (t == type) return static_cast<S*>(s);
        return nullptr;
    }
    template <class S>
    void setService(S* s) {
        const std::type_info* type = &typeid(S);
        std::erase_if(services_, [type](const auto& e) { return e.first == type; });
        if (s) services_.emplace_back(type, s);
    }
    // What every accessor of a service goes through (pf::prefs(), pf::input(), …): the
    // registered service, or else an inert fallback made by `make` (returning a unique_ptr or
    // shared_ptr to S) the first time, owned by this world and kept for its life, with
    // `missing` logged as an error once per world. The fallback is not registered, so
    // components never join it and service<S>() still reads what the runtime registered.
    template <class S, class Make>
    S& serviceOr(Make&& make, std::string_view missing) {
        if (S* s = service<S>()) return *s;
        std::shared_ptr<void>& fallback = fallbacks_[&typeid(S)];
        if (!fallback) {
            log::error(missing);
            fallback = std::shared_ptr<S>(make());
        }
        return *static_cast<S*>(fallback.get());
    }

    // Engine-side notifications for services that track components (colliders, players…).
    std::function<void(Component&, bool enabled)> onComponentEnableChanged;

private:
    friend class Component;
    friend class GameObject;
    friend class Transform;
    friend class Routine;
    friend class RoutineHandle;
    friend class Visibility;

    struct Delayed {
        std::weak_ptr<Object> owner;
        Component* target;
        std::string name;
        double due;   // scaled clock seconds
        double rate;  // > 0 repeats
        bool cancelled = false;
    };
    struct Running {
        std::weak_ptr<Object> owner;
        Component* target;
        std::coroutine_handle<Routine::promise_type> handle;
        std::shared_ptr<RoutineState> state;
    };

    void registerComponent(GameObject& go, Component& c);
    void runPass(int pass, uint8_t hookless, void (Component::*hook)());
    void joinPasses(Component& c);
    void wake(GameObject& go);
    void wakeComponent(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void refreshActive(GameObject& go, bool parentActive);
    void markDestroyed(GameObject& go);
    void finishDestroy(GameObject& go);
    void finishDestroy(Component& c);
    void killRoutinesOf(const Component* c);
    void killRoutinesOfObject(const GameObject& go);
    bool resume(Running& r);
    RoutineHandle startRoutine(Component& owner, Routine routine);
    RoutineHandle startChild(Component* owner, std::weak_ptr<Object> life,
                             std::coroutine_handle<Routine::promise_type> h);
    GameObject& cloneTree(GameObject& src, GameObject* parent);

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<std::shared_ptr<Component>> components_;  // creation order
    // Per pass (fixed, per-frame, late), the started components still owed it, in creation
    // order: one joins when it starts (a component never started is never called, so the passes
    // do not visit the hidden ones) and leaves when its class turns out not to override the hook.
    std::vector<Component*> hooked_[3];
    uint64_t componentOrder_ = 0;
    struct Matched {
        ComponentMatch match = nullptr;
        uint64_t structure = 0;
        std::vector<Component*> list;
    };
    // A few matchers, searched in order; each list stays where it is while the world lives.
    mutable std::vector<std::unique_ptr<Matched>> matched_;
    uint64_t structure_ = 1;        // changes whenever an object's component list does
    uint64_t visibilitySwept_ = 0;  // the structure_ Visibility last visited every renderer at
    std::vector<GameObject*> pendingWake_;
    std::vector<Component*> pendingStart_;
    std::vector<std::pair<std::weak_ptr<Object>, double>> timedDestroy_;  // scaled clock seconds
    std::vector<std::weak_ptr<Object>> destroyQueue_;
    std::vector<Delayed> delayed_;
    std::vector<Running> routines_;
    // By type_info address: type_index can equate same-named classes of two anonymous namespaces.
    // A dozen or so, searched in order: cheaper than hashing for every accessor call.
    std::vector<std::pair<const std::type_info*, void*>> services_;
    std::unordered_map<const std::type_info*, std::shared_ptr<void>> fallbacks_;
    GameClock clock_;
    std::unique_ptr<LocalClock> localClock_;
    Random random_;
    int buildDepth_ = 0;
    int buildScene_ = 1;
    uint64_t serial_ = 0;
    bool componentsDirty_ = false;
    RoutineState* resumingState_ = nullptr;  // the routine whose body is running now
};

// Shorthands for the current world's clocks.
namespace Time {
inline float time() {
    return World::current().clock().time();
}
inline float deltaTime() {
    return World::current().clock().deltaTime();
}
inline float unscaledDeltaTime() {
    return World::current().clock().unscaledDeltaTime();
}
inline float fixedDeltaTime() {
    return World::current().clock().fixedDeltaTime();
}
inline float realtimeSinceStartup() {
    return World::current().clock().realtimeSinceStartup();
}
inline float timeScale() {
    return World::current().clock().timeScale();
}
inline void setTimeScale(float s) {
    World::current().clock().setTimeScale(s);
}
inline void setTargetFrameRate(int fps) {
    World::current().clock().setTargetFrameRate(fps);
}
inline int targetFrameRate() {
    return World::current().clock().targetFrameRate();
}
// The device's local date-time as ticks (100 ns since 0001-01-01).
inline int64_t nowTicks() {
    return World::current().localClock().nowTicks();
}
inline DateTime now() {
    return World::current().localClock().now();
}
}  // namespace Time

}  // namespace pf
