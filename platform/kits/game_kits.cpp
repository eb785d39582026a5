/*
 * Recycles object copies, keeps best scores in the prefs and pays out a run's coins. take()
 * records the prototype of each new copy, and give() uses that record to file the copy under the
 * same prototype for the next take(). The score functions and the purse share no state with the
 * pool.
 */
#include "platform/kits/game_kits.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace pf::kits {

GameObject& ObjectPool::take(GameObject& prototype, Vec3 position, Quat rotation, GameObject* parent) {
    auto& idle = idle_[&prototype];
    while (!idle.empty()) {
        GameObject* go = idle.back().get();
        idle.pop_back();
        if (!go) continue;  // destroyed with its scene meanwhile
        // Placed before activation, so components enabled by setActive() find the new parent and
        // position.
        go->transform().setParent(parent ? &parent->transform() : nullptr, false);
        go->transform().setPosition(position);
        go->transform().setRotation(rotation);
        go->setActive(true);
        ++live_;
        return *go;
    }
    GameObject& copy = prototype.world().instantiate(prototype, position, rotation, parent);
    copy.setActive(true);
    // The record outlives give(), so a reused copy needs no new one.
    prototypeOf_[&copy] = &prototype;
    ++live_;
    return copy;
}

void ObjectPool::give(GameObject& copy) {
    auto it = prototypeOf_.find(&copy);
    if (it == prototypeOf_.end()) {
        log::warning("ObjectPool: {} did not come from this pool; destroyed instead", copy.name);
        copy.world().destroy(copy);
        return;
    }
    copy.setActive(false);
    if (GameObject* h = holder_.get()) copy.transform().setParent(&h->transform(), false);
    idle_[it->second].push_back(Ref<GameObject>(copy));
    --live_;
}

int ObjectPool::idleCount() const {
    int n = 0;
    // Destroyed copies stay listed until take() meets them, so they are left out here.
    for (auto& [proto, list] : idle_)
        for (auto& r : list) n += r ? 1 : 0;
    return n;
}

int32_t readBestScore(std::string_view key, int32_t fallback, std::string_view who) {
    Prefs& p = prefs();
    auto type = p.typeOf(key);
    if (type && *type != PrefType::Int) {
        log::warning("{}: the stored best score \"{}\" is a {}, not a whole number; it counts as {}", who, key,
                     prefTypeName(*type), fallback);
        return fallback;
    }
    return p.getInt(key, fallback);
}

bool keepBestScore(std::string_view key, int32_t score, int32_t& best) {
    // A tie returns false and writes nothing.
    if (score <= best) return false;
    best = score;
    prefs().setInt(key, score);
    return true;
}

int32_t RunPurse::payOut(const std::function<void(int32_t)>& pay) {
    int32_t due = unpaid();
    if (due <= 0) return 0;
    // Marked as paid before the callback, so a payOut() made from inside pay finds nothing due.
    paid_ = earned_;
    pay(due);
    return due;
}

}  // namespace pf::kits
