#pragma once
// A component: behaviour attached to a game object. The engine calls the lifecycle
// hooks below (private overrides in game code); public operations keep the game's names.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace pf {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), hearsVisibility_(o.hearsVisibility_), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    // Delayed calls by operation name (scaled game time; they do not run at time scale 0).
    void invoke(const MethodName& method, float delay);
    void invokeRepeating(const MethodName& method, float delay, float rate);
    void cancelInvoke(const MethodName& method);
    void cancelInvoke();
    bool isInvoking(const MethodName& method) const;

    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Whether this component's class overrides onBecameVisible or onBecameInvisible.
    bool hearsVisibility() const { return hearsVisibility_; }

    enum class ContactHook : uint8_t {
        TriggerEnter = 1,
        TriggerStay = 2,
        TriggerExit = 4,
        CollisionEnter = 8,
        CollisionStay = 16,
        CollisionExit = 32,
    };
    // True once this component has been handed that hook and its class left it at the default.
    bool ignores(ContactHook hook) const { return contactless_ & uint8_t(hook); }

    // Readable class name, used in logs and dumps.
    std::string typeName() const;
    // A component's own state machine reports its state changes; traced as
    // "state OBJECT CLASS STATE" so a session can be followed from outside.
    void reportState(std::string_view state) const;

    // Engine-side hooks; override the ones a component needs.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The defaults mark the component so the per-frame passes stop visiting it; an override
    // must not call them.
    virtual void update() { hookless_ |= kNoUpdate; }
    virtual void fixedUpdate() { hookless_ |= kNoFixedUpdate; }
    virtual void lateUpdate() { hookless_ |= kNoLateUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    // The app's window lost or regained the focus (a full-screen ad or a system dialog over
    // it, or the app leaving); comes before a pause and after a resume.
    virtual void onApplicationFocus(bool /*focused*/) {}
    // The contact hooks' defaults mark the component too, so that the physics stops building
    // reports nobody hears; an override must not call them either.
    virtual void onTriggerEnter(Collider& /*other*/) { contactless_ |= uint8_t(ContactHook::TriggerEnter); }
    virtual void onTriggerStay(Collider& /*other*/) { contactless_ |= uint8_t(ContactHook::TriggerStay); }
    virtual void onTriggerExit(Collider& /*other*/) { contactless_ |= uint8_t(ContactHook::TriggerExit); }
    virtual void onCollisionEnter(const Collision& /*c*/) { contactless_ |= uint8_t(ContactHook::CollisionEnter); }
    virtual void onCollisionStay(const Collision& /*c*/) { contactless_ |= uint8_t(ContactHook::CollisionStay); }
    virtual void onCollisionExit(const Collision& /*c*/) { contactless_ |= uint8_t(ContactHook::CollisionExit); }
    // Extra state a dump of the scene shows (animator state, player clip, …).
    virtual std::string dumpState() const { return {}; }

private:
    friend class World;
    friend class GameObject;
    friend class Visibility;
    // A renderer on this object came into some camera's view, or left the last one (checked in
    // the render step of every frame, whether or not it is drawn).
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}

    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;

    GameObject* owner_ = nullptr;
    uint8_t hookless_ = 0;     // per-frame hooks this class leaves at the default
    uint8_t contactless_ = 0;  // contact hooks it was seen to leave at the default
    // The class overrides onBecameVisible or onBecameInvisible (set when added; a component
    // made any other way is taken to listen).
    bool hearsVisibility_ = true;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not
    bool started_ = false;
    uint64_t order_ = 0;  // registration order in its world, which the per-frame passes keep
};

}  // namespace pf
