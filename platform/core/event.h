#pragma once
// Multicast callback lists. Handlers are added and removed by identity; a dispatch
// calls the list as it was when the dispatch began (a handler removed meanwhile still
// runs in that dispatch), so handlers may remove themselves or others while it runs. Member handlers hold their object
// weakly and are skipped (and dropped) once it is destroyed.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace pf {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    explicit Event(std::string name) : name_(std::move(name)) {}
    Event(const Event&) : Event() {}  // a copied component starts with no subscribers
    Event& operator=(const Event&) { return *this; }

    // A free handler; the returned id removes it again.
    uint64_t add(Fn fn) {
        auto s = std::make_shared<Slot>();
        s->id = ++nextId_;
        s->fn = std::move(fn);
        slots_.push_back(std::move(s));
        return nextId_;
    }
    void remove(uint64_t id) {
        eraseIf([&](const Slot& s) { return s.id == id; });
    }

    // A member handler, identified by (object, member function).
    template <class T>
    void add(T* obj, void (T::*fn)(Args...)) {
        if (!obj) return;
        auto s = std::make_shared<Slot>();
        s->id = ++nextId_;
        s->owner = static_cast<const Object*>(obj)->weak_from_this();
        s->ownerKey = obj;
        std::memcpy(s->fnKey, &fn, sizeof(fn) <= sizeof(s->fnKey) ? sizeof(fn) : sizeof(s->fnKey));
        s->weak = true;
        s->fn = [obj, fn](Args... a) { (obj->*fn)(a...); };
        slots_.push_back(std::move(s));
    }
    template <class T>
    void remove(T* obj, void (T::*fn)(Args...)) {
        unsigned char key[sizeof(Slot::fnKey)] = {};
        std::memcpy(key, &fn, sizeof(fn) <= sizeof(key) ? sizeof(fn) : sizeof(key));
        // Remove one subscription, the latest, as a delegate's "-=" does.
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
            if ((*it)->ownerKey == obj && std::memcmp((*it)->fnKey, key, sizeof(key)) == 0) {
                (*it)->removed = true;
                slots_.erase(std::next(it).base());
                return;
            }
        }
    }
    void clear() {
        for (auto& s : slots_) s->removed = true;
        slots_.clear();
    }

    void operator()(Args... args) const { invoke(args...); }
    void invoke(Args... args) const {
        auto snapshot = slots_;
        for (auto& s : snapshot) {
            if (s->weak) {
                auto o = s->owner.lock();
                if (!o || o->isDestroyed()) continue;
                s->fn(args...);
            } else {
                s->fn(args...);
            }
        }
    }

    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const std::string& name() const { return name_; }

private:
    struct Slot {
        uint64_t id = 0;
        Fn fn;
        bool weak = false;
        bool removed = false;
        std::weak_ptr<const Object> owner;
        const void* ownerKey = nullptr;
        unsigned char fnKey[32] = {};
    };
    template <class P>
    void eraseIf(P pred) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if (pred(**it)) {
                (*it)->removed = true;
                slots_.erase(it);
                return;
            }
        }
    }

    std::string name_;
    std::vector<std::shared_ptr<Slot>> slots_;
    uint64_t nextId_ = 0;
};

// An event carrying (sender, one 32-bit code), traced as "event OBJECT NAME CODE".
class CodeEvent : public Event<Object*, int32_t> {
public:
    explicit CodeEvent(std::string name) : Event(std::move(name)) {}
    CodeEvent(const CodeEvent& o) : Event(o.name()) {}
    CodeEvent& operator=(const CodeEvent&) { return *this; }
    // sender names the object in the trace line.
    void raise(Object* sender, int32_t code) const;
};

}  // namespace pf
