#pragma once
// Base of everything the scene owns, and the weak handle that reads empty once its
// target is destroyed. Game code keeps Ref<T>, never raw pointers across frames.
#include <memory>
#include <type_traits>

#include "platform/core/assert.h"

namespace pf {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) : std::enable_shared_from_this<Object>() {}  // copies start alive and unowned
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    bool isDestroyed() const { return destroyed_; }

private:
    friend class World;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { assign(target); }
    Ref(T& target) { assign(&target); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) { assign(other.get()); }

    T* get() const {
        if (!ptr_ || life_.expired() || ptr_->isDestroyed()) return nullptr;
        return ptr_;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* t = get();
        PF_ASSERT(t, "dereferencing an empty Ref");
        return t;
    }
    T& operator*() const { return *operator->(); }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    // Same target, whether or not it still lives.
    bool operator==(const Ref& other) const { return ptr_ == other.ptr_; }
    bool operator==(const T* other) const { return get() == other; }
    // The raw pointer last assigned, for identity tests only.
    const T* identity() const { return ptr_; }

private:
    void assign(T* target) {
        ptr_ = target;
        if (target) life_ = static_cast<const Object*>(target)->weak_from_this();
    }
    T* ptr_ = nullptr;
    std::weak_ptr<const Object> life_;
};

}  // namespace pf
