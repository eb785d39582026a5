#pragma once
// What several mini-games share: weighted pick lists, a pool of reusable object copies, the
// best score kept under a key, and the coins of a run paid out once.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

namespace pf::kits {

// Each item `weightOf(item)` times, in item order (weights ≤ 0 add nothing), so that a
// uniform pick over the list is a weighted pick over the items.
template <class T, class W>
std::vector<T> weightedList(const std::vector<T>& items, W weightOf) {
    std::vector<T> out;
    for (const T& item : items)
        for (int32_t i = 0, n = static_cast<int32_t>(weightOf(item)); i < n; ++i) out.push_back(item);
    return out;
}

// Copies of template objects handed out and taken back instead of made and destroyed, so an
// endless game keeps a flat object count. A copy given back is deactivated and reparented
// under the pool's holder; taking one reactivates it (its components see onEnable again).
class ObjectPool {
public:
    // `holder` keeps the idle copies; it belongs to the scene that uses the pool.
    explicit ObjectPool(GameObject& holder) : holder_(holder) {}

    GameObject& take(GameObject& prototype, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    // A copy that did not come from this pool is destroyed instead, with a warning.
    void give(GameObject& copy);
    int idleCount() const;
    int liveCount() const { return live_; }

private:
    Ref<GameObject> holder_;
    std::map<const GameObject*, std::vector<Ref<GameObject>>> idle_;  // by prototype
    std::map<const GameObject*, const GameObject*> prototypeOf_;      // copy → prototype
    int live_ = 0;
};

// The best score stored under `key` as an int. A value of another type (text, a float) is
// read as `fallback` with a warning naming `who`, and is replaced by the next score kept.
int32_t readBestScore(std::string_view key, int32_t fallback, std::string_view who);
// Stores `score` when it beats `best`; true when it did (and `best` then holds it).
bool keepBestScore(std::string_view key, int32_t score, int32_t& best);

// The coins a run earns and the part of them already paid: whichever way the run ends (its
// game over, a continuation and a second game over, leaving the scene) each coin reaches the
// balance once.
class RunPurse {
public:
    void earn(int32_t coins) { earned_ += coins; }
    int32_t earned() const { return earned_; }
    int32_t unpaid() const { return earned_ - paid_; }
    // Pays what is unpaid through `pay` (nothing when all is paid); returns the amount.
    int32_t payOut(const std::function<void(int32_t)>& pay);
    void reset() { earned_ = paid_ = 0; }

private:
    int32_t earned_ = 0;
    int32_t paid_ = 0;
};

}  // namespace pf::kits
