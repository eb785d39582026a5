#pragma once
// A scene object: name, tag, layer, active flags, transform and its components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace pf {

class World;

class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    int sceneHandle() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool compareTag(std::string_view t) const { return tag == t; }

    template <class T, class... A>
    T& add(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *c;
        c->hearsVisibility_ = !(inheritsVisibilityHooks<T>());
        attach(c, [](const Component& src) -> std::shared_ptr<Component> {
            if constexpr (std::is_copy_constructible_v<T>)
                return std::make_shared<T>(static_cast<const T&>(src));
            else
                return nullptr;
        });
        return ref;
    }

    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
        return out;
    }
    // Self first, then children depth-first. Inactive children only when asked.
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = get<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->gameObject().getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }
    // Self first, then each parent up to the root.
    template <class T>
    T* getInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().get<T>()) return c;
        return nullptr;
    }

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Every component with an operation of this name runs it; no receiver, nothing happens.
    int sendMessage(const MethodName& method, const Arg& arg = {});

private:
    friend class World;
    friend class Transform;
    friend class Component;
    using Cloner = std::shared_ptr<Component> (*)(const Component&);

    void attach(std::shared_ptr<Component> c, Cloner cloner);
    // Whether T keeps both visibility hooks at their defaults (an override, public or private,
    // makes the member pointer another class's or inaccessible from here).
    template <class T>
    static constexpr bool inheritsVisibilityHooks() {
        return requires {
            requires std::is_same_v<decltype(&T::onBecameVisible), void (Component::*)()>;
            requires std::is_same_v<decltype(&T::onBecameInvisible), void (Component::*)()>;
        };
    }
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : getAll<T>()) out.push_back(t);
        for (Transform* ch : transform_.children()) ch->gameObject().collectInChildren(out, includeInactive);
    }

    World* world_;
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<Cloner> cloners_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool awoken_ = false;  // the object took part in a wake pass
    int scene_ = 0;
    uint64_t serial_ = 0;  // creation order
};

template <class T>
T* Component::getComponent() const {
    return owner_ ? owner_->get<T>() : nullptr;
}

}  // namespace pf
